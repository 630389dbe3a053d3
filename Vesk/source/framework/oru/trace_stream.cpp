/*
 * Builds one trace record as text in a buffer lent by an ITracer and hands it back with its length
 * on commit. Text and numbers go through WritePadded, or WriteUtf16 for wide text, and both take
 * their space from Reserve, the one place where the length grows. Flags and fill persist between
 * writes, while a width serves one padded item. A null buffer switches the stream off: the writers
 * then return at once.
 */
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

TraceRecord::TraceRecord(ITracer* tracer, uint32_t level) : m_tracer(tracer) {
  if (!m_tracer) return;
  m_tracer->AddRef();
  char* buffer = nullptr;
  if (m_tracer->GetRecordBuffer(level, &buffer, kInitialBytes) == sOk) m_buffer = buffer;
}

TraceRecord::~TraceRecord() {
  if (m_tracer) m_tracer->Release();
}

// ---- stream ----

TraceStream::TraceStream(ITracer* tracer, char* buffer)
    : m_tracer(tracer),
      m_buffer(buffer),
      m_capacity(TraceRecord::kInitialBytes),
      m_length(0),
      m_flags(kInitialFlags),
      m_precision(6),
      m_width(0),
      m_fill(' ') {}

TraceStream::~TraceStream() { Commit(); }

uint32_t TraceStream::flags(uint32_t flags) {
  uint32_t old = m_flags;
  m_flags = flags;
  return old;
}

uint32_t TraceStream::setf(uint32_t flags) {
  uint32_t old = m_flags;
  m_flags |= flags;
  return old;
}

// Replaces just the bits inside mask: with kHex and kBaseField the old base is cleared before the
// new one is set, where the one-argument form could leave two bases set.
uint32_t TraceStream::setf(uint32_t flags, uint32_t mask) {
  uint32_t old = m_flags;
  m_flags = (m_flags & ~mask) | (flags & mask);
  return old;
}

int32_t TraceStream::width(int32_t width) {
  int32_t old = m_width;
  m_width = width;
  return old;
}

char TraceStream::fill(char fill) {
  char old = m_fill;
  m_fill = fill;
  return old;
}

int32_t TraceStream::precision(int32_t precision) {
  int32_t old = m_precision;
  m_precision = precision;
  return old;
}

// Claims n bytes at the end of the record and returns where to write them. They are already
// counted in m_length, so the caller must fill them all or take the rest back. The pointer holds
// only until the next Reserve, which may move the buffer.
char* TraceStream::Reserve(uint32_t n) {
  if (!m_buffer) return nullptr;
  uint32_t needed = m_length + n;
  if (needed < m_length) return nullptr;  // wrapped
  if (needed > m_capacity) {
    // Growth at least doubles: at capacity 256, a need of 300 gives 512 and a need of 700 gives
    // 700. Above 0x7FFFFFFF doubling would overflow, so the exact need is used.
    uint32_t doubled = m_capacity > 0x7FFFFFFFu ? needed : m_capacity * 2;
    uint32_t grown = doubled > needed ? doubled : needed;
    // A refused growth leaves the old buffer valid, so it is still ours to commit.
    char* buffer = m_buffer;
    if (!m_tracer || m_tracer->GetRecordBuffer(1000, &buffer, grown) != sOk || !buffer) {
      // With capacity at zero the next write has to ask the tracer again; the text gathered so far
      // no longer counts.
      m_capacity = 0;
      m_length = 0;
      return nullptr;
    }
    m_buffer = buffer;
    m_capacity = grown;
  }
  char* at = m_buffer + m_length;
  m_length = needed;
  return at;
}

TraceStream& TraceStream::WriteRaw(const char* bytes, uint32_t length) {
  if (!m_buffer || !length) return *this;
  if (char* at = Reserve(length)) std::memcpy(at, bytes, length);
  return *this;
}

// Writes prefix, text and fill as one item. With width 8, prefix "0x" and text "1f" the padding is
// 4: kInternal with fill '0' gives 0x00001f, while the other settings put the four fill characters
// before or after 0x1f.
TraceStream& TraceStream::WritePadded(const char* prefix, uint32_t prefixLength, const char* text,
                                      uint32_t textLength) {
  if (!m_buffer) return *this;
  uint64_t content = uint64_t(prefixLength) + textLength;
  // Compared as signed 64-bit values, so a negative width or one smaller than the content gives no
  // padding.
  uint64_t padding = int64_t(m_width) > int64_t(content) ? uint64_t(int64_t(m_width) - int64_t(content)) : 0;
  resetWidth();
  uint64_t total = content + padding;
  if (total > 0xFFFFFFFFu) return *this;
  char* at = Reserve(static_cast<uint32_t>(total));
  if (!at) return *this;
  uint32_t adjust = m_flags & kAdjustField;
  auto pad = [&] {
    std::memset(at, m_fill, static_cast<size_t>(padding));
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
  if (!m_buffer) return *this;
  if (!text) return WritePadded(nullptr, 0, kNull, kNullLength);
  return WritePadded(nullptr, 0, text, narrowLength(text));
}

TraceStream& TraceStream::operator<<(const char16_t* text) {
  if (!m_buffer) return *this;
  if (!text) return WritePadded(nullptr, 0, kNull, kNullLength);
  return WriteUtf16(text, wideLength(text));
}

TraceStream& TraceStream::WriteUtf16(const char16_t* text, uint32_t units) {
  if (!m_buffer) return *this;
  if (!text) units = 0;
  uint32_t bytes = 0;
  if (text::Utf16ToUtf8Length(text, text + units, bytes) != sOk) {
    resetWidth();
    return *this;
  }
  // Width counts UTF-16 units, not bytes: three units that take six bytes, at width 5, get two
  // fill characters and reserve eight bytes.
  uint64_t padding = int64_t(m_width) > int64_t(units) ? uint64_t(int64_t(m_width) - int64_t(units)) : 0;
  resetWidth();
  if (bytes + padding > 0xFFFFFFFFu) return *this;
  char* at = Reserve(static_cast<uint32_t>(bytes + padding));
  if (!at) return *this;
  // No prefix, so internal puts the padding first, like right.
  const bool left = (m_flags & kAdjustField) == kLeft;
  if (!left) {
    std::memset(at, m_fill, static_cast<size_t>(padding));
    at += padding;
  }
  uint32_t written = 0;
  text::Utf16ToUtf8Bounded(text, text + units, at, bytes, written);
  if (left) std::memset(at + written, m_fill, static_cast<size_t>(padding));
  // The count was exact; should the writer have stopped short, the record keeps only
  // what it wrote.
  if (written < bytes) m_length -= static_cast<uint32_t>(bytes - written);
  return *this;
}

uint32_t TraceStream::streamBase() const {
  switch (m_flags & kBaseField) {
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
  if (!prefix && (m_flags & kShowBase)) {
    if (base == 16) {
      prefix = "0x";
      prefixLength = 2;
    } else if (base == 8) {
      prefix = "0";
      prefixLength = 1;
    }
  }
  if (!prefix) prefixLength = 0;
  // Room for the longest case, a 64-bit value in base 2; the digits are filled in from the end,
  // lowest first.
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
  if (!m_buffer) return *this;
  return writeUnsigned(value, base, prefix, prefixLength);
}

TraceStream& TraceStream::WriteUInt64(uint64_t value, uint32_t base, const char* prefix, uint32_t prefixLength) {
  if (!m_buffer) return *this;
  return writeUnsigned(value, base, prefix, prefixLength);
}

TraceStream& TraceStream::operator<<(unsigned int value) {
  if (!m_buffer) return *this;
  return writeUnsigned(value, streamBase(), nullptr, 0);
}

TraceStream& TraceStream::operator<<(unsigned long long value) {
  if (!m_buffer) return *this;
  return writeUnsigned(value, streamBase(), nullptr, 0);
}

TraceStream& TraceStream::operator<<(int value) {
  if (!m_buffer) return *this;
  uint32_t base = streamBase();
  // Only base 10 shows a sign: -1 in hex prints as ffffffff.
  if (base != 10 || value >= 0) return writeUnsigned(static_cast<uint32_t>(value), base, nullptr, 0);
  // Magnitude taken unsigned, so INT_MIN has one too.
  uint32_t magnitude = 0u - static_cast<uint32_t>(value);
  return writeUnsigned(magnitude, 10, "-", 1);
}

TraceStream& TraceStream::WriteHex(uint32_t value) {
  if (!m_buffer) return *this;
  return writeUnsigned(value, 16, "0x", 2);
}

// Shows the code as 0x and eight digits whatever the caller's settings, so 0x46 comes out as
// 0x00000046. The flags omit kShowBase, or a second 0x would follow. Flags and fill are restored;
// a pending width is lost.
TraceStream& TraceStream::WriteResultCode(result_t code) {
  if (!m_buffer) return *this;
  uint32_t savedFlags = m_flags;
  char savedFill = m_fill;
  WriteRaw("0x", 2);
  m_flags = kHex | kRight;
  m_fill = '0';
  m_width = 8;
  writeUnsigned(code, 16, nullptr, 0);
  m_flags = savedFlags;
  m_fill = savedFill;
  return *this;
}

TraceStream& TraceStream::WriteFailedCall(const FailedCallInfo& call) {
  if (!m_buffer) return *this;
  *this << call.prefix << call.expression << ", result = ";
  WriteResultCode(call.code);
  *this << " (" << GetAnyResultCodeText(call.code) << ")";
  return *this;
}

TraceStream& TraceStream::WriteCheckFailure(const CheckFailureInfo& check) {
  if (!m_buffer) return *this;
  uint32_t savedFlags = m_flags;
  *this << check.file << ":";
  m_flags = (m_flags & ~kBaseField) | kDec;
  *this << static_cast<int>(check.line);
  m_flags = savedFlags;
  *this << "(" << check.expression << "),(" << check.condition << ") failed: result = ";
  return *this;
}

// Clearing m_buffer makes the record final: later writes do nothing, and the destructor's own call
// after an explicit Commit does not send it twice.
void TraceStream::Commit() {
  if (m_tracer && m_buffer) m_tracer->Commit(m_buffer, m_length);
  m_buffer = nullptr;
}

}  // namespace oru
