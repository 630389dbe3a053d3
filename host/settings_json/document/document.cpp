#include "host/settings_json/document/document.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "host/settings_json/load.h"

namespace veskjson {
namespace {

using json = nlohmann::ordered_json;

// Builds the document as the library's own builder would, and keeps track of where it
// stands so that a refusal can name the place of the value at hand.
class Builder {
 public:
  Builder(const std::string& file, json& root) : m_file(file), m_root(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(json::number_integer_t value) { return put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return put(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return put(value); }
  bool string(json::string_t& value) { return put(std::move(value)); }
  bool binary(json::binary_t& value) { return put(json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool key(json::string_t& key) {
    m_open.back().key = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) {
    if (dynamic_cast<const json::out_of_range*>(&e))
      refuse(token + " is out of range");
    else
      m_error.emplace(m_file, "", std::string("not valid JSON: ") + e.what());
    return false;
  }

  const std::optional<Error>& error() const { return m_error; }

 private:
  struct Open {
    json* container;
    std::string key;  // the member being read, in an object
  };

  json& slot() {
    if (m_open.empty()) return m_root;
    Open& top = m_open.back();
    return top.container->is_object() ? (*top.container)[top.key] : top.container->emplace_back();
  }

  bool put(json value) {
    slot() = std::move(value);
    return true;
  }

  bool open(json container) {
    if (m_open.size() >= kMaxNesting) {
      refuse("objects and arrays nested deeper than " + std::to_string(kMaxNesting) + " levels");
      return false;
    }
    json& value = slot();
    value = std::move(container);
    m_open.push_back({&value, {}});
    return true;
  }

  bool close() {
    m_open.pop_back();
    return true;
  }

  // The place of the value about to be read: in each open container the member or
  // element that leads on, and in the innermost one the next.
  std::string pointer() const {
    std::string out;
    for (std::size_t i = 0; i < m_open.size(); ++i) {
      const json& container = *m_open[i].container;
      if (container.is_object()) {
        JsonPath::appendToken(out, m_open[i].key);
      } else {
        std::size_t index = container.size();
        out += "/" + std::to_string(i + 1 < m_open.size() ? index - 1 : index);
      }
    }
    return out;
  }

  void refuse(const std::string& message) { m_error.emplace(m_file, pointer(), message); }

  const std::string& m_file;
  json& m_root;
  std::vector<Open> m_open;
  std::optional<Error> m_error;
};

}  // namespace

struct Documents::Document {
  std::string file;
  json value;
};

Documents::Documents() = default;
Documents::~Documents() = default;

Value Documents::parse(std::string file, std::string_view text) {
  auto document = std::make_unique<Document>();
  document->file = std::move(file);
  Builder builder(document->file, document->value);
  json::sax_parse(text, &builder, json::input_format_t::json, true, true);
  if (builder.error()) throw *builder.error();
  m_documents.push_back(std::move(document));
  const Document& kept = *m_documents.back();
  return Value(&kept.value, JsonPath::document(kept.file));
}

}  // namespace veskjson
