/*
 * Decides whether an image path belongs to a web browser. Construction expands the fixed program
 * paths and the registered Firefox path into a list that does not change afterwards and is
 * therefore read without a lock. IsBrowser first asks getDefaultBrowser, which reads the HTTP
 * command from the registry each time and caches only the outcome of splitting it, and then walks
 * the list. The cached command and program are shared between threads under m_lock.
 */
#include "utils/windows/helpers/browser_detector.h"

#include "solvik/common/helpers/case_fold.h"
#include "solvik/common/helpers/scope_guard.h"
#include "solvik/common/helpers/text_match.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/object.h"
#include "solvik/common/oru/service_locator.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/windows/helpers/command_line_resolver.h"
#include "utils/windows/helpers/registry_values.h"
#include "utils/windows/helpers/string_text_out.h"

namespace solvik::vesk {
namespace {

// Several entries can expand to the same path, as %ProgramFiles% and %ProgramW6432% do in a 64-bit
// process; duplicates stay in the list and cost only a comparison.
const char16_t* const kFixedBrowserPaths[] = {
    u"%ProgramFiles%\\Internet Explorer\\IEXPLORE.EXE",
    u"%ProgramFiles(x86)%\\Internet Explorer\\IEXPLORE.EXE",
    u"%ProgramW6432%\\Internet Explorer\\IEXPLORE.EXE",
    u"%windir%\\explorer.exe",
    u"%windir%\\system32\\explorer.exe",
    u"%windir%\\SysWOW64\\explorer.exe",
};

const char16_t kFirefoxAppPath[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe";

// The source given in the constructor's exception: the helpers of utils/windows.
constexpr const char* kHelpersSource = "Vesk/source/utils/windows/helpers";
constexpr int32_t kEnvironmentLine = 53;

constexpr uint32_t kVerbChars = 1024;
constexpr uint32_t kCommandKeyChars = 1024;
// A command that does not fit these 1040 bytes makes the query fail, and getDefaultBrowser then
// returns false.
constexpr uint32_t kCommandChars = 520;

// The default value of an open key through RegQueryValueW into `buffer` of `chars`
// characters (one more unit is kept for a terminator the value may lack).
bool readDefaultValue(HKEY key, char16_t* buffer, uint32_t chars) {
  // The size goes in as bytes and comes back as the length of the value. The buffer itself must
  // have chars + 1 units.
  LONG bytes = static_cast<LONG>(chars * sizeof(char16_t));
  buffer[0] = 0;
  if (RegQueryValueW(key, nullptr, buffer, &bytes) != LONG(ERROR_SUCCESS)) return false;
  // For "open" stored with its terminator, 10 bytes give 5 units and a second zero goes to index
  // 5; stored without it, 8 bytes put the zero at index 4.
  uint32_t units = bytes > 0 ? static_cast<uint32_t>(bytes) / 2 : 0;
  buffer[units < chars ? units : chars] = 0;
  return true;
}

// "HTTP\shell\<verb>\command", cut to the buffer as a bounded format would cut it.
void formatCommandKey(const char16_t* verb, char16_t (&out)[kCommandKeyChars]) {
  uint32_t n = 0;
  auto put = [&](const char16_t* text) {
    // The bound keeps one unit for the final zero, so at most 1023 are written. The prefix takes
    // 11, so a verb of 1012 units or more leaves no room for "\command".
    for (; *text && n + 1 < kCommandKeyChars; ++text) out[n++] = *text;
  };
  put(u"HTTP\\shell\\");
  put(verb);
  put(u"\\command");
  out[n] = 0;
}

// Holds the cache's critical section for a scope, also when an exception passes.
template <class L>
class Held {
 public:
  explicit Held(L& lock) : m_lock(lock) { m_lock.enter(); }
  ~Held() { m_lock.leave(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  L& m_lock;
};

}  // namespace

BrowserDetector::BrowserDetector() {
  oru::IServiceLocator* locator = ts_oru::GetSL();
  oru::ObjectPtr<product::IEnvironmentExpander> expander;
  oru::result_t rc =
      locator ? locator->GetInterface(product::IEnvironmentExpander::iid, 0, expander.outVoid()) : oru::eNotInitialized;
  if (oru::failed(rc) || !expander) {
    expander.detach();  // a refusal hands out nothing to release
    throw oru::ResultCodeException(u"Cannot get environment.", kHelpersSource, kEnvironmentLine,
                                   oru::failed(rc) ? rc : oru::eUnexpected);
  }
  // From here on, a path that does not expand or is not registered is merely left out of the list.
  FillExpandedPaths(expander.get(), kFixedBrowserPaths,
                    static_cast<uint32_t>(sizeof(kFixedBrowserPaths) / sizeof(kFixedBrowserPaths[0])), m_paths);
  addFirefoxPath(expander.get());
}

BrowserDetector::~BrowserDetector() = default;

void BrowserDetector::addFirefoxPath(product::IEnvironmentExpander* expander) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFirefoxAppPath, 0, KEY_READ, &key) != LONG(ERROR_SUCCESS)) return;
  auto closeKey = makeScopeGuard(&RegCloseKey, key);
  DWORD type = REG_NONE;
  oru::wstring_t value;
  if (!RegQueryStringValue(key, nullptr, &type, value)) return;
  // Other value types are not text. A REG_SZ value is expanded just like REG_EXPAND_SZ.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return;
  oru::wstring_t expanded;
  if (!expandPath(expander, value.c_str(), expanded)) return;
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tFillExpandedPaths, path: %S.", expanded.c_str());
  addPath(expanded);
}

void BrowserDetector::FillExpandedPaths(product::IEnvironmentExpander* expander, const char16_t* const* paths,
                                        uint32_t count, std::vector<oru::wstring_t>& list) {
  for (uint32_t i = 0; i < count; ++i) {
    oru::wstring_t expanded;
    if (!expandPath(expander, paths[i], expanded)) continue;
    tessel::Trace(tessel::GetRoot(), 400, "vesk\tFillExpandedPaths, path: %S.", expanded.c_str());
    list.push_back(expanded);
  }
}

bool BrowserDetector::expandPath(product::IEnvironmentExpander* expander, const char16_t* path, oru::wstring_t& out) {
  WideStringTextOut target(out);
  oru::result_t rc = expander->ExpandEnvironmentVars(path, &target);
  if (oru::failed(rc)) {
    tessel::Trace(tessel::GetRoot(), 350, "vesk\tCan not expand vars: %S, error: %d", path, static_cast<int32_t>(rc));
    return false;
  }
  // The whole result is normalised in place, so "C:/Apps/X.exe" becomes "c:\apps\x.exe".
  toLowerPath(out.begin(), out.end());
  return true;
}

void BrowserDetector::addPath(const oru::wstring_t& path) { m_paths.push_back(path); }

bool BrowserDetector::isSamePath(const oru::wstring_t& candidate, const oru::wstring_t& imagePath) {
  // Lower-casing replaces unit by unit and keeps the length, so different sizes settle the answer
  // before a copy is made.
  if (candidate.size() != imagePath.size()) return false;
  oru::wstring_t lowered(candidate);
  toLowerPath(lowered.begin(), lowered.end());
  return lowered.view() == imagePath.view();
}

bool BrowserDetector::getDefaultBrowser(oru::wstring_t& out) {
  // Emptied before anything can fail, so a false return leaves no earlier path in out.
  out.clear();

  // The verb of the HTTP shell; "open" when it is not registered.
  char16_t verb[kVerbChars + 1] = {};
  {
    HKEY shell = nullptr;
    if (RegOpenKeyW(HKEY_CLASSES_ROOT, u"HTTP\\shell", &shell) == LONG(ERROR_SUCCESS)) {
      auto closeShell = makeScopeGuard(&RegCloseKey, shell);
      // An unreadable verb is treated like an empty or missing one, and "open" is used below.
      if (!readDefaultValue(shell, verb, kVerbChars)) verb[0] = 0;
    }
  }
  const char16_t* usedVerb = verb[0] ? verb : u"open";

  char16_t keyName[kCommandKeyChars];
  formatCommandKey(usedVerb, keyName);
  HKEY commandKey = nullptr;
  if (RegOpenKeyW(HKEY_CLASSES_ROOT, keyName, &commandKey) != LONG(ERROR_SUCCESS)) return false;
  auto closeCommand = makeScopeGuard(&RegCloseKey, commandKey);

  char16_t command[kCommandChars + 1];
  if (!readDefaultValue(commandKey, command, kCommandChars)) return false;
  const std::u16string_view read(command);

  {
    Held<Lock> held(m_lock);
    // The first test keeps a cache that was never filled from matching an empty command.
    if (!m_cachedCommand.empty() && equalIgnoringCase(m_cachedCommand, read)) {
      // Copied while the lock is held, since another thread may swap in a new pair as soon as it
      // is left.
      out = m_cachedPath;
      return !out.empty();
    }
  }

  // The split cuts into its line: it works on a copy, outside the lock.
  char16_t line[kCommandChars + 1];
  // The extra unit is the terminator. At most 520 + 1 units are copied, which is exactly the size
  // of line.
  std::char_traits<char16_t>::copy(line, command, read.size() + 1);
  char16_t* arguments[CommandLineResolver::kMaxArguments] = {};
  // When no program comes out, the cache keeps its old pair, out stays empty, and the next call
  // with this command splits it again.
  if (CommandLineResolver::resolveExecutable(line, arguments) >= 1 && arguments[0] != nullptr) {
    out.assign(arguments[0]);
    // Both copies are made before the lock, so the pair changes as one or not at all;
    // the old pair is freed after the lock is left.
    std::u16string cachedCommand(read);
    oru::wstring_t cachedPath(out);
    // Declared after both copies, so it is destroyed before them. Two threads that missed together
    // may both store; the later pair stays, and it is complete.
    Held<Lock> held(m_lock);
    m_cachedCommand.swap(cachedCommand);
    m_cachedPath.swap(cachedPath);
  }
  return !out.empty();
}

void BrowserDetector::cachedPair(std::u16string& command, oru::wstring_t& path) {
  Held<Lock> held(m_lock);
  command = m_cachedCommand;
  path = m_cachedPath;
}

bool IsBrowser(const oru::wstring_t& imagePath, BrowserDetector& detector) {
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tIsBrowser: %S", imagePath.c_str());
  // Ends before the registry is read.
  if (imagePath.empty()) return false;

  oru::wstring_t defaultBrowser;
  // The default browser's path comes unnormalised from the command line; isSamePath lowers it as
  // the candidate. If none can be read, the list below still decides.
  if (detector.getDefaultBrowser(defaultBrowser) && BrowserDetector::isSamePath(defaultBrowser, imagePath)) {
    tessel::Trace(tessel::GetRoot(), 400, "vesk\tIsBrowser: this is defbrowser");
    return true;
  }
  for (const oru::wstring_t& path : detector.paths()) {
    if (BrowserDetector::isSamePath(path, imagePath)) return true;
  }
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tIsBrowser: return false");
  return false;
}

}  // namespace solvik::vesk
