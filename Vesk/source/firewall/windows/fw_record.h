// The record operations every firewall record shares: its type id, based on nothing
// but itself (and -1), the assign convention over the class's own field copy, and its
// fixed size. The class gives `result_t copyFields(const Derived&)`: every field copied
// (strings and vectors by value, nested records through their own copy), the first heap
// failure returned after the other fields were still copied.
#pragma once

#include <cstdint>

#include "solvik/common/tessel/record.h"

namespace solvik::windows::firewall {

using tessel::result_t;

// Keeps the first failure of a run of field copies that all run.
struct FirstFailure {
  result_t code = 0;
  void note(result_t r) {
    if (r && !code) code = r;
  }
};

template <class Derived, uint32_t TypeId, uint32_t Size>
class cFwRecord : public tessel::cRecord {
 public:
  static constexpr uint32_t kIID = TypeId;
  static constexpr uint32_t kSize = Size;

  uint32_t getIID() const override { return TypeId; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == TypeId || cRecord::isBasedOn(typeId); }
  // A source not based on the type: 0x8000005D, or 0x800000C0 with `strict`; `testOnly`
  // answers without copying; else every field of the source.
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override {
    if (result_t r = checkAssignSource(source, TypeId, strict)) return r;
    if (testOnly || source == static_cast<const tessel::IRecord*>(this)) return 0;
    return static_cast<Derived*>(this)->copyFields(*static_cast<const Derived*>(static_cast<const cRecord*>(source)));
  }
  uint32_t getSize() const override { return Size; }

 protected:
  // Header word 1, as the records travel.
  cFwRecord() noexcept { setHeader(1); }
  cFwRecord(const cFwRecord&) noexcept = default;
  cFwRecord& operator=(const cFwRecord&) noexcept = default;
  ~cFwRecord() override = default;
};

}  // namespace solvik::windows::firewall
