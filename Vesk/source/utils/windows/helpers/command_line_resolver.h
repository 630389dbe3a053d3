// Splits a command line into its arguments and finds the file its first argument
// names, the way the shell would: with the standard search path and the default
// program and script extensions, and with the redirection characters of the command
// interpreter (%ComSpec%) as separators once the line is known to start it.
#pragma once

#include <cstdint>

#include "utils/windows/helpers/driver_buffers.h"
#include "utils/windows/helpers/wide_buffer.h"

namespace solvik::vesk {

class CommandLineResolver {
 public:
  static constexpr uint32_t kMaxArguments = 30;

  // The number of arguments found (at most 30); 0 for a null line. With an argument
  // array (room for 30 pointers) each argument's end is cut into the line with a zero
  // and the array points into it; without one the line comes back unchanged.
  static uint32_t resolveExecutable(char16_t* commandLine, char16_t** arguments);

  // The full path of the file a command names, in a buffer made with array new, or
  // null. A text with a percent sign is searched in its expanded form.
  static WideBuffer searchExecutable(const char16_t* command);

  // Whether `filePath` is the command interpreter %ComSpec%: both normalised with the
  // context given and compared. No file is opened and no attribute read.
  static bool isCommandInterpreter(const DriverFileContext* context, const char16_t* filePath);
};

}  // namespace solvik::vesk
