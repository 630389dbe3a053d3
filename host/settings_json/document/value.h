// A JSON value with its place: a value of one document, or an object or array merged
// from the same place in several documents (an includer and what it includes), each of
// its members and elements keeping the place it came from. Readers see only this face,
// not the JSON library's types, so they compile without its header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "host/settings_json/document/json_path.h"

namespace veskjson {

struct Member;
struct Merged;

class Value {
 public:
  enum class Kind { kObject, kArray, kString, kBoolean, kNull, kUnsigned, kSigned, kFraction };

  Value() = default;
  // A value of a parsed document, kept alive by its owner for as long as this value.
  Value(const nlohmann::ordered_json* json, Place place);

  static Value mergedObject(std::vector<Member> members, Place place);
  static Value mergedArray(std::vector<Value> elements, Place place);

  Kind kind() const;
  bool isObject() const { return kind() == Kind::kObject; }
  bool isArray() const { return kind() == Kind::kArray; }
  bool isString() const { return kind() == Kind::kString; }
  // "an object", "a string", "true or false", ...: what messages say was found.
  const char* kindText() const;

  // Only for the matching kind.
  const std::string& text() const;
  uint64_t unsignedNumber() const;
  int64_t signedNumber() const;
  std::vector<Member> members() const;
  std::vector<Value> elements() const;

  const Place& place() const { return m_place; }
  const std::string& file() const { return m_place->file(); }
  std::string pointer() const { return m_place->pointer(); }
  std::string where() const { return m_place->where(); }
  [[noreturn]] void fail(const std::string& message) const { m_place->fail(message); }

 private:
  static Value merged(std::shared_ptr<const Merged> merged, Place place);

  const nlohmann::ordered_json* m_json = nullptr;
  std::shared_ptr<const Merged> m_merged;
  Place m_place;
};

struct Member {
  std::string_view key;  // held by the document the member came from
  Value value;
};

}  // namespace veskjson
