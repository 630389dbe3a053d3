// The plug-in framework's root object as the module calls it. The root has two
// interfaces: the first at the root pointer itself, the second one word further on.
// Each is an abstract class whose N-th virtual is place N.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "vesk_platform/tessel_descriptors.h"
#include "vesk_platform/tessel_record.h"

namespace tessel {

using result_t = uint32_t;

#define VESK_PLACEHOLDER(n) virtual void reserved##n() {}

// Records reach the framework through their slot face, descriptors as the field-type
// descriptor of the record's type.
using TypeDescriptor = FieldTypeDescriptor;

// First interface: places 14, 29, 31, 32.
class IRootFirst {
 public:
  VESK_PLACEHOLDER(0) VESK_PLACEHOLDER(1) VESK_PLACEHOLDER(2) VESK_PLACEHOLDER(3)
  VESK_PLACEHOLDER(4) VESK_PLACEHOLDER(5) VESK_PLACEHOLDER(6) VESK_PLACEHOLDER(7)
  VESK_PLACEHOLDER(8) VESK_PLACEHOLDER(9) VESK_PLACEHOLDER(10) VESK_PLACEHOLDER(11)
  VESK_PLACEHOLDER(12) VESK_PLACEHOLDER(13)
  // place 14: the cell receives a function pointer or stays null.
  virtual result_t ResolveExport(void** cell, uint32_t module, uint32_t function, uint32_t flags) = 0;
  VESK_PLACEHOLDER(15) VESK_PLACEHOLDER(16) VESK_PLACEHOLDER(17) VESK_PLACEHOLDER(18)
  VESK_PLACEHOLDER(19) VESK_PLACEHOLDER(20) VESK_PLACEHOLDER(21) VESK_PLACEHOLDER(22)
  VESK_PLACEHOLDER(23) VESK_PLACEHOLDER(24) VESK_PLACEHOLDER(25) VESK_PLACEHOLDER(26)
  VESK_PLACEHOLDER(27) VESK_PLACEHOLDER(28)
  // place 29: the descriptor of a record type id.
  virtual result_t GetTypeDescriptor(const TypeDescriptor** out, uint32_t typeId) = 0;
  VESK_PLACEHOLDER(30)
  // place 31: destroys the record through its descriptor and frees it.
  virtual result_t ReleaseRecord(IRecord* record) = 0;
  // place 32: copies source into *held, creating the source's type first when nothing is held.
  virtual result_t CopyRecord(IRecord** held, const IRecord* source) = 0;

 protected:
  ~IRootFirst() = default;
};

// Second interface: places 19, 28, 52-54, 62.
class IRootSecond {
 public:
  VESK_PLACEHOLDER(0) VESK_PLACEHOLDER(1) VESK_PLACEHOLDER(2) VESK_PLACEHOLDER(3)
  VESK_PLACEHOLDER(4) VESK_PLACEHOLDER(5) VESK_PLACEHOLDER(6) VESK_PLACEHOLDER(7)
  VESK_PLACEHOLDER(8) VESK_PLACEHOLDER(9) VESK_PLACEHOLDER(10) VESK_PLACEHOLDER(11)
  VESK_PLACEHOLDER(12) VESK_PLACEHOLDER(13) VESK_PLACEHOLDER(14) VESK_PLACEHOLDER(15)
  VESK_PLACEHOLDER(16) VESK_PLACEHOLDER(17) VESK_PLACEHOLDER(18)
  // place 19: create a framework object (out object, interface id, plug-in id, 0).
  virtual result_t CreateObject(void** out, uint32_t iid, uint32_t pluginId, uint32_t reserved) = 0;
  VESK_PLACEHOLDER(20) VESK_PLACEHOLDER(21) VESK_PLACEHOLDER(22) VESK_PLACEHOLDER(23)
  VESK_PLACEHOLDER(24) VESK_PLACEHOLDER(25) VESK_PLACEHOLDER(26) VESK_PLACEHOLDER(27)
  // place 28: send a message (class, 0, 0, payload, length or -1); the payload is read during the call.
  virtual result_t SendMessage(uint32_t messageClass, uint32_t id, void* context, void* payload, uint32_t length) = 0;
  VESK_PLACEHOLDER(29) VESK_PLACEHOLDER(30) VESK_PLACEHOLDER(31) VESK_PLACEHOLDER(32)
  VESK_PLACEHOLDER(33) VESK_PLACEHOLDER(34) VESK_PLACEHOLDER(35) VESK_PLACEHOLDER(36)
  VESK_PLACEHOLDER(37) VESK_PLACEHOLDER(38) VESK_PLACEHOLDER(39) VESK_PLACEHOLDER(40)
  VESK_PLACEHOLDER(41) VESK_PLACEHOLDER(42) VESK_PLACEHOLDER(43) VESK_PLACEHOLDER(44)
  VESK_PLACEHOLDER(45) VESK_PLACEHOLDER(46) VESK_PLACEHOLDER(47) VESK_PLACEHOLDER(48)
  VESK_PLACEHOLDER(49) VESK_PLACEHOLDER(50) VESK_PLACEHOLDER(51)
  virtual result_t Allocate(void** out, uint32_t bytes) = 0;                  // place 52
  virtual result_t Reallocate(void** out, void* old, uint32_t bytes) = 0;     // place 53
  virtual void Free(void* block) = 0;                                         // place 54
  VESK_PLACEHOLDER(55) VESK_PLACEHOLDER(56) VESK_PLACEHOLDER(57) VESK_PLACEHOLDER(58)
  VESK_PLACEHOLDER(59) VESK_PLACEHOLDER(60) VESK_PLACEHOLDER(61)
  virtual void* GetPointerProperty(uint32_t propertyId) = 0;                  // place 62

 protected:
  ~IRootSecond() = default;
};

#undef VESK_PLACEHOLDER

// The root object: the first interface at the root pointer, the second one word on.
class IRoot : public IRootFirst, public IRootSecond {
 public:
  IRootSecond* second() { return this; }

 protected:
  ~IRoot() = default;
};

inline constexpr uint32_t kPropertyServiceLocator = 0x20C000E7;

// Export ids resolved through place 14.
inline constexpr uint32_t kModuleStrings = 0x26;
inline constexpr uint32_t kFnStringCopy = 0x0A02700B;
inline constexpr uint32_t kFnStringFind = 0x3EE390D3;
inline constexpr uint32_t kFnStringCompare = 0xCB15477B;
inline constexpr uint32_t kFnStringToLower = 0xBA2D0C6F;
inline constexpr uint32_t kFnKeyTextToLower = 0xDAE8A8D0;
inline constexpr uint32_t kFnStringReplace = 0x0D5E9CC5;
inline constexpr uint32_t kFnWideToNarrow = 0x10A92E27;
inline constexpr uint32_t kModuleTrace = 1;
inline constexpr uint32_t kFnTrace = 0x5EC5256C;
inline constexpr uint32_t kFnFormatPrint = 0x1E98F2EE;
inline constexpr uint32_t kModuleTime = 5;
inline constexpr uint32_t kFnCurrentTime = 0x3A5A2BBE;
// A 32-bit value the framework keeps for a process, by pid.
inline constexpr uint32_t kFnProcessValue = 0xBC2D1A96;

inline constexpr int32_t kCodePageUtf16 = 1200;
inline constexpr int32_t kCodePage8Bit = -12;

// Layout of a record string as the string functions write it: UTF-16 data on the root
// heap, length in characters, capacity in characters excluding the terminator (the
// buffer holds 2 * capacity + 2 bytes). The system's TesselString asserts against it.
struct TesselStringLayout {
  char16_t* data;
  uint32_t length;
  uint32_t capacity;
};
static_assert(sizeof(TesselStringLayout) == 12);

// Signatures of the resolved functions.
//
// String copy (target, position, count, source, 0, code page): replaces `count` characters
// of the target from `position` (0xFFFF = to the end of the target) by the zero-terminated
// source (UTF-16 for 1200, 8-bit text widened byte by byte for -12); grows the target on
// the root heap; a failure leaves the target unchanged. Assign is (t, 0, 0xFFFF, s, 0, cp),
// append is (t, t.length, 0xFFFF, s, 0, cp).
using StringCopyFn = result_t (*)(TesselStringLayout* target, uint32_t position, uint32_t count,
                                  const void* source, uint32_t reserved, int32_t codePage);
// String compare, the copy's arguments (string, position, count, text, text bytes, code
// page): exact, unit by unit, over the span against the whole text; 0 or more means
// equal, negative unequal (in both orders). Text bytes 0: the text is zero-terminated.
using StringCompareFn = int32_t (*)(const TesselStringLayout* a, uint32_t position, uint32_t count,
                                    const void* text, uint32_t textBytes, int32_t codePage);
// String find (text, pattern, start, count, code page, flags): position of the first
// occurrence of the zero-terminated pattern at or after `start` within `count`
// characters (0xFFFF = to the end), kStringFindNone when there is none. Flag 0x4000000
// ignores case (the stand-in folds both sides with the system's case table).
inline constexpr int32_t kStringFindNone = 0xFFFE;
inline constexpr uint32_t kStringFindIgnoreCase = 0x4000000;
using StringFindFn = int32_t (*)(const TesselStringLayout* text, const void* pattern, uint32_t start,
                                 uint32_t count, int32_t codePage, uint32_t flags);
// 0xBA2D0C6F and 0xDAE8A8D0: convert a UTF-16 buffer (length in bytes) to lower case in
// place. The stand-in's 0xDAE8A8D0 (key texts, sub-group names) uses the system's case
// table; its 0xBA2D0C6F folds ASCII and Latin-1 letters only.
using TextToLowerFn = result_t (*)(char16_t* buffer, uint32_t bytes, int32_t codePage);
// String replace (string, what, 0, code page, flags, with, 0, code page): replaces the
// occurrences of `what` by `with`. Stand-in rules: flag 0x4000000 compares without
// regard to case, flag 0x2000000 replaces only an occurrence at the head of the string;
// without 0x2000000 every occurrence is replaced. 0 on success, 1 when nothing matched.
using StringReplaceFn = result_t (*)(TesselStringLayout* text, const void* what, uint32_t reserved,
                                     int32_t whatCodePage, uint32_t flags, const void* with,
                                     uint32_t reserved2, int32_t withCodePage);
// Wide-to-narrow conversion (source, source units, target, target bytes, out needed
// bytes, target code page): the UTF-16 source (0xFFFFFFFF units: up to its terminating
// zero) as text of the code page (-12: one byte per unit, '?' for a unit above 0xFF),
// terminated. *needed receives the bytes the text takes with its terminator. A target
// too small for them answers 0x80000044 and writes nothing, so the caller can grow it
// to *needed and convert again.
inline constexpr result_t kBufferTooSmall = 0x80000044;
using WideToNarrowFn = result_t (*)(const char16_t* source, uint32_t sourceUnits, char* target, uint32_t targetBytes,
                                    uint32_t* needed, int32_t codePage);
// Trace (root, level, format, arguments): Windows printf dialect.
using TraceFn = result_t (*)(IRoot* root, uint32_t level, const char* format, va_list args);
// Formatted print into a record string (target, format, arguments).
using FormatPrintFn = result_t (*)(TesselStringLayout* target, const char* format, va_list args);
// Current time: 10-ns units since 1 January of year 1.
using CurrentTimeFn = uint64_t (*)();
// Module 5, 0xBC2D1A96 (pid): the framework's value for that process.
using ProcessValueFn = uint32_t (*)(uint32_t pid);

}  // namespace tessel
