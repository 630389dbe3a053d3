/*
 * Walks a value by its field descriptors and flattens it into a list of scalars, each with a path,
 * a kind and its text. Structs and arrays are followed by mutual recursion between walk() and
 * walkArray(), and sizes are checked against the descriptors before fields are read. Comparison is
 * built on that list, while cloning and destroying go through the descriptor's own operations row.
 */
#include "platform/tessel/descriptor_walker.h"

#include <cstring>

#include "platform/text/utf.h"

namespace tesselsim {
namespace {

using tessel::FieldDescriptor;
using tessel::FieldTypeDescriptor;

constexpr uint32_t kInvalidArgument = 0x80000046;
constexpr uint32_t kNotFound = 0x8000004C;
constexpr uint32_t kInvalidSize = 0x8000005C;

// Bytes of a scalar of the kind; 0 for a kind that is not a scalar.
uint32_t scalarWidth(uint32_t kind) {
  switch (kind) {
    case tessel::kKindU8:
    case tessel::kKindBool:
      return 1;
    case tessel::kKindU16:
      return 2;
    case tessel::kKindU32:
      return 4;
    case tessel::kKindU64:
      return 8;
    // The size of the string object inside the record, not the length of its text.
    case tessel::kKindWideString:
      return 32;
    default:
      return 0;
  }
}

std::string utf8(const char16_t* p, uint32_t n) {
  std::string out;
  // compareValues() compares this text, so lone surrogates are kept as they are rather than merged
  // into one replacement.
  platformsim::appendUtf8(out, std::u16string_view(p, n), platformsim::LoneSurrogate::kAsItself);
  return out;
}

std::string scalarText(uint32_t kind, const void* at) {
  switch (kind) {
    case tessel::kKindU8:
      return std::to_string(*static_cast<const uint8_t*>(at));
    case tessel::kKindBool:
      return *static_cast<const uint8_t*>(at) ? "true" : "false";
    case tessel::kKindU16: {
      uint16_t v;
      std::memcpy(&v, at, 2);
      return std::to_string(v);
    }
    case tessel::kKindU32: {
      uint32_t v;
      std::memcpy(&v, at, 4);
      return std::to_string(v);
    }
    case tessel::kKindU64: {
      uint64_t v;
      std::memcpy(&v, at, 8);
      return std::to_string(v);
    }
    case tessel::kKindWideString: {
      // Only the head is copied, to reach the pointer and the length; a null pointer gives empty
      // text.
      tessel::WideStringHead head;
      std::memcpy(&head, at, sizeof(head));
      return head.data ? utf8(head.data, head.size) : std::string();
    }
    default:
      return std::string();
  }
}

uint32_t walk(const FieldTypeDescriptor* d, const void* value, const std::string& prefix,
              std::vector<WalkedScalar>& out, int depth);

// Reads any container through its operations row. Struct elements go back to walk() one level
// deeper; scalar elements are added directly.
uint32_t walkArray(const FieldDescriptor& f, const void* field, const std::string& path,
                   std::vector<WalkedScalar>& out, int depth) {
  const tessel::ContainerOps* ops = f.container() ? *f.container() : nullptr;
  if (!ops) return kInvalidArgument;
  // The rows take a mutable container (resize, element address); the walk only reads.
  void* container = const_cast<void*>(field);
  uint32_t count = 0, elementSize = 0;
  if (uint32_t r = ops->size(container, &count)) return r;
  if (uint32_t r = ops->elementSize(&elementSize)) return r;
  const FieldTypeDescriptor* elementType = nullptr;
  if (f.flags == tessel::kFieldStructVector) {
    if (uint32_t r = ops->elementType(&elementType)) return r;
    if (!elementType) return kNotFound;
    // The container's own element type must agree with the field, or elements would be read with
    // the wrong layout.
    if (elementType->typeId != f.kind || elementType->size != elementSize) return kInvalidSize;
  } else {
    if (scalarWidth(f.kind) != elementSize) return kInvalidSize;
    // A fixed array lies wholly inside its field: four 4-byte elements need a field size of 16.
    // The product is taken in 64 bits so that a large count cannot wrap. Other scalar arrays skip
    // this check.
    if (f.flags == tessel::kFieldFixedArray && uint64_t(count) * elementSize != f.size) return kInvalidSize;
  }
  for (uint32_t i = 0; i < count; ++i) {
    void* element = nullptr;
    if (uint32_t r = ops->elementAt(container, i, &element)) return r;
    // Element 2 of "items" becomes "items[2]", and a field "id" inside a struct element becomes
    // "items[2].id".
    std::string at = path + "[" + std::to_string(i) + "]";
    if (elementType) {
      if (uint32_t r = walk(elementType, element, at + ".", out, depth + 1)) return r;
    } else {
      out.push_back({at, f.kind, scalarText(f.kind, element)});
    }
  }
  return 0;
}

uint32_t walk(const FieldTypeDescriptor* d, const void* value, const std::string& prefix,
              std::vector<WalkedScalar>& out, int depth) {
  // The top value is at depth 0, so depth 16 is still walked and 17 is refused. This ends the
  // recursion when a descriptor contains itself.
  if (!d || !value || !d->fields || depth > 16) return kInvalidArgument;
  const auto* base = static_cast<const unsigned char*>(value);
  for (const FieldDescriptor* f = d->fields; !f->isEnd(); ++f) {
    std::string path = prefix + (f->name ? f->name : "?");
    const void* field = base + f->offset;
    if (f->isEmbedded()) {
      const tessel::NestedTypeRef* ref = f->nested();
      if (!ref) return kInvalidArgument;
      const FieldTypeDescriptor* nested = ref->typeCell ? *ref->typeCell : nullptr;
      if (!nested) return kNotFound;  // not linked
      // An embedded field carries size 0 itself; its real size is in the nested reference and must
      // match the nested descriptor.
      if (nested->typeId != f->kind || nested->size != ref->size || f->size != 0) return kInvalidSize;
      // The nested value must end inside its parent: at offset 8 with size 24, the parent needs at
      // least 32 bytes. The sum is taken in 64 bits so it cannot wrap.
      if (uint64_t(f->offset) + nested->size > d->size) return kInvalidSize;
      if (uint32_t r = walk(nested, field, path + ".", out, depth + 1)) return r;
    } else if (f->isArray()) {
      if (uint64_t(f->offset) + f->size > d->size) return kInvalidSize;
      if (uint32_t r = walkArray(*f, field, path, out, depth)) return r;
    } else if (f->flags == tessel::kFieldPlain) {
      uint32_t width = scalarWidth(f->kind);
      // A width of 0 means the kind is not a scalar, so there is no text to make for it.
      if (!width) return kInvalidArgument;
      if (width != f->size || uint64_t(f->offset) + f->size > d->size) return kInvalidSize;
      out.push_back({path, f->kind, scalarText(f->kind, field)});
    } else {
      return kInvalidArgument;
    }
  }
  return 0;
}

const tessel::FieldTypeOps* rowOf(const FieldTypeDescriptor* d) { return d && d->typeOps ? *d->typeOps : nullptr; }

}  // namespace

uint32_t walkValue(const FieldTypeDescriptor* descriptor, const void* value, std::vector<WalkedScalar>& out) {
  // Old results are dropped first. After a failure the list can hold the scalars found before the
  // bad field, so check the code before using it.
  out.clear();
  return walk(descriptor, value, std::string(), out, 0);
}

void* cloneValue(const FieldTypeDescriptor* descriptor, const void* value, oru::IAllocator* allocator) {
  const tessel::FieldTypeOps* ops = rowOf(descriptor);
  // Null when the descriptor has no operations row; otherwise the row's clone decides the result.
  return ops ? ops->clone(value, allocator) : nullptr;
}

uint32_t compareValues(const FieldTypeDescriptor* descriptor, const void* a, const void* b, bool& equal) {
  // Stays false when either walk fails, so the returned code tells a failed comparison from a real
  // difference. Arrays of different lengths give lists of different lengths and so compare
  // unequal.
  equal = false;
  std::vector<WalkedScalar> left, right;
  if (uint32_t r = walkValue(descriptor, a, left)) return r;
  if (uint32_t r = walkValue(descriptor, b, right)) return r;
  equal = left == right;
  return 0;
}

void destroyValue(const FieldTypeDescriptor* descriptor, void* value, oru::IAllocator* allocator) {
  if (!value) return;
  // The contents are destroyed before the block is freed, as the row still needs the memory.
  // Without an allocator the block itself stays with the caller.
  if (const tessel::FieldTypeOps* ops = rowOf(descriptor)) ops->destroy(value);
  if (allocator) allocator->Free(value);
}

}  // namespace tesselsim
