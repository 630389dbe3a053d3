// A pre-order walk over the records below a start record (each child in vector order,
// followed by its own subtree; the start record itself is not returned).
//
// The frames of the walk are kept on the root heap. When the frame stack cannot grow,
// the walk ends: `next` answers null from then on and `result` keeps the heap's code, so
// a caller can tell a cut-short walk from a finished one.
#pragma once

#include <cstdint>

#include "config/records/cApplication.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

class cApplicationTreeIterator {
 public:
  explicit cApplicationTreeIterator(const cApplication& start) : m_current(&start) {}
  cApplicationTreeIterator(const cApplicationTreeIterator&) = delete;
  cApplicationTreeIterator& operator=(const cApplicationTreeIterator&) = delete;
  ~cApplicationTreeIterator() = default;  // the frame vector frees its block

  // The next record, or null at the end (or after a failure).
  const cApplication* next();
  // 0, or the root heap's code once the frame stack could not grow.
  tessel::result_t result() const { return m_failure; }

  // One frame: a record and the index of its next child.
  struct Frame {
    const cApplication* record;
    uint32_t index;
  };
  static_assert(sizeof(Frame) == 8);

 private:
  bool push(const cApplication* record, uint32_t index);

  const cApplication* m_current;
  uint32_t m_index = 0;
  tessel::TesselVector<Frame> m_stack;
  tessel::result_t m_failure = 0;
};

}  // namespace solvik::vesk
