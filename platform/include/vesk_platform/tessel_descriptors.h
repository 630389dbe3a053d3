// Serialisation type descriptors: the constant tables by which the module describes its
// value and record types to the framework's serialiser, and the two rows of operations
// through which the framework constructs, copies and frees values and walks arrays
// without knowing their layout. Little-endian, pointers 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oru {
class IAllocator;
}

namespace tessel {

using result_t = uint32_t;

struct FieldDescriptor;
class FieldTypeOps;
class ContainerOps;

// Scalar kind codes of a field (any other kind is the type id of a nested structure).
inline constexpr uint32_t kKindU8 = 0x0F;
inline constexpr uint32_t kKindU16 = 0x11;
inline constexpr uint32_t kKindU32 = 0x12;
inline constexpr uint32_t kKindU64 = 0x13;
inline constexpr uint32_t kKindBool = 0x26;        // one byte
inline constexpr uint32_t kKindWideString = 0x40;  // oru::basic_string_t<char16_t>, 32 bytes

// Field flags.
inline constexpr uint32_t kFieldPlain = 0;
inline constexpr uint32_t kFieldVector = 0x2000;           // oru::vector_t (16 bytes) of the kind
inline constexpr uint32_t kFieldFixedArray = 0x4000;       // fixed array filling the field's size
inline constexpr uint32_t kFieldStructVector = 0x12000;    // vector of structures of the kind's type id
inline constexpr uint32_t kFieldEmbedded = 0x20010000;     // embedded structure
inline constexpr uint32_t kFieldListEnd = 0xFFFFFFFF;      // flags of the entry that ends a field list

// One per described type (20 bytes).
struct FieldTypeDescriptor {
  uint32_t typeId;
  const char* name;
  uint32_t size;                       // bytes of a value
  const FieldDescriptor* fields;       // ended by the kFieldListEnd entry
  const FieldTypeOps* const* typeOps;  // cell holding the type's operations row
};
static_assert(sizeof(FieldTypeDescriptor) == 20);
static_assert(offsetof(FieldTypeDescriptor, typeId) == 0);
static_assert(offsetof(FieldTypeDescriptor, name) == 4);
static_assert(offsetof(FieldTypeDescriptor, size) == 8);
static_assert(offsetof(FieldTypeDescriptor, fields) == 12);
static_assert(offsetof(FieldTypeDescriptor, typeOps) == 16);

// What a nested-structure field points at (32 bytes): 2, 0, 0x20010000, 0, size, 0,
// the cell of the nested type's descriptor, 0. The cell pointer is 0 in the constant
// data and written once at start-up.
struct NestedTypeRef {
  uint32_t kind;  // 2
  uint32_t reserved1;
  uint32_t flags;  // kFieldEmbedded
  uint32_t reserved3;
  uint32_t size;  // bytes of the nested structure
  uint32_t reserved5;
  const FieldTypeDescriptor* const* typeCell;
  uint32_t reserved7;
};
static_assert(sizeof(NestedTypeRef) == 32);
static_assert(offsetof(NestedTypeRef, kind) == 0);
static_assert(offsetof(NestedTypeRef, flags) == 8);
static_assert(offsetof(NestedTypeRef, size) == 16);
static_assert(offsetof(NestedTypeRef, typeCell) == 24);

// One per field, in declaration order (36 bytes).
struct FieldDescriptor {
  uint32_t kind;  // scalar kind code or nested type id
  const char* name;
  uint32_t flags;
  uint32_t offset;
  uint32_t size;  // 0 for a nested structure: its descriptor's size counts
  uint32_t reserved20;
  uint32_t reserved24;
  // Nested structure: the NestedTypeRef; array: the cell holding its ContainerOps row.
  const void* info;
  uint32_t reserved32;

  const NestedTypeRef* nested() const { return static_cast<const NestedTypeRef*>(info); }
  const ContainerOps* const* container() const { return static_cast<const ContainerOps* const*>(info); }
  bool isEnd() const { return kind == 0 && name == nullptr && flags == kFieldListEnd; }
  bool isEmbedded() const { return flags == kFieldEmbedded; }
  bool isArray() const { return flags == kFieldVector || flags == kFieldFixedArray || flags == kFieldStructVector; }
};
static_assert(sizeof(FieldDescriptor) == 36);
static_assert(offsetof(FieldDescriptor, kind) == 0);
static_assert(offsetof(FieldDescriptor, name) == 4);
static_assert(offsetof(FieldDescriptor, flags) == 8);
static_assert(offsetof(FieldDescriptor, offset) == 12);
static_assert(offsetof(FieldDescriptor, size) == 16);
static_assert(offsetof(FieldDescriptor, info) == 28);

// Operations on values of one type; each place takes the row itself first.
class FieldTypeOps {
 public:
  // With a source: copy-construct at `destination`; without: the default value (types
  // with only plain fields leave the memory untouched). Null destination: nothing.
  virtual void construct(void* destination, const void* source) const = 0;       // place 0
  // The type's size from the allocator with a copy constructed there; null when the
  // allocator gives no memory.
  virtual void* clone(const void* source, oru::IAllocator* allocator) const = 0;  // place 1
  // The value's destructor in place (frees its strings and vectors).
  virtual void destroy(void* value) const = 0;                                    // place 2
  virtual void assign(const void* source, void* destination) const = 0;           // place 3
  virtual bool answersFalse() const = 0;                                          // place 4

 protected:
  ~FieldTypeOps() = default;
};

// Operations on an array field. A null container or out pointer gives 0x80000046.
class ContainerOps {
 public:
  virtual result_t resize(void* container, uint32_t count) const = 0;                       // place 0
  virtual result_t size(const void* container, uint32_t* count) const = 0;                  // place 1
  // An index at or past the count gives 0x80000046.
  virtual result_t elementAt(void* container, uint32_t index, void** element) const = 0;    // place 2
  // The element's descriptor from its module-wide cell; a null cell gives 0x8000004C.
  virtual result_t elementType(const FieldTypeDescriptor** descriptor) const = 0;           // place 3
  virtual result_t elementSize(uint32_t* bytes) const = 0;                                  // place 4

 protected:
  ~ContainerOps() = default;
};

// How the framework reads a kWideString value: the first two words of the string.
struct WideStringHead {
  const char16_t* data;
  uint32_t size;  // characters, without the terminator
};

}  // namespace tessel
