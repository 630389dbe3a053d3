// Numbers and texts read from values: every reader checks the kind and the field's range
// and fails at the value's place with the message the format's users know.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings_json/document/value.h"

namespace veskjson {

[[noreturn]] void wrongType(const Value& v, const char* wanted);
[[noreturn]] void unknownKey(const Value& v, std::string_view key);

// A JSON integer or a "0x..." string, at most `max`.
uint64_t readUnsigned(const Value& v, uint64_t max);
inline uint32_t readU32(const Value& v) { return static_cast<uint32_t>(readUnsigned(v, 0xFFFFFFFFu)); }
inline uint8_t readU8(const Value& v) { return static_cast<uint8_t>(readUnsigned(v, 0xFF)); }
inline uint64_t readU64(const Value& v) { return readUnsigned(v, ~uint64_t(0)); }
// Also a negative JSON integer down to INT32_MIN.
int32_t readI32(const Value& v);

// A string as it stands (UTF-8).
std::string readUtf8(const Value& v);
// A string as UTF-16; strict UTF-8 only.
std::u16string readText(const Value& v);

std::vector<Member> readObject(const Value& v);
std::vector<Value> readArray(const Value& v);

}  // namespace veskjson
