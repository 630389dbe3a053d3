// The JSON settings loader over any text. It may refuse a text only with
// veskjson::Error; anything else that leaves it (another exception, a crash, a block
// left on a heap) is a fault. A text it accepts must come back from its own canonical
// form unchanged: written, loaded again, and no difference between the two records.
// Includes resolve against the settings fixtures folder, so an input can pull in the
// skeleton and the include fixtures.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_machine.h"
#include "host/settings_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veskfuzz::Machine machine(true);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<veskjson::CVeskSettings> settings;
  try {
    settings = veskjson::loadText(text, VESK_TEST_DATA "/settings/fuzz.json");
  } catch (const veskjson::Error&) {
    return 0;
  }
  std::string written;
  try {
    written = veskjson::write(*settings);
  } catch (const veskjson::Error&) {
    return 0;  // a record the format cannot carry (said so, not written wrong)
  }
  std::unique_ptr<veskjson::CVeskSettings> again;
  try {
    again = veskjson::loadText(written, "<written>");
  } catch (const veskjson::Error& e) {
    veskfuzz::fail(std::string("the canonical form does not load again: ") + e.what() + "\n" + written);
  }
  const std::vector<std::string> differences = veskjson::differences(*settings, *again);
  if (!differences.empty()) veskfuzz::fail("the canonical form loads differently: " + differences.front() + "\n" + written);
  return 0;
}
