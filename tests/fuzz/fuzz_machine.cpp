#include "fuzz_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/oru/control.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"
#include "solvik/common/tessel/root.h"
#include "support/settings_records.h"

namespace veskfuzz {

void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

Machine::Machine(bool settingsRecords) {
  // The stand-ins' default fault handler prints and aborts: a block freed twice or on
  // the wrong heap is a crash here too.
  winsim::reset();
  orusim::reset();
  tesselsim::reset();
  tessel::SetRoot(tesselsim::root());
  if (settingsRecords) vesktest::registerSettingsRecordTypes();
  m_rootBlocks = tesselsim::heapLiveBlocks();
  m_processBlocks = winsim::heapLiveBlocks();
  m_allocatorBlocks = orusim::allocator().liveBlocks();
  m_handles = winsim::openHandleCount();
}

Machine::~Machine() {
  tessel::SetRoot(nullptr);
  orusim::threadPools().reset();
  const auto balanced = [](uint32_t now, uint32_t before, const char* what) {
    if (now != before) fail(std::string(what) + ": " + std::to_string(before) + " before, " + std::to_string(now) + " after");
  };
  balanced(tesselsim::heapLiveBlocks(), m_rootBlocks, "root heap blocks");
  balanced(winsim::heapLiveBlocks(), m_processBlocks, "process heap blocks");
  balanced(orusim::allocator().liveBlocks(), m_allocatorBlocks, "allocator blocks");
  balanced(winsim::openHandleCount(), m_handles, "open handles");
  // Back to the initial state now rather than at the next input: libFuzzer scans for
  // leaks after every input whose mallocs and frees differ, and what a stand-in kept
  // from this input (trace lines, call logs) would make every input differ.
  winsim::reset();
  orusim::reset();
  tesselsim::reset();
}

uint8_t Input::byte() { return m_at < m_size ? m_data[m_at++] : 0; }

uint32_t Input::word() {
  uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) value |= uint32_t(byte()) << shift;
  return value;
}

std::u16string Input::text() {
  std::u16string out;
  while (left() >= 2) {
    char16_t unit = char16_t(m_data[m_at] | (m_data[m_at + 1] << 8));
    m_at += 2;
    if (unit == 0) return out;
    out += unit;
  }
  m_at = m_size;  // the text ran to the end: an odd last byte goes with it
  return out;
}

std::vector<uint8_t> Input::bytes(size_t count) {
  if (count > left()) count = left();
  std::vector<uint8_t> out(m_data + m_at, m_data + m_at + count);
  m_at += count;
  return out;
}

std::u16string Input::restUnits() {
  std::u16string out;
  for (; left() >= 2; m_at += 2) out += char16_t(m_data[m_at] | (m_data[m_at + 1] << 8));
  m_at = m_size;
  return out;
}

ExactText::ExactText(std::u16string_view text) : m_units(new char16_t[text.size() + 1]), m_length(text.size()) {
  if (!text.empty()) std::memcpy(m_units.get(), text.data(), text.size() * sizeof(char16_t));
  m_units[text.size()] = 0;
}

std::string printable(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(c));
      out += hex;
    }
  }
  return out;
}

}  // namespace veskfuzz
