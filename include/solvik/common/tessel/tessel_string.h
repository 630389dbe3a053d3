// The string of serialisable records: UTF-16 on the root object's heap, three words
// {data, length, capacity}, the same layout the framework's string functions write.
// Capacity excludes the terminator: the buffer holds 2 x capacity + 2 bytes. A string
// never filled has no buffer and reads as the empty text.
//
// Without a root object every operation that needs memory or a framework function
// fails with 0x8000006B and the destructor does nothing (the buffer cannot be freed).
#pragma once

#include <cstdint>

#include "vesk_platform/tessel_root.h"

namespace oru {
template <class CharT>
class basic_string_t;
}  // namespace oru

namespace tessel {

inline constexpr result_t kNoRoot = 0x8000006B;
inline constexpr result_t kOutOfMemory = 0x80000041;
// A framework function the root does not export.
inline constexpr result_t kFunctionMissing = 0x80000057;

class TesselString {
 public:
  // 2 x capacity + 2 bytes must fit in 32 bits.
  static constexpr uint32_t kMaxCapacity = 0x7FFFFFFE;

  TesselString() noexcept = default;
  // Zero, then assign from the source; a failed assign leaves the copy empty.
  TesselString(const TesselString& source);
  TesselString& operator=(const TesselString& source);
  ~TesselString();

  // Placement copy into raw storage.
  static void constructCopyAt(TesselString* at, const TesselString& source);

  // An empty source clears; otherwise reserve, copy, terminate. A failed reserve leaves
  // this string as it was.
  result_t assign(const TesselString& source);
  // Replaces the whole content through the framework's string copy (code page 1200);
  // a null text clears.
  result_t assign(const char16_t* text);
  // The same for a text in another code page; `word` is passed on as it is.
  result_t assign(const void* text, uint32_t word, int32_t codePage);
  // An 8-bit text (code page -12, widened byte by byte by the framework). The string is
  // emptied first, so on failure it is empty and the code says why.
  result_t assign(const char* text) { return assignCString(text); }
  result_t assignCString(const char* text);

  result_t clear();
  // Keeps the first `length` units and terminates there; the buffer stays. A length at
  // or past the current one changes nothing. No framework call, no failure.
  void truncate(uint32_t length);
  // Room for n units: nothing when the capacity holds them; else n for a string with no
  // capacity yet, n + n/2 otherwise (never past kMaxCapacity); n itself past
  // kMaxCapacity gives 0x80000041.
  result_t reserve(uint32_t n);

  // Unit-by-unit comparison through the framework; false when it cannot be asked.
  bool equals(const char16_t* data, uint32_t length) const;
  bool equals(const TesselString& other) const { return equals(other.c_str(), other.length()); }
  uint32_t hash() const;
  // The text as a framework wide string on the process heap (oru::text::Cast); null
  // data is the empty text. Throws oru::bad_cast or bad_allocation.
  oru::basic_string_t<char16_t> toWString() const;

  const char16_t* c_str() const;
  const char16_t* data() const { return m_s.data; }
  uint32_t length() const { return m_s.length; }
  uint32_t capacity() const { return m_s.capacity; }
  bool empty() const { return m_s.length == 0; }

  // The three words as the framework's string functions take them.
  TesselStringLayout* layout() { return &m_s; }
  const TesselStringLayout* layout() const { return &m_s; }

  // Frees and zeroes each string of [first, last).
  static void destroyRange(TesselString* first, TesselString* last);
  // Assigns element by element into constructed strings at `destination`; the first
  // failure is returned.
  static result_t copyRange(const TesselString* first, const TesselString* last, TesselString* destination);

 private:
  void release();

  TesselStringLayout m_s{nullptr, 0, 0};
};
static_assert(sizeof(TesselString) == sizeof(TesselStringLayout));
static_assert(sizeof(TesselString) == 12);

}  // namespace tessel
