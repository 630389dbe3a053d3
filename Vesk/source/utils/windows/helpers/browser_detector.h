// Whether an image is a web browser: the program of the open command registered for
// "HTTP" under HKEY_CLASSES_ROOT, or one of the fixed browser and shell programs whose
// paths are expanded once when the detector is made. The core holds one detector and
// asks it from several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solvik/common/oru/string.h"
#include "vesk_platform/product.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {

class BrowserDetector {
 public:
  // Fetches the environment expander from the framework root's service locator; a
  // refusal throws oru::ResultCodeException ("Cannot get environment.") with the
  // locator's code. Then expands the fixed paths and the registered Firefox path.
  BrowserDetector();
  ~BrowserDetector();
  BrowserDetector(const BrowserDetector&) = delete;
  BrowserDetector& operator=(const BrowserDetector&) = delete;

  // The default browser's program into `out` (emptied first); true when it is not empty.
  // The registry is read on every call; the command-line split is skipped when the
  // command equals the cached one without regard to case.
  bool getDefaultBrowser(oru::wstring_t& out);

  // A lower-cased copy of `candidate` against `imagePath` as it is: callers pass the
  // image path in lower case with backslashes.
  static bool isSamePath(const oru::wstring_t& candidate, const oru::wstring_t& imagePath);

  // %name% references expanded by the expander, then lower-cased with backslashes;
  // false (and a level-350 line) when the expander fails.
  static bool expandPath(product::IEnvironmentExpander* expander, const char16_t* path, oru::wstring_t& out);

  // Each path of the table that expands is traced and appended to `list`, in order.
  static void FillExpandedPaths(product::IEnvironmentExpander* expander, const char16_t* const* paths, uint32_t count,
                                std::vector<oru::wstring_t>& list);

  // The expanded browser paths, fixed after construction.
  const std::vector<oru::wstring_t>& paths() const { return m_paths; }

  // Copies of the cached command and program, taken together (diagnostics).
  void cachedPair(std::u16string& command, oru::wstring_t& path);

 private:
  // The critical section of the cache, deleted also when the constructor throws.
  class Lock {
   public:
    Lock() { InitializeCriticalSection(&m_cs); }
    ~Lock() { DeleteCriticalSection(&m_cs); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void enter() { EnterCriticalSection(&m_cs); }
    void leave() { LeaveCriticalSection(&m_cs); }

   private:
    CRITICAL_SECTION m_cs;
  };

  void addPath(const oru::wstring_t& path);
  void addFirefoxPath(product::IEnvironmentExpander* expander);

  std::vector<oru::wstring_t> m_paths;
  // The command as read from the registry and the program split from it, always
  // written together under m_lock.
  std::u16string m_cachedCommand;
  oru::wstring_t m_cachedPath;
  Lock m_lock;
};

// True when `imagePath` (lower case, backslashes) is the default browser or one of the
// detector's browser paths.
bool IsBrowser(const oru::wstring_t& imagePath, BrowserDetector& detector);

}  // namespace solvik::vesk
