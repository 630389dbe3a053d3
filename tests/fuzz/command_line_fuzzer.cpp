// The command-line resolver over command lines of started processes and service
// registrations. Input: the line (units up to a 0 unit or the end, at most MAX_PATH of
// them), then the path given to the interpreter check (the rest). The machine has a few
// programs, %ComSpec% and the standard search path, as the resolver's tests do.
//
// Besides staying inside the line's exact buffer: at most 30 arguments, as many with an
// argument array as without; each argument lies inside the line; a line resolved
// without an array comes back unchanged; a found executable is a terminated new[] text.
#include <cstdint>
#include <string>

#include "fuzz_machine.h"
#include "platform/windows/files_control.h"
#include "utils/windows/helpers/command_line_resolver.h"
#include "utils/windows/helpers/driver_buffers.h"

namespace {

using namespace solvik::vesk;
using veskfuzz::check;

void setUpFiles() {
  winsim::files::addFile(u"C:\\Program Files\\App\\app.exe");
  winsim::files::addFile(u"C:\\Windows\\system32\\notepad.exe");
  winsim::files::addFile(u"C:\\Windows\\run.bat");
}

void search(const char16_t* command) {
  if (char16_t* found = CommandLineResolver::searchExecutable(command)) {
    check(std::char_traits<char16_t>::length(found) > 0, "a found executable has a path");
    delete[] found;
  }
}

void resolve(const std::u16string& line) {
  veskfuzz::ExactText withArray(line);
  char16_t* arguments[CommandLineResolver::kMaxArguments] = {};
  const uint32_t count = CommandLineResolver::resolveExecutable(withArray.get(), arguments);
  check(count <= CommandLineResolver::kMaxArguments, "at most 30 arguments");
  for (uint32_t i = 0; i < count; ++i) {
    check(arguments[i] >= withArray.get() && arguments[i] <= withArray.get() + line.size(),
          "an argument lies inside the line");
  }

  veskfuzz::ExactText without(line);
  check(CommandLineResolver::resolveExecutable(without.get(), nullptr) == count, "as many arguments without an array");
  check(std::u16string_view(without.get(), line.size() + 1) == std::u16string_view(line.c_str(), line.size() + 1),
        "without an array the line comes back unchanged");

  if (count > 0) search(arguments[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veskfuzz::Machine machine;
  veskfuzz::Input input(data, size);
  // The growing first argument makes eleven searches per blank, each over the whole
  // prefix: past MAX_PATH units a line only costs the stand-in's file table more time.
  const std::u16string line = input.text().substr(0, MAX_PATH);
  const std::u16string path = input.restUnits();
  setUpFiles();
  resolve(line);

  veskfuzz::ExactText command(line);
  search(command.get());

  veskfuzz::ExactText file(path);
  const DriverFileContext context = makeDriverFileContext();
  const bool interpreter = CommandLineResolver::isCommandInterpreter(&context, file.get());
  check(!interpreter || !path.empty(), "an empty path is not the interpreter");
  return 0;
}
