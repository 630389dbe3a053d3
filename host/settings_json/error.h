// The one error of the JSON settings library: a settings document that cannot be read,
// or a record that cannot be written, with the place that made it fail.
#pragma once

#include <stdexcept>
#include <string>

namespace veskjson {

// what() is "<file>#<pointer>: <message>".
class Error : public std::runtime_error {
 public:
  Error(std::string file, std::string pointer, const std::string& message);

  // The file the value came from ("<text>" or the name given for a text).
  const std::string& file() const { return m_file; }
  // The JSON pointer of the value in that file ("" for the whole document).
  const std::string& pointer() const { return m_pointer; }
  // The message without the place.
  const std::string& message() const { return m_message; }

 private:
  std::string m_file;
  std::string m_pointer;
  std::string m_message;
};

}  // namespace veskjson
