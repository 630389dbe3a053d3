// A record held through the framework root: created, copied into and released by the
// root (places 31 and 32), never by the holder itself.
#pragma once

#include <cstdint>

#include "solvik/common/tessel/record.h"

namespace tessel {

class cRecordPtr {
 public:
  cRecordPtr() noexcept = default;
  // A copy of the source's record made through the root (null when that fails).
  cRecordPtr(const cRecordPtr& source) { assign(source.get()); }
  cRecordPtr& operator=(const cRecordPtr& source) {
    assign(source.get());
    return *this;
  }
  ~cRecordPtr() { release(); }

  IRecord* get() const { return m_record; }
  explicit operator bool() const { return m_record != nullptr; }
  // Exchanges the held records; nothing is copied or released (a record that moves
  // hands its data record over this way).
  void swap(cRecordPtr& other) noexcept {
    IRecord* held = m_record;
    m_record = other.m_record;
    other.m_record = held;
  }

  // Hands the record to the root's release and clears the pointer. Without a root the
  // record cannot be freed and is left as it is.
  void release();

  // A null source releases the held record. Otherwise a held record of another type is
  // released first; then the root copies the source into the held record, creating one
  // of the source's type when none is held. 0x8000006B without a root.
  result_t assign(const IRecord* source);

 private:
  IRecord* m_record = nullptr;
};
static_assert(sizeof(cRecordPtr) == 4);

}  // namespace tessel
