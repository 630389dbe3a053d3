/*
 * Holds a counted, zero-terminated UTF-16 text in memory from the root. Copies between
 * TesselString objects are done here through reserve and memmove, while raw text and comparisons
 * go to functions imported on demand, so those need a root. A length above zero implies a buffer;
 * an empty string may have none, and c_str then gives kEmptyText.
 */
#include "solvik/common/tessel/tessel_string.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "solvik/common/oru/text.h"
#include "solvik/common/tessel/root.h"

namespace tessel {
namespace {

constinit ImportCell<StringCopyFn> g_stringCopy(kModuleStrings, kFnStringCopy);
constinit ImportCell<StringCompareFn> g_stringCompare(kModuleStrings, kFnStringCompare);

constexpr char16_t kEmptyText[1] = {0};

}  // namespace

// A constructor cannot return the code from assign, and operator= drops it too; call assign
// directly where a failed copy matters.
TesselString::TesselString(const TesselString& source) { assign(source); }

TesselString& TesselString::operator=(const TesselString& source) {
  assign(source);
  return *this;
}

TesselString::~TesselString() { release(); }

void TesselString::release() {
  static_assert(std::is_standard_layout_v<TesselString>);
  static_assert(offsetof(TesselString, m_s) == 0);
  if (!m_s.data) return;
  IRoot* root = GetRoot();
  if (!root) return;
  root->second()->Free(m_s.data);
  m_s = {nullptr, 0, 0};
}

void TesselString::constructCopyAt(TesselString* at, const TesselString& source) { new (at) TesselString(source); }

result_t TesselString::assign(const TesselString& source) {
  if (&source == this) return 0;
  uint32_t length = source.m_s.length;
  if (length == 0) return clear();
  if (result_t r = reserve(length)) return r;
  std::memmove(m_s.data, source.m_s.data, length * sizeof(char16_t));
  m_s.length = length;
  m_s.data[length] = 0;
  return 0;
}

result_t TesselString::assign(const char16_t* text) { return assign(text, 0, kCodePageUtf16); }

result_t TesselString::assignCString(const char* text) {
  // Emptied first: a copy that fails (no root, no function, no memory) leaves no old text
  // behind to pass for the new one.
  clear();
  return assign(text, 0, kCodePage8Bit);
}

result_t TesselString::assign(const void* text, uint32_t word, int32_t codePage) {
  if (!text) return clear();
  if (!GetRoot()) return kNoRoot;
  StringCopyFn copy = g_stringCopy.get();
  if (!copy) return kFunctionMissing;
  return copy(&m_s, 0, 0xFFFF, text, word, codePage);
}

result_t TesselString::clear() {
  // Capacity is kept for reuse; with length 0 the buffer may be null and is not touched.
  if (m_s.length != 0) {
    m_s.length = 0;
    m_s.data[0] = 0;
  }
  return 0;
}

void TesselString::truncate(uint32_t length) {
  if (length >= m_s.length) return;
  m_s.length = length;
  m_s.data[length] = 0;
}

result_t TesselString::reserve(uint32_t n) {
  if (n <= m_s.capacity) return 0;
  if (n > kMaxCapacity) return kOutOfMemory;
  IRoot* root = GetRoot();
  if (!root) return kNoRoot;
  // The first block is exact, later ones get half as much again: from capacity 10, a need of 20
  // gives 30 units, or 62 bytes with the terminator.
  uint64_t grown = m_s.capacity == 0 ? n : uint64_t(n) + n / 2;
  uint32_t capacity = grown > kMaxCapacity ? kMaxCapacity : static_cast<uint32_t>(grown);
  void* block = nullptr;
  if (result_t r = root->second()->Reallocate(&block, m_s.data, capacity * 2 + 2)) return r;
  bool fresh = m_s.data == nullptr;
  m_s.data = static_cast<char16_t*>(block);
  m_s.capacity = capacity;
  if (fresh) m_s.data[0] = 0;
  return 0;
}

bool TesselString::equals(const char16_t* data, uint32_t length) const {
  if (!GetRoot()) return false;
  StringCompareFn compare = g_stringCompare.get();
  if (!compare) return false;
  // A null pointer with length 0 is accepted as an empty text.
  if (length == 0) data = kEmptyText;
  // Above 0x7FFFFFFF the byte count, twice the length, would not fit in 32 bits.
  if (!data || length > 0x7FFFFFFF) return false;
  // A counted text: the bytes say where it ends, zeros inside included.
  return compare(&m_s, 0, 0xFFFF, data, length ? length * 2 : 0, kCodePageUtf16) >= 0;
}

uint32_t TesselString::hash() const {
  uint32_t h = 0;
  const char16_t* p = c_str();
  // Order matters, zeros inside the text count, and an empty text gives 0; a lone 'a' (0x61) gives
  // 0x9E377A1A.
  for (uint32_t i = 0; i < m_s.length; ++i) h ^= p[i] + 0x9E3779B9u + (h << 6) + (h >> 2);
  return h;
}

oru::basic_string_t<char16_t> TesselString::toWString() const {
  const char16_t* text = c_str();
  return oru::text::Cast(text, text + m_s.length);
}

const char16_t* TesselString::c_str() const { return m_s.data ? m_s.data : kEmptyText; }

void TesselString::destroyRange(TesselString* first, TesselString* last) {
  for (; first != last; ++first) first->release();
}

// Goes on after a failure and returns the first code, so later elements are still tried. The
// destination must hold constructed strings, since assign reads their buffer and capacity; raw
// memory needs constructCopyAt.
result_t TesselString::copyRange(const TesselString* first, const TesselString* last, TesselString* destination) {
  result_t result = 0;
  for (; first != last; ++first, ++destination) {
    result_t r = destination->assign(*first);
    if (r && !result) result = r;
  }
  return result;
}

}  // namespace tessel
