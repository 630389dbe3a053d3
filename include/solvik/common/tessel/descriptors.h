// Operation rows through which the framework builds, copies and frees the values the
// module describes to it, and the module-wide cells of the described types.
//
// The rows never let an exception out (the framework calls them): a copy that cannot
// get memory leaves the default value in place of a construction, leaves the
// destination of an assignment as it was, and makes clone answer null.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/tessel_descriptors.h"

namespace tessel {

// Values made only of plain fields: copied as `Size` bytes, nothing to free, and a
// construction without a source leaves the memory as it is.
template <uint32_t Size>
class PlainTypeOps final : public FieldTypeOps {
 public:
  constexpr PlainTypeOps() = default;

  void construct(void* destination, const void* source) const override {
    if (destination && source) std::memcpy(destination, source, Size);
  }
  void* clone(const void* source, oru::IAllocator* allocator) const override {
    if (!source || !allocator) return nullptr;
    void* block = allocator->Allocate(Size);
    if (block) construct(block, source);
    return block;
  }
  void destroy(void*) const override {}
  void assign(const void* source, void* destination) const override {
    if (source && destination) std::memmove(destination, source, Size);
  }
  bool answersFalse() const override { return false; }

  static const PlainTypeOps kRow;
  static const FieldTypeOps* const kCell;
};
template <uint32_t Size>
constexpr PlainTypeOps<Size> PlainTypeOps<Size>::kRow{};
template <uint32_t Size>
constexpr const FieldTypeOps* PlainTypeOps<Size>::kCell = &PlainTypeOps<Size>::kRow;

// Values with their own copy, assignment and destruction (strings, vectors, nested
// values of such types). Default construction never allocates.
template <class T>
class ValueTypeOps final : public FieldTypeOps {
 public:
  constexpr ValueTypeOps() = default;

  void construct(void* destination, const void* source) const override {
    if (!destination) return;
    if (!source) {
      new (destination) T();
      return;
    }
    try {
      new (destination) T(*static_cast<const T*>(source));
    } catch (...) {
      new (destination) T();
    }
  }
  void* clone(const void* source, oru::IAllocator* allocator) const override {
    if (!source || !allocator) return nullptr;
    void* block = allocator->Allocate(sizeof(T));
    if (!block) return nullptr;
    try {
      new (block) T(*static_cast<const T*>(source));
    } catch (...) {
      allocator->Free(block);
      return nullptr;
    }
    return block;
  }
  void destroy(void* value) const override {
    if (value) static_cast<T*>(value)->~T();
  }
  void assign(const void* source, void* destination) const override {
    if (!source || !destination || source == destination) return;
    try {
      *static_cast<T*>(destination) = *static_cast<const T*>(source);
    } catch (...) {
    }
  }
  bool answersFalse() const override { return false; }

  static const ValueTypeOps kRow;
  static const FieldTypeOps* const kCell;
};
template <class T>
constexpr ValueTypeOps<T> ValueTypeOps<T>::kRow{};
template <class T>
constexpr const FieldTypeOps* ValueTypeOps<T>::kCell = &ValueTypeOps<T>::kRow;

// The generic row of a record class: the value is the whole record object (its slot
// table first). Destroy runs the record's destructor in place; construct without a
// source builds the default record there. cRecord::reset and the root's record
// creation and release go through it.
template <class T>
using RecordTypeOps = ValueTypeOps<T>;

}  // namespace tessel

namespace solvik::vesk {

// The constant descriptor of a type the module describes (the statistics, address and
// detection types), or null for another type id.
const tessel::FieldTypeDescriptor* FindTypeDescriptor(uint32_t typeId);
// The module-wide cell that publishes that descriptor, or null for another type id.
// The cell holds null until LinkTypeDescriptors has run.
const tessel::FieldTypeDescriptor* const* TypeDescriptorCell(uint32_t typeId);
// Publishes every descriptor in its cell, links each embedded-structure field to the
// cell of its type and sets the element type of the popular-statistics list. Safe to
// run again: the cells receive the same values and each field link is written once.
void LinkTypeDescriptors();

}  // namespace solvik::vesk
