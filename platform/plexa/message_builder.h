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
      : data_(data), size_(size), headerOffset_(headerOffset), eventEnd_(eventEnd) {}
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  Message(Message&& other) noexcept { *this = std::move(other); }
  Message& operator=(Message&& other) noexcept {
    if (this != &other) {
      free();
      data_ = std::exchange(other.data_, nullptr);
      size_ = other.size_;
      headerOffset_ = other.headerOffset_;
      eventEnd_ = other.eventEnd_;
    }
    return *this;
  }
  ~Message() { free(); }

  void* data() const { return data_; }
  uint32_t size() const { return size_; }
  uint32_t headerOffset() const { return headerOffset_; }
  // Offset of the first byte after the event (header offset + event size).
  uint32_t eventEnd() const { return eventEnd_; }
  std::vector<uint8_t> bytes(uint32_t from = 0, uint32_t to = 0xFFFFFFFFu) const {
    auto* p = static_cast<const uint8_t*>(data_);
    if (to > size_) to = size_;
    return p && from < to ? std::vector<uint8_t>(p + from, p + to) : std::vector<uint8_t>();
  }
  // Hands the buffer to its new owner (who frees it on the process heap).
  void* release() { return std::exchange(data_, nullptr); }

 private:
  void free() {
    if (data_) HeapFree(GetProcessHeap(), 0, std::exchange(data_, nullptr));
  }
  void* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t headerOffset_ = 0;
  uint32_t eventEnd_ = 0;
};

class MessageBuilder {
 public:
  // Where the header starts; at least the framing (12 bytes). The bytes in between are
  // filled with 0xA5.
  MessageBuilder& headerOffset(uint32_t offset) {
    headerOffset_ = offset < kFramingBytes ? kFramingBytes : offset;
    return *this;
  }
  // Every header word but the event size, which is filled in unless set below.
  MessageBuilder& header(const PlexaEventHeader& header) {
    header_ = header;
    return *this;
  }
  MessageBuilder& eventSize(uint32_t size) {
    eventSize_ = size;
    eventSizeSet_ = true;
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
    after_ = value;
    return *this;
  }

  // One buffer of exactly the message's size, from `allocate` (the process heap when
  // null). Null data when the allocation fails.
  Message build(PlexaAllocFn allocate = nullptr) const {
    uint32_t event = uint32_t(sizeof(PlexaEventHeader) + parameters_.size());
    uint32_t total = headerOffset_ + event + uint32_t(after_.size());
    void* buffer = allocate ? allocate(0, total) : HeapAlloc(GetProcessHeap(), 0, total);
    if (!buffer) return Message();
    auto* p = static_cast<uint8_t*>(buffer);
    std::memset(p, 0xA5, headerOffset_);
    putWord(p, kMessageMark);
    putWord(p + 4, headerOffset_);
    putWord(p + 8, total);
    PlexaEventHeader h = header_;
    h.EventSize = eventSizeSet_ ? eventSize_ : event;
    std::memcpy(p + headerOffset_, &h, sizeof h);
    if (!parameters_.empty())
      std::memcpy(p + headerOffset_ + sizeof h, parameters_.data(), parameters_.size());
    if (!after_.empty()) std::memcpy(p + headerOffset_ + event, after_.data(), after_.size());
    return Message(buffer, total, headerOffset_, headerOffset_ + h.EventSize);
  }

 private:
  static void putWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

  MessageBuilder& raw(uint32_t id, const void* data, uint32_t bytes, uint32_t sizeWord) {
    uint32_t length = 12 + ((bytes + 3) & ~3u);
    size_t at = parameters_.size();
    parameters_.resize(at + length, 0);
    putWord(&parameters_[at], sizeWord);
    putWord(&parameters_[at + kParameterLengthOffset], length);
    putWord(&parameters_[at + kParameterIdOffset], id);
    if (bytes) std::memcpy(&parameters_[at + 12], data, bytes);
    return *this;
  }

  uint32_t headerOffset_ = 16;
  PlexaEventHeader header_{};
  uint32_t eventSize_ = 0;
  bool eventSizeSet_ = false;
  std::vector<uint8_t> parameters_;
  std::vector<uint8_t> after_;
};

}  // namespace plexasim
