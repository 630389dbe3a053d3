// What every fuzz harness shares: a fresh simulated machine for each input, with the
// end-of-input checks a test makes (every heap block and handle the input took is back),
// a reader that turns the fuzzer's bytes into the values a harness needs, and texts in
// buffers of exactly their size, so that ASan sees any read past a terminator.
//
// A failed check prints what failed and aborts: libFuzzer reports it as a crash and
// keeps the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veskfuzz {

// Aborts with "<harness check> failed: what" when `ok` is false.
void check(bool ok, const char* what);
[[noreturn]] void fail(const std::string& what);

// Set up in the constructor (as a test's SetUp does), checked in the destructor. One
// per input; a harness keeps everything it makes inside the machine's lifetime.
class Machine {
 public:
  // `settingsRecords`: register the settings record types with the stand-in root (the
  // JSON loader copies records through it).
  explicit Machine(bool settingsRecords = false);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

 private:
  uint32_t m_rootBlocks = 0;
  uint32_t m_processBlocks = 0;
  uint32_t m_allocatorBlocks = 0;
  uint32_t m_handles = 0;
};

// Reads the input front to back. A read past the end gives zeros or an empty value, so
// a harness never has to test the size first.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  bool empty() const { return m_at >= m_size; }
  size_t left() const { return m_size - m_at; }

  uint8_t byte();
  // Four bytes, little-endian (fewer at the end).
  uint32_t word();
  // The units up to a 0 unit (taken, not kept) or to the end (an odd last byte then
  // dropped).
  std::u16string text();
  // At most `count` bytes.
  std::vector<uint8_t> bytes(size_t count);
  // Everything left.
  std::vector<uint8_t> rest() { return bytes(left()); }
  std::u16string restUnits();

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// A zero-terminated copy of a text in an array of exactly its length plus one.
class ExactText {
 public:
  explicit ExactText(std::u16string_view text);
  char16_t* get() const { return m_units.get(); }
  size_t length() const { return m_length; }

 private:
  std::unique_ptr<char16_t[]> m_units;
  size_t m_length;
};

// For failure messages: ASCII as it is, any other unit as \uXXXX.
std::string printable(std::u16string_view text);

}  // namespace veskfuzz
