// Trace records through the framework's tracer: a record asks the tracer for a buffer at
// a level, a stream formats into it and hands it back on commit. A level that is off
// costs one tracer call: every writer of a stream without a buffer returns at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk_platform/oru_interfaces.h"

namespace oru {

class Exception;

// A record being begun: one reference on the tracer, and the tracer's buffer or null
// when the level is off (or no record is possible, or there is no tracer).
class TraceRecord {
 public:
  static constexpr uint32_t kInitialBytes = 512;

  TraceRecord(ITracer* tracer, uint32_t level);
  ~TraceRecord();
  TraceRecord(const TraceRecord&) = delete;
  TraceRecord& operator=(const TraceRecord&) = delete;

  ITracer* tracer() const { return m_tracer; }
  char* buffer() const { return m_buffer; }

 private:
  ITracer* m_tracer;
  char* m_buffer = nullptr;
};
static_assert(sizeof(TraceRecord) == 8);

// A method-tagged check that failed: "<prefix><expression>, result = 0x%08x (<text>)".
struct FailedCallInfo {
  const char* prefix;      // "vesk\t[namespace::Class::Method] "
  const char* expression;  // "<call> call failed"
  result_t code;
};

// A file-and-line check that failed: "<file>:<line>(<expression>),(<condition>) failed: result = ".
struct CheckFailureInfo {
  const char* file;
  int32_t line;
  const char* expression;
  const char* condition;
};

class TraceStream {
 public:
  // Flag values as the framework's streams number them (not std::ios_base's).
  static constexpr uint32_t kSkipWhitespace = 0x0001;
  static constexpr uint32_t kShowBase = 0x0008;
  static constexpr uint32_t kLeft = 0x0040;
  static constexpr uint32_t kRight = 0x0080;
  static constexpr uint32_t kInternal = 0x0100;
  static constexpr uint32_t kDec = 0x0200;
  static constexpr uint32_t kOct = 0x0400;
  static constexpr uint32_t kHex = 0x0800;
  static constexpr uint32_t kAdjustField = kLeft | kRight | kInternal;
  static constexpr uint32_t kBaseField = kDec | kOct | kHex;
  static constexpr uint32_t kInitialFlags = kDec | kSkipWhitespace;

  // Over a begun record's buffer; the stream takes no tracer reference of its own.
  TraceStream(ITracer* tracer, char* buffer);
  // Hands over a record that was not committed, so the tracer always gets its buffer back.
  ~TraceStream();
  TraceStream(const TraceStream&) = delete;
  TraceStream& operator=(const TraceStream&) = delete;

  bool active() const { return m_buffer != nullptr; }

  uint32_t flags() const { return m_flags; }
  uint32_t flags(uint32_t flags);                // returns the old flags
  uint32_t setf(uint32_t flags);                 // adds flags
  uint32_t setf(uint32_t flags, uint32_t mask);  // replaces the bits of mask
  void unsetf(uint32_t flags) { m_flags &= ~flags; }
  int32_t width() const { return m_width; }
  int32_t width(int32_t width);
  char fill() const { return m_fill; }
  char fill(char fill);
  int32_t precision() const { return m_precision; }
  int32_t precision(int32_t precision);

  // Padding to the width with the fill character: left: prefix, text, padding;
  // internal: prefix, padding, text; otherwise padding, prefix, text. Width becomes 0.
  TraceStream& WritePadded(const char* prefix, uint32_t prefixLength, const char* text, uint32_t textLength);
  TraceStream& operator<<(const char* text);      // null writes "(null)"
  TraceStream& operator<<(const char16_t* text);  // UTF-8; null writes "(null)"
  // UTF-16 as UTF-8, padded by UTF-16 units.
  TraceStream& WriteUtf16(const char16_t* text, uint32_t units);
  TraceStream& operator<<(unsigned int value);
  TraceStream& operator<<(int value);
  TraceStream& operator<<(unsigned long long value);
  // The number in `base` (clamped to [2, 16]); a caller prefix replaces the show-base one.
  TraceStream& WriteUInt32(uint32_t value, uint32_t base, const char* prefix, uint32_t prefixLength);
  TraceStream& WriteUInt64(uint64_t value, uint32_t base, const char* prefix, uint32_t prefixLength);
  TraceStream& WriteHex(uint32_t value);        // "0x" and the digits, "0x0" for zero
  TraceStream& WriteResultCode(result_t code);  // "0x%08x"; flags and fill restored
  // Never allocates or throws: the code's text comes from the constant tables.
  TraceStream& WriteFailedCall(const FailedCallInfo& call);
  TraceStream& WriteFailedCall(const char* prefix, const char* expression, result_t code) {
    return WriteFailedCall(FailedCallInfo{prefix, expression, code});
  }
  // The caller appends the code through WriteResultCode.
  TraceStream& WriteCheckFailure(const CheckFailureInfo& check);
  TraceStream& WriteCheckFailure(const char* file, int32_t line, const char* expression, const char* condition) {
    return WriteCheckFailure(CheckFailureInfo{file, line, expression, condition});
  }
  // Display texts of the exception and each nested one, ";" between them; an entry
  // whose text cannot be made reads "<Exception display text conversion error>".
  // Never throws.
  TraceStream& WriteException(const Exception& e);

  // Bytes as they are, no padding; width is left alone.
  TraceStream& WriteRaw(const char* bytes, uint32_t length);

  // Hands (buffer, length) to the tracer and forgets the buffer. No terminator.
  void Commit();

  // Claims n bytes at the end, growing the record through the tracer (level 1000) when
  // needed; null when the write is dropped. A refused growth empties the record.
  char* Reserve(uint32_t n);

  uint32_t length() const { return m_length; }
  uint32_t capacity() const { return m_capacity; }

 private:
  TraceStream& writeUnsigned(uint64_t value, uint32_t base, const char* prefix, uint32_t prefixLength);
  uint32_t streamBase() const;
  void resetWidth() { m_width = 0; }

  ITracer* m_tracer;
  char* m_buffer;
  uint32_t m_capacity;
  uint32_t m_length;
  uint32_t m_flags;
  int32_t m_precision;
  int32_t m_width;
  char m_fill;

  friend struct TraceStreamLayout;
};

struct TraceStreamLayout {
  static_assert(offsetof(TraceStream, m_tracer) == 0);
  static_assert(offsetof(TraceStream, m_buffer) == 4);
  static_assert(offsetof(TraceStream, m_capacity) == 8);
  static_assert(offsetof(TraceStream, m_length) == 12);
  static_assert(offsetof(TraceStream, m_flags) == 16);
  static_assert(offsetof(TraceStream, m_precision) == 20);
  static_assert(offsetof(TraceStream, m_width) == 24);
  static_assert(offsetof(TraceStream, m_fill) == 28);
  static_assert(sizeof(TraceStream) == 32);
};

// A record and a stream over it in one: what most writers want.
//   TraceLine line(tracer, 500);
//   line.stream().WriteFailedCall(prefix, "x() call failed", rc);
//   line.Commit();
class TraceLine {
 public:
  TraceLine(ITracer* tracer, uint32_t level)
      : m_record(tracer, level), m_stream(m_record.tracer(), m_record.buffer()) {}
  bool active() const { return m_stream.active(); }
  TraceStream& stream() { return m_stream; }
  template <class T>
  TraceStream& operator<<(const T& value) {
    return m_stream << value;
  }
  void Commit() { m_stream.Commit(); }

 private:
  TraceRecord m_record;  // first in, last out: the stream commits before the reference goes
  TraceStream m_stream;
};

}  // namespace oru
