// Builds driver messages for tests in the framing the client library stand-in reads:
// the event header at a chosen offset with its event size filled in, parameters by id,
// optional bytes after the event, all in one buffer of exactly the message's size
// (from the allocator given, so ASan sees any read past its end).
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/plexa/control.h"
#include "vesk_platform/win32.h"

namespace plexasim {

// An owned message buffer; freed on the process heap unless released.
class Message {
 public:
  Message() = default;
  Message(void* data, uint32_t size, uint32_t headerOffset, uint32_t eventEnd)
      : m_data(data), m_size(size), m_headerOffset(headerOffset), m_eventEnd(eventEnd) {}
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  Message(Message&& other) noexcept { *this = std::move(other); }
  Message& operator=(Message&& other) noexcept {
    if (this != &other) {
      free();
      m_data = std::exchange(other.m_data, nullptr);
      m_size = other.m_size;
      m_headerOffset = other.m_headerOffset;
      m_eventEnd = other.m_eventEnd;
    }
    return *this;
  }
  ~Message() { free(); }

  void* data() const { return m_data; }
  uint32_t size() const { return m_size; }
  uint32_t headerOffset() const { return m_headerOffset; }
  // Offset of the first byte after the event (header offset + event size).
  uint32_t eventEnd() const { return m_eventEnd; }
  std::vector<uint8_t> bytes(uint32_t from = 0, uint32_t to = 0xFFFFFFFFu) const {
    auto* p = static_cast<const uint8_t*>(m_data);
    if (to > m_size) to = m_size;
    return p && from < to ? std::vector<uint8_t>(p + from, p + to) : std::vector<uint8_t>();
  }
  // Hands the buffer to its new owner (who frees it on the process heap).
  void* release() { return std::exchange(m_data, nullptr); }

 private:
  void free() {
    if (m_data) HeapFree(GetProcessHeap(), 0, std::exchange(m_data, nullptr));
  }
  void* m_data = nullptr;
  uint32_t m_size = 0;
  uint32_t m_headerOffset = 0;
  uint32_t m_eventEnd = 0;
};

class MessageBuilder {
 public:
  // Where the header starts; at least the framing (12 bytes). The bytes in between are
  // filled with 0xA5.
  MessageBuilder& headerOffset(uint32_t offset) {
    m_headerOffset = offset < kFramingBytes ? kFramingBytes : offset;
    return *this;
  }
  // Every header word but the event size, which is filled in unless set below.
  MessageBuilder& header(const PlexaEventHeader& header) {
    m_header = header;
    return *this;
  }
  MessageBuilder& eventSize(uint32_t size) {
    m_eventSize = size;
    m_eventSizeSet = true;
    return *this;
  }

  MessageBuilder& u32(uint32_t id, uint32_t value) { return raw(id, &value, 4, 4); }
  MessageBuilder& u64(uint32_t id, uint64_t value) { return raw(id, &value, 8, 8); }
  // A zero-terminated UTF-16 text; its size counts the terminator.
  MessageBuilder& text(uint32_t id, const std::u16string& value) {
    return raw(id, value.c_str(), uint32_t((value.size() + 1) * 2), uint32_t((value.size() + 1) * 2));
  }
  // The same text (terminator written) with a size word of the caller's choice.
  MessageBuilder& textSized(uint32_t id, const std::u16string& value, uint32_t sizeWord) {
    return raw(id, value.c_str(), uint32_t((value.size() + 1) * 2), sizeWord);
  }
  MessageBuilder& bytes(uint32_t id, const std::vector<uint8_t>& value) {
    return raw(id, value.data(), uint32_t(value.size()), uint32_t(value.size()));
  }
  MessageBuilder& bytesSized(uint32_t id, const std::vector<uint8_t>& value, uint32_t sizeWord) {
    return raw(id, value.data(), uint32_t(value.size()), sizeWord);
  }
  // Bytes that follow the event inside the buffer.
  MessageBuilder& after(const std::vector<uint8_t>& value) {
    m_after = value;
    return *this;
  }

  // One buffer of exactly the message's size, from `allocate` (the process heap when
  // null). Null data when the allocation fails.
  Message build(PlexaAllocFn allocate = nullptr) const {
    uint32_t event = uint32_t(sizeof(PlexaEventHeader) + m_parameters.size());
    uint32_t total = m_headerOffset + event + uint32_t(m_after.size());
    void* buffer = allocate ? allocate(0, total) : HeapAlloc(GetProcessHeap(), 0, total);
    if (!buffer) return Message();
    auto* p = static_cast<uint8_t*>(buffer);
    std::memset(p, 0xA5, m_headerOffset);
    putWord(p, kMessageMark);
    putWord(p + 4, m_headerOffset);
    putWord(p + 8, total);
    PlexaEventHeader h = m_header;
    h.EventSize = m_eventSizeSet ? m_eventSize : event;
    std::memcpy(p + m_headerOffset, &h, sizeof h);
    if (!m_parameters.empty())
      std::memcpy(p + m_headerOffset + sizeof h, m_parameters.data(), m_parameters.size());
    if (!m_after.empty()) std::memcpy(p + m_headerOffset + event, m_after.data(), m_after.size());
    return Message(buffer, total, m_headerOffset, m_headerOffset + h.EventSize);
  }

 private:
  static void putWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

  MessageBuilder& raw(uint32_t id, const void* data, uint32_t bytes, uint32_t sizeWord) {
    uint32_t length = 12 + ((bytes + 3) & ~3u);
    size_t at = m_parameters.size();
    m_parameters.resize(at + length, 0);
    putWord(&m_parameters[at], sizeWord);
    putWord(&m_parameters[at + kParameterLengthOffset], length);
    putWord(&m_parameters[at + kParameterIdOffset], id);
    if (bytes) std::memcpy(&m_parameters[at + 12], data, bytes);
    return *this;
  }

  uint32_t m_headerOffset = 16;
  PlexaEventHeader m_header{};
  uint32_t m_eventSize = 0;
  bool m_eventSizeSet = false;
  std::vector<uint8_t> m_parameters;
  std::vector<uint8_t> m_after;
};

}  // namespace plexasim
