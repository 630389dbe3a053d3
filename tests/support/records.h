// Record types known to the stand-in root for one test: their descriptors carry the
// type id, the size and the module's operations row, so that the root can create
// (place 32), reset (place 29) and release (place 31) records of them. The stand-in
// forgets them at every reset, so a test registers its types in SetUp.
#pragma once

#include <cstdint>

#include "solvik/common/tessel/descriptors.h"
#include "solvik/common/tessel/record.h"

namespace vesktest {

// A record type with a given operations row (construct in place, destroy in place).
void registerRecordType(uint32_t typeId, uint32_t size, const tessel::FieldTypeOps* ops, const char* name = "");

// A record class with the module's generic record row; its size is its C++ size.
template <class T>
void registerRecordType(const char* name = "") {
  registerRecordType(T::kIID, sizeof(T), tessel::RecordTypeOps<T>::kCell, name);
}

}  // namespace vesktest
