// Level-wise copying of the report records. A record of this family is a binary
// format: each level's fields sit at fixed offsets, whatever class the source object
// is. A level is therefore read from the source by its offset, never through a cast to
// one of our classes: the source may be any record that claims the level (the
// product's own classes, the task settings records of other components).
#pragma once

#include <cstddef>
#include <cstdint>

#include "solvik/common/tessel/record.h"

namespace solvik::vesk::report {

using tessel::result_t;

// The fields of one level inside a record object, by the level's fixed offset. The
// slot table is at the object's start, so the interface pointer is the object address.
template <class Fields>
const Fields& levelAt(const tessel::IRecord& source, uint32_t offset) {
  return *reinterpret_cast<const Fields*>(reinterpret_cast<const unsigned char*>(&source) + offset);
}

// Keeps the first failure of a run of field copies: the remaining fields are still
// copied, and the caller sees that the copy is not whole.
inline void keepFirst(result_t& first, result_t r) {
  if (first == 0) first = r;
}

// One level of a record class: the type id that names it and the copy of that level's
// fields together with every level under it.
struct AssignLevel {
  uint32_t typeId;
  result_t (*copy)(tessel::cRecord& target, const tessel::IRecord& source);
};

// A level copy of class Target as a row of the level table.
template <class Target, result_t (*Copy)(Target&, const tessel::IRecord&)>
result_t levelCopy(tessel::cRecord& target, const tessel::IRecord& source) {
  return Copy(static_cast<Target&>(target), source);
}

// The assign convention of the family over a class's levels, its own first and then
// the lower ones from the top down. A source based on the class's own type is copied
// whole; otherwise a strict assign fails with 0x800000C0, and a lenient one copies the
// first lower level the source is based on, or fails with 0x8000005D. A test-only call
// answers the same without copying.
result_t assignByLevels(tessel::cRecord& target, const tessel::IRecord* source, bool strict, bool testOnly,
                        const AssignLevel* levels, size_t count);

template <size_t N>
result_t assignByLevels(tessel::cRecord& target, const tessel::IRecord* source, bool strict, bool testOnly,
                        const AssignLevel (&levels)[N]) {
  return assignByLevels(target, source, strict, testOnly, levels, N);
}

// True when `typeId` is the class's own id, one of the ids it is based on, or -1.
bool isOneOf(uint32_t typeId, const uint32_t* ids, size_t count);
template <size_t N>
bool isOneOf(uint32_t typeId, const uint32_t (&ids)[N]) {
  return isOneOf(typeId, ids, N);
}

}  // namespace solvik::vesk::report
