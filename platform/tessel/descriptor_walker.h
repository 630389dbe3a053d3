// The framework's side of the type descriptors: walks a value through its descriptor
// the way the serialiser does (scalars by kind, embedded structures through their
// NestedTypeRef cells, arrays through their ContainerOps rows) and copies, compares and
// frees values only through the type's operations row. It knows no layout beyond what
// the tables and the scalar kinds say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/tessel_descriptors.h"

namespace tesselsim {

// One scalar reached by the walk: its path ("object.mask", "task_list[2]",
// "StartedAppList[0].MD5[15]"), its kind code and its value as text (numbers in
// decimal, booleans "true"/"false", strings as UTF-8).
struct WalkedScalar {
  std::string path;
  uint32_t kind;
  std::string value;
  bool operator==(const WalkedScalar&) const = default;
};

// Every scalar of `value`, in field order. Fails (and stops) with 0x8000004C for an
// embedded structure whose cell is not linked or an array of structures without an
// element type, 0x8000005C for a table that contradicts itself (a field past the value's
// size, a nested size or element size that differs from the descriptor's, a scalar
// whose size is not its kind's), 0x80000046 for an unknown kind or a missing row, and
// with a container row's own code.
uint32_t walkValue(const tessel::FieldTypeDescriptor* descriptor, const void* value, std::vector<WalkedScalar>& out);

// The row's clone (null when the row or the allocator gives none).
void* cloneValue(const tessel::FieldTypeDescriptor* descriptor, const void* value, oru::IAllocator* allocator);
// Equal when both walks succeed and give the same scalars.
uint32_t compareValues(const tessel::FieldTypeDescriptor* descriptor, const void* a, const void* b, bool& equal);
// The row's destroy, then the block back to the allocator.
void destroyValue(const tessel::FieldTypeDescriptor* descriptor, void* value, oru::IAllocator* allocator);

}  // namespace tesselsim
