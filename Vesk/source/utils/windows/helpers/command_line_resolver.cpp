#include "utils/windows/helpers/command_line_resolver.h"

#include <new>

#include "utils/windows/helpers/file_path_info.h"
#include "utils/windows/helpers/wide_string_helpers.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {
namespace {

// Tried in this order when a command has no extension; the last try has none.
const char16_t* const kDefaultExtensions[] = {u".COM", u".EXE", u".BAT", u".CMD", u".VBS", u".VBE",
                                              u".JS",  u".JSE", u".WSF", u".WSH", nullptr};

// Ends the growing unquoted first argument: a control or blank, a comma, a quote.
bool endsUnquotedPrefix(char16_t c) { return c < 33 || c == u',' || c == u'"'; }

bool isSeparator(char16_t c, bool interpreter) {
  if (c < 33 || c == u',') return true;
  return interpreter && (c == u'>' || c == u'<' || c == u'|');
}

const char16_t* lastBackslash(const char16_t* text) {
  const char16_t* found = nullptr;
  for (const char16_t* p = text; *p; ++p)
    if (*p == u'\\') found = p;
  return found;
}

bool contains(const char16_t* text, char16_t c) {
  for (const char16_t* p = text; *p; ++p)
    if (*p == c) return true;
  return false;
}

// Whether the file `text` names exists and is the command interpreter; `text` ends at
// `end`, which is put back as it was.
bool namesCommandInterpreter(char16_t* text, char16_t* end) {
  char16_t saved = *end;
  *end = 0;
  WideBuffer found = CommandLineResolver::searchExecutable(text);
  *end = saved;
  if (found == nullptr) return false;
  DriverFileContext context = makeDriverFileContext();
  return CommandLineResolver::isCommandInterpreter(&context, found.get());
}

}  // namespace

uint32_t CommandLineResolver::resolveExecutable(char16_t* commandLine, char16_t** arguments) {
  if (commandLine == nullptr) return 0;
  char16_t* p = commandLine;
  while (*p != 0 && *p <= 32) ++p;
  char16_t* const first = p;
  uint32_t count = 0;
  bool interpreter = false;

  // An unquoted path may hold blanks: grow the first argument stop by stop until it
  // names a file. The last candidate is the whole rest of the line.
  if (*p != 0 && *p != u'"') {
    char16_t* end = p;
    for (;;) {
      while (*end != 0 && !endsUnquotedPrefix(*end)) ++end;
      char16_t stop = *end;
      *end = 0;
      bool found = searchExecutable(p) != nullptr;
      *end = stop;
      if (found) {
        if (arguments != nullptr) {
          arguments[0] = p;
          *end = 0;
        }
        count = 1;
        p = stop != 0 ? end + 1 : end;
        break;
      }
      if (stop == 0) {
        p = first;  // nothing found: tokenise the line from its start
        break;
      }
      ++end;
    }
  }

  while (*p != 0 && count < kMaxArguments) {
    while (*p != 0 && isSeparator(*p, interpreter)) ++p;
    if (*p == 0) break;
    char16_t* start;
    char16_t* end;
    if (*p == u'"') {
      ++p;
      if (interpreter && *p == u'"') ++p;
      start = p;
      while (*p != 0 && !(*p == u'"' && p[-1] != u'\\')) ++p;
      end = p;
    } else {
      start = p;
      while (*p != 0 && !isSeparator(*p, interpreter) && *p != u'"') ++p;
      end = p;
    }
    if (*p != 0) ++p;  // the character that ended the argument goes with it
    if (end == start) continue;

    if (count == 0 && namesCommandInterpreter(start, end)) interpreter = true;
    if (arguments != nullptr) {
      arguments[count] = start;
      *end = 0;
    }
    ++count;
  }
  return count;
}

WideBuffer CommandLineResolver::searchExecutable(const char16_t* command) {
  if (command == nullptr) return nullptr;
  const char16_t* backslash = lastBackslash(command);
  const char16_t* name = backslash != nullptr ? backslash + 1 : command;
  WideBuffer expanded = contains(command, u'%') ? expandEnvironmentStrings(command) : nullptr;
  const char16_t* searched = expanded != nullptr ? expanded.get() : command;
  // Whether it has an extension is read from the text as written, not its expansion.
  bool hasExtension = contains(name, u'.');

  const char16_t* extension = nullptr;
  DWORD needed = 0;
  if (hasExtension) {
    needed = SearchPathW(nullptr, searched, nullptr, 0, nullptr, nullptr);
  } else {
    for (const char16_t* candidate : kDefaultExtensions) {
      needed = SearchPathW(nullptr, searched, candidate, 0, nullptr, nullptr);
      if (needed != 0) {
        extension = candidate;
        break;
      }
    }
  }

  WideBuffer path;
  if (needed != 0) {
    path.reset(new (std::nothrow) char16_t[needed + 1]);
    if (path != nullptr) {
      DWORD length = SearchPathW(nullptr, searched, extension, needed, path.get(), nullptr);
      if (length == 0 || length >= needed) path.reset();
    }
  }
  expanded.reset();
  return path;
}

bool CommandLineResolver::isCommandInterpreter(const DriverFileContext* context, const char16_t* filePath) {
  FilePathInfo file(context, filePath);
  FilePathInfo interpreter(context, u"%ComSpec%");
  const char16_t* fileForm = file.getNormalizedPath();
  const char16_t* interpreterForm = interpreter.getNormalizedPath();
  // Two failed normalisations are not a match.
  if (fileForm == nullptr || interpreterForm == nullptr) return false;
  return compareWideStrings(fileForm, interpreterForm) == 0;
}

}  // namespace solvik::vesk
