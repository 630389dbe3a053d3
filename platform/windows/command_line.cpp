// CommandLineToArgvW of the simulated Windows, by the rules Windows documents for it:
// - An empty line has one argument: the path of the running executable.
// - The first argument is the program name. Opened by a quote it runs to the next quote;
//   otherwise it runs to the first blank (space or tab). Backslashes are plain text in
//   it. A line that begins with a blank therefore has an empty first argument.
// - The other arguments are separated by blanks outside quotes; a quoted part may sit
//   inside an argument. 2n backslashes before a quote give n backslashes, and the quote
//   opens or closes a quoted part; 2n+1 give n backslashes and a literal quote.
//   Backslashes before anything else stay as they are. Inside a quoted part a doubled
//   quote gives one literal quote and the part goes on.
// The answer is one LocalAlloc block: argc + 1 pointers (the last one null), then the
// texts, each with its terminator.
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/injection.h"
#include "platform/windows/process_control.h"

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::vector<std::u16string> splitCommandLine(const char16_t* line) {
  std::vector<std::u16string> arguments;
  const char16_t* p = line;

  std::u16string program;
  if (*p == u'"') {
    ++p;
    while (*p && *p != u'"') program += *p++;
    if (*p == u'"') ++p;
  } else {
    while (*p && !isBlank(*p)) program += *p++;
  }
  arguments.push_back(program);

  while (isBlank(*p)) ++p;
  while (*p) {
    std::u16string argument;
    bool quoted = false;
    while (*p && (quoted || !isBlank(*p))) {
      if (*p == u'\\') {
        size_t backslashes = 0;
        while (*p == u'\\') {
          ++backslashes;
          ++p;
        }
        if (*p == u'"') {
          argument.append(backslashes / 2, u'\\');
          if (backslashes % 2 == 1) {
            argument += u'"';
            ++p;
          }
          // An even run leaves the quote to the branch below.
        } else {
          argument.append(backslashes, u'\\');
        }
      } else if (*p == u'"') {
        ++p;
        if (quoted && *p == u'"') {
          argument += u'"';
          ++p;
        } else {
          quoted = !quoted;
        }
      } else {
        argument += *p++;
      }
    }
    arguments.push_back(std::move(argument));
    while (isBlank(*p)) ++p;
  }
  return arguments;
}

}  // namespace

extern "C" {

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argumentCount) {
  if (winsim::detail::callFails("CommandLineToArgvW")) return nullptr;
  if (!commandLine || !argumentCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> arguments;
  if (*commandLine == 0)
    arguments.push_back(winsim::currentProcessImagePath());
  else
    arguments = splitCommandLine(commandLine);

  size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
  for (auto& argument : arguments) bytes += (argument.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!block) return nullptr;  // LocalAlloc set the error

  auto* text = reinterpret_cast<WCHAR*>(block + arguments.size() + 1);
  for (size_t i = 0; i < arguments.size(); ++i) {
    block[i] = text;
    std::memcpy(text, arguments[i].data(), arguments[i].size() * sizeof(WCHAR));
    text += arguments[i].size();
    *text++ = 0;
  }
  block[arguments.size()] = nullptr;
  *argumentCount = static_cast<int>(arguments.size());
  return block;
}

}  // extern "C"
