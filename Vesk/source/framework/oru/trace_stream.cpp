#include "solvik/common/oru/trace_stream.h"

#include <cstring>

#include "solvik/common/oru/result_codes.h"
#include "solvik/common/oru/text.h"

namespace oru {
namespace {

constexpr char kNull[] = "(null)";
constexpr uint32_t kNullLength = 6;
constexpr char kDigits[] = "0123456789abcdef";

uint32_t narrowLength(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

uint32_t wideLength(const char16_t* text) {
  uint32_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

// ---- record ----

TraceRecord::TraceRecord(ITracer* tracer, uint32_t level) : tracer_(tracer) {
  if (!tracer_) return;
  tracer_->AddRef();
  char* buffer = nullptr;
  if (tracer_->GetRecordBuffer(level, &buffer, kInitialBytes) == sOk) buffer_ = buffer;
}

TraceRecord::~TraceRecord() {
  if (tracer_) tracer_->Release();
}

// ---- stream ----

TraceStream::TraceStream(ITracer* tracer, char* buffer)
    : tracer_(tracer),
      buffer_(buffer),
      capacity_(TraceRecord::kInitialBytes),
      length_(0),
      flags_(kInitialFlags),
      precision_(6),
      width_(0),
      fill_(' ') {}

TraceStream::~TraceStream() { Commit(); }

uint32_t TraceStream::flags(uint32_t flags) {
  uint32_t old = flags_;
  flags_ = flags;
  return old;
}

uint32_t TraceStream::setf(uint32_t flags) {
  uint32_t old = flags_;
  flags_ |= flags;
  return old;
}

uint32_t TraceStream::setf(uint32_t flags, uint32_t mask) {
  uint32_t old = flags_;
  flags_ = (flags_ & ~mask) | (flags & mask);
  return old;
}

int32_t TraceStream::width(int32_t width) {
  int32_t old = width_;
  width_ = width;
  return old;
}

char TraceStream::fill(char fill) {
  char old = fill_;
  fill_ = fill;
  return old;
}

int32_t TraceStream::precision(int32_t precision) {
  int32_t old = precision_;
  precision_ = precision;
  return old;
}

char* TraceStream::Reserve(uint32_t n) {
  if (!buffer_) return nullptr;
  uint32_t needed = length_ + n;
  if (needed < length_) return nullptr;  // wrapped
  if (needed > capacity_) {
    uint32_t doubled = capacity_ > 0x7FFFFFFFu ? needed : capacity_ * 2;
    uint32_t grown = doubled > needed ? doubled : needed;
    // A refused growth leaves the old buffer valid, so it is still ours to commit.
    char* buffer = buffer_;
    if (!tracer_ || tracer_->GetRecordBuffer(1000, &buffer, grown) != sOk || !buffer) {
      capacity_ = 0;
      length_ = 0;
      return nullptr;
    }
    buffer_ = buffer;
    capacity_ = grown;
  }
  char* at = buffer_ + length_;
  length_ = needed;
  return at;
}

TraceStream& TraceStream::WriteRaw(const char* bytes, uint32_t length) {
  if (!buffer_ || !length) return *this;
  if (char* at = Reserve(length)) std::memcpy(at, bytes, length);
  return *this;
}

TraceStream& TraceStream::WritePadded(const char* prefix, uint32_t prefixLength, const char* text,
                                      uint32_t textLength) {
  if (!buffer_) return *this;
  uint64_t content = uint64_t(prefixLength) + textLength;
  uint64_t padding = int64_t(width_) > int64_t(content) ? uint64_t(int64_t(width_) - int64_t(content)) : 0;
  resetWidth();
  uint64_t total = content + padding;
  if (total > 0xFFFFFFFFu) return *this;
  char* at = Reserve(static_cast<uint32_t>(total));
  if (!at) return *this;
  uint32_t adjust = flags_ & kAdjustField;
  auto pad = [&] {
    std::memset(at, fill_, static_cast<size_t>(padding));
    at += padding;
  };
  if (adjust != kLeft && adjust != kInternal) pad();
  if (prefixLength) std::memcpy(at, prefix, prefixLength);
  at += prefixLength;
  if (adjust == kInternal) pad();
  if (textLength) std::memcpy(at, text, textLength);
  at += textLength;
  if (adjust == kLeft) pad();
  return *this;
}

TraceStream& TraceStream::operator<<(const char* text) {
  if (!buffer_) return *this;
  if (!text) return WritePadded(nullptr, 0, kNull, kNullLength);
  return WritePadded(nullptr, 0, text, narrowLength(text));
}

TraceStream& TraceStream::operator<<(const char16_t* text) {
  if (!buffer_) return *this;
  if (!text) return WritePadded(nullptr, 0, kNull, kNullLength);
  return WriteUtf16(text, wideLength(text));
}

TraceStream& TraceStream::WriteUtf16(const char16_t* text, uint32_t units) {
  if (!buffer_) return *this;
  if (!text) units = 0;
  uint32_t bytes = 0;
  if (text::Utf16ToUtf8Length(text, text + units, bytes) != sOk) {
    resetWidth();
    return *this;
  }
  uint64_t padding = int64_t(width_) > int64_t(units) ? uint64_t(int64_t(width_) - int64_t(units)) : 0;
  resetWidth();
  if (bytes + padding > 0xFFFFFFFFu) return *this;
  char* at = Reserve(static_cast<uint32_t>(bytes + padding));
  if (!at) return *this;
  // No prefix, so internal puts the padding first, like right.
  const bool left = (flags_ & kAdjustField) == kLeft;
  if (!left) {
    std::memset(at, fill_, static_cast<size_t>(padding));
    at += padding;
  }
  uint32_t written = 0;
  text::Utf16ToUtf8Bounded(text, text + units, at, bytes, written);
  if (left) std::memset(at + written, fill_, static_cast<size_t>(padding));
  // The count was exact; should the writer have stopped short, the record keeps only
  // what it wrote.
  if (written < bytes) length_ -= static_cast<uint32_t>(bytes - written);
  return *this;
}

uint32_t TraceStream::streamBase() const {
  switch (flags_ & kBaseField) {
    case kOct:
      return 8;
    case kHex:
      return 16;
    default:
      return 10;
  }
}

TraceStream& TraceStream::writeUnsigned(uint64_t value, uint32_t base, const char* prefix, uint32_t prefixLength) {
  // Outside [2, 16] there is no digit set (0 would divide by zero, 1 never end).
  if (base < 2) base = 2;
  if (base > 16) base = 16;
  if (!prefix && (flags_ & kShowBase)) {
    if (base == 16) {
      prefix = "0x";
      prefixLength = 2;
    } else if (base == 8) {
      prefix = "0";
      prefixLength = 1;
    }
  }
  if (!prefix) prefixLength = 0;
  char digits[64];
  char* end = digits + sizeof(digits);
  char* at = end;
  do {
    *--at = kDigits[value % base];
    value /= base;
  } while (value);
  return WritePadded(prefix, prefixLength, at, static_cast<uint32_t>(end - at));
}

TraceStream& TraceStream::WriteUInt32(uint32_t value, uint32_t base, const char* prefix, uint32_t prefixLength) {
  if (!buffer_) return *this;
  return writeUnsigned(value, base, prefix, prefixLength);
}

TraceStream& TraceStream::WriteUInt64(uint64_t value, uint32_t base, const char* prefix, uint32_t prefixLength) {
  if (!buffer_) return *this;
  return writeUnsigned(value, base, prefix, prefixLength);
}

TraceStream& TraceStream::operator<<(unsigned int value) {
  if (!buffer_) return *this;
  return writeUnsigned(value, streamBase(), nullptr, 0);
}

TraceStream& TraceStream::operator<<(unsigned long long value) {
  if (!buffer_) return *this;
  return writeUnsigned(value, streamBase(), nullptr, 0);
}

TraceStream& TraceStream::operator<<(int value) {
  if (!buffer_) return *this;
  uint32_t base = streamBase();
  if (base != 10 || value >= 0) return writeUnsigned(static_cast<uint32_t>(value), base, nullptr, 0);
  // Magnitude taken unsigned, so INT_MIN has one too.
  uint32_t magnitude = 0u - static_cast<uint32_t>(value);
  return writeUnsigned(magnitude, 10, "-", 1);
}

TraceStream& TraceStream::WriteHex(uint32_t value) {
  if (!buffer_) return *this;
  return writeUnsigned(value, 16, "0x", 2);
}

TraceStream& TraceStream::WriteResultCode(result_t code) {
  if (!buffer_) return *this;
  uint32_t savedFlags = flags_;
  char savedFill = fill_;
  WriteRaw("0x", 2);
  flags_ = kHex | kRight;
  fill_ = '0';
  width_ = 8;
  writeUnsigned(code, 16, nullptr, 0);
  flags_ = savedFlags;
  fill_ = savedFill;
  return *this;
}

TraceStream& TraceStream::WriteFailedCall(const FailedCallInfo& call) {
  if (!buffer_) return *this;
  *this << call.prefix << call.expression << ", result = ";
  WriteResultCode(call.code);
  *this << " (" << GetAnyResultCodeText(call.code) << ")";
  return *this;
}

TraceStream& TraceStream::WriteCheckFailure(const CheckFailureInfo& check) {
  if (!buffer_) return *this;
  uint32_t savedFlags = flags_;
  *this << check.file << ":";
  flags_ = (flags_ & ~kBaseField) | kDec;
  *this << static_cast<int>(check.line);
  flags_ = savedFlags;
  *this << "(" << check.expression << "),(" << check.condition << ") failed: result = ";
  return *this;
}

void TraceStream::Commit() {
  if (tracer_ && buffer_) tracer_->Commit(buffer_, length_);
  buffer_ = nullptr;
}

}  // namespace oru
