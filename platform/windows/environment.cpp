// The simulated environment block and ExpandEnvironmentStringsW.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/windows/environment_control.h"
#include "platform/windows/machine.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/wtext.h"

namespace winsim::detail {
namespace {

struct Environment {
  std::mutex lock;
  std::map<std::u16string, std::u16string, NoCaseLess> variables;
  uint32_t calls = 0;
  std::vector<std::u16string> texts;
  uint32_t failAt = 0;
  DWORD failError = 0;
};

Environment& env() {
  static Environment* e = new Environment;
  return *e;
}

void resetEnvironment() {
  auto& e = env();
  std::lock_guard<std::mutex> g(e.lock);
  e.variables = {
      {u"SystemRoot", u"C:\\Windows"},
      {u"windir", u"C:\\Windows"},
      {u"SystemDrive", u"C:"},
      {u"ComSpec", u"C:\\Windows\\system32\\cmd.exe"},
      {u"ProgramFiles", u"C:\\Program Files"},
      {u"ProgramData", u"C:\\ProgramData"},
      {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
      {u"TEMP", u"C:\\Windows\\TEMP"},
      {u"TMP", u"C:\\Windows\\TEMP"},
      {u"PATH", u"C:\\Windows\\system32;C:\\Windows"},
      {u"PATHEXT", u".COM;.EXE;.BAT;.CMD"},
      {u"OS", u"Windows_NT"},
  };
  e.calls = 0;
  e.texts.clear();
  e.failAt = 0;
}

ResetHook environmentReset(&resetEnvironment);

// Caller holds the lock.
std::u16string expandNoLock(std::u16string_view text) {
  auto& vars = env().variables;
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      out += text[i++];
      continue;
    }
    size_t close = text.find(u'%', i + 1);
    if (close == std::u16string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    auto it = vars.find(text.substr(i + 1, close - i - 1));
    if (it != vars.end() && close > i + 1) {
      out += it->second;
      i = close + 1;
    } else {
      // Kept as written; the closing % may start the next name.
      out.append(text.substr(i, close - i));
      i = close;
    }
  }
  return out;
}

}  // namespace
}  // namespace winsim::detail

namespace winsim::environment {

using namespace winsim::detail;

void set(std::u16string_view name, std::u16string_view value) {
  std::lock_guard<std::mutex> g(env().lock);
  auto it = env().variables.find(name);
  if (it != env().variables.end())
    it->second = std::u16string(value);
  else
    env().variables.emplace(std::u16string(name), std::u16string(value));
}

bool remove(std::u16string_view name) {
  std::lock_guard<std::mutex> g(env().lock);
  auto it = env().variables.find(name);
  if (it == env().variables.end()) return false;
  env().variables.erase(it);
  return true;
}

std::optional<std::u16string> get(std::u16string_view name) {
  std::lock_guard<std::mutex> g(env().lock);
  auto it = env().variables.find(name);
  if (it == env().variables.end()) return std::nullopt;
  return it->second;
}

std::u16string expand(std::u16string_view text) {
  std::lock_guard<std::mutex> g(env().lock);
  return expandNoLock(text);
}

uint32_t expandCalls() {
  std::lock_guard<std::mutex> g(env().lock);
  return env().calls;
}

std::vector<std::u16string> expandedTexts() {
  std::lock_guard<std::mutex> g(env().lock);
  return env().texts;
}

void failExpand(uint32_t nth, DWORD error) {
  std::lock_guard<std::mutex> g(env().lock);
  env().failAt = nth;
  env().failError = error;
}

}  // namespace winsim::environment

extern "C" {

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  auto& e = winsim::detail::env();
  std::u16string expanded;
  {
    std::lock_guard<std::mutex> g(e.lock);
    ++e.calls;
    if (e.texts.size() < winsim::detail::kRecordLimit) e.texts.emplace_back(winsim::detail::viewOf(source));
    if (winsim::detail::countDown(e.failAt)) {
      SetLastError(e.failError);
      return 0;
    }
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    expanded = winsim::detail::expandNoLock(source);
  }
  // The size counts the terminator; a short buffer gets nothing and the size it needs.
  DWORD needed = static_cast<DWORD>(expanded.size() + 1);
  if (destination && size >= needed) std::memcpy(destination, expanded.c_str(), needed * sizeof(char16_t));
  return needed;
}

}  // extern "C"
