/*
 * Turns values into C++ numbers, texts and lists, or throws at the value's place. Unsigned readers
 * of every width go through readUnsigned, which takes a JSON integer or hands a "0x..." string to
 * parseHex and then applies the caller's maximum. readI32 handles negative integers itself and
 * leaves the rest to readUnsigned.
 */
#include "host/settings_json/document/scalars.h"

#include <climits>

#include "host/settings_json/format.h"
#include "platform/text/utf.h"

namespace veskjson {
namespace {

constexpr const char* kNumberWanted = "a number or a \"0x...\" string";

bool isHexText(const std::string& text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

uint64_t parseHex(const Value& v, const std::string& text) {
  if (text.size() < 3) v.fail("\"" + text + "\" has no digits after 0x");
  uint64_t value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      v.fail("\"" + text + "\" is no hexadecimal number");
    // Tested before the multiplication, which would push the top four bits out. "0x1" followed by
    // 15 zeros still passes, while a 16th zero finds bit 60 set and fails; leading zeros never
    // count against the range.
    if (value >> 60) v.fail("\"" + text + "\" is out of range");
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

void wrongType(const Value& v, const char* wanted) {
  v.fail(std::string("expected ") + wanted + ", found " + v.kindText());
}

void unknownKey(const Value& v, std::string_view key) { v.fail("unknown key \"" + std::string(key) + "\""); }

uint64_t readUnsigned(const Value& v, uint64_t max) {
  uint64_t value;
  switch (v.kind()) {
    case Value::Kind::kUnsigned:
      value = v.unsignedNumber();
      break;
    // The JSON library stores a non-negative integer of a parsed text as unsigned, so a signed one
    // is negative here and below any range. There is no break because fail does not return.
    case Value::Kind::kSigned:
      v.fail(std::to_string(v.signedNumber()) + " is out of range (0 to " + hexText(max) + ")");
    case Value::Kind::kString:
      if (!isHexText(v.text())) wrongType(v, kNumberWanted);
      value = parseHex(v, v.text());
      break;
    default:
      wrongType(v, kNumberWanted);
  }
  if (value > max) v.fail(hexText(value) + " is out of range (0 to " + hexText(max) + ")");
  return value;
}

int32_t readI32(const Value& v) {
  if (v.kind() == Value::Kind::kSigned) {
    int64_t value = v.signedNumber();
    // Only the lower bound needs a test, since a parsed signed number is negative.
    if (value < INT32_MIN) v.fail(std::to_string(value) + " is out of range (-2147483648 to 2147483647)");
    return static_cast<int32_t>(value);
  }
  // Hex strings are not read as two's complement: "0xFFFFFFFF" is out of range here, not -1.
  return static_cast<int32_t>(readUnsigned(v, INT32_MAX));
}

std::string readUtf8(const Value& v) {
  if (!v.isString()) wrongType(v, "a string");
  return v.text();
}

std::u16string readText(const Value& v) {
  std::u16string out;
  if (!platformsim::appendUtf16(out, readUtf8(v), platformsim::LoneSurrogate::kRefuse))
    v.fail("the text is no valid UTF-8");
  return out;
}

std::vector<Member> readObject(const Value& v) {
  if (!v.isObject()) wrongType(v, "an object");
  return v.members();
}

std::vector<Value> readArray(const Value& v) {
  if (!v.isArray()) wrongType(v, "an array");
  return v.elements();
}

}  // namespace veskjson
