/*
 * Gives parsed JSON and merged objects or arrays one common face. A Value either points into a
 * parsed document or shares an immutable Merged, and kind() and the two list readers look for the
 * Merged first. Lists of a parsed value are built anew on each call, with a place for each child;
 * those of a merged value are copied with the places they already have.
 */
#include "host/settings_json/document/value.h"

#include <nlohmann/json.hpp>

namespace veskjson {

using json = nlohmann::ordered_json;

// `object` tells which of the two lists is in use; the other stays empty.
struct Merged {
  bool object = true;
  std::vector<Member> members;
  std::vector<Value> elements;
};

Value::Value(const json* value, Place place) : m_json(value), m_place(std::move(place)) {}

Value Value::merged(std::shared_ptr<const Merged> merged, Place place) {
  Value out;
  out.m_merged = std::move(merged);
  out.m_place = std::move(place);
  return out;
}

Value Value::mergedObject(std::vector<Member> members, Place place) {
  return merged(std::make_shared<const Merged>(Merged{true, std::move(members), {}}), std::move(place));
}

Value Value::mergedArray(std::vector<Value> elements, Place place) {
  return merged(std::make_shared<const Merged>(Merged{false, {}, std::move(elements)}), std::move(place));
}

Value::Kind Value::kind() const {
  // A merged value has no JSON behind it, so this test must come before m_json is followed. A
  // default-constructed Value has neither and must be assigned before its kind is asked.
  if (m_merged) return m_merged->object ? Kind::kObject : Kind::kArray;
  switch (m_json->type()) {
    case json::value_t::object:
      return Kind::kObject;
    case json::value_t::array:
      return Kind::kArray;
    case json::value_t::string:
      return Kind::kString;
    case json::value_t::boolean:
      return Kind::kBoolean;
    case json::value_t::null:
      return Kind::kNull;
    case json::value_t::number_integer:
      return Kind::kSigned;
    case json::value_t::number_float:
      return Kind::kFraction;
    default:  // unsigned; JSON text brings no binary or discarded value
      return Kind::kUnsigned;
  }
}

const char* Value::kindText() const {
  switch (kind()) {
    case Kind::kObject:
      return "an object";
    case Kind::kArray:
      return "an array";
    case Kind::kString:
      return "a string";
    case Kind::kBoolean:
      return "true or false";
    case Kind::kNull:
      return "null";
    case Kind::kFraction:
      return "a fraction";
    default:
      return "a number";
  }
}

// Follows m_json unchecked, as the two number readers below do. Checking the kind first also rules
// out merged values, which are only ever objects or arrays.
const std::string& Value::text() const { return m_json->get_ref<const std::string&>(); }

uint64_t Value::unsignedNumber() const { return m_json->get<uint64_t>(); }

int64_t Value::signedNumber() const { return m_json->get<int64_t>(); }

std::vector<Member> Value::members() const {
  if (m_merged) return m_merged->members;
  std::vector<Member> out;
  out.reserve(m_json->size());
  // The key views and the pointers lead into the document's own storage, so nothing read here may
  // outlive that document.
  for (auto it = m_json->begin(); it != m_json->end(); ++it)
    out.push_back({it.key(), Value(&*it, JsonPath::member(m_place, it.key()))});
  return out;
}

std::vector<Value> Value::elements() const {
  if (m_merged) return m_merged->elements;
  std::vector<Value> out;
  out.reserve(m_json->size());
  std::size_t i = 0;
  for (const json& element : *m_json) out.emplace_back(&element, JsonPath::element(m_place, i++));
  return out;
}

}  // namespace veskjson
