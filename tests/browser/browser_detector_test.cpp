// The default-browser detector over the simulated registry and environment: the fixed
// browser list, the HTTP open command with its cache, and IsBrowser's answers.
#include "utils/windows/helpers/browser_detector.h"

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "locks/events.h"
#include "platform/product/control_files.h"
#include "platform/windows/environment_control.h"
#include "platform/windows/registry_control.h"
#include "platform/windows/wtext.h"
#include "solvik/common/oru/exceptions.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;
using vesktest::VeskTest;
namespace registry = winsim::registry;
using winsim::detail::narrow;

constexpr char16_t kFirefoxKey[] = u"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe";
constexpr char16_t kOpenCommand[] = u"HKCR\\HTTP\\shell\\open\\command";
// A quoted path with spaces, followed by arguments. The detector has to reduce it to kFirefoxExe,
// without quotes or arguments and with its case kept.
constexpr char16_t kFirefoxCommand[] = u"\"C:\\Program Files\\Mozilla Firefox\\firefox.exe\" -osint -url \"%1\"";
constexpr char16_t kFirefoxExe[] = u"C:\\Program Files\\Mozilla Firefox\\firefox.exe";

std::u16string text(const oru::wstring_t& s) { return std::u16string(s.view()); }

std::vector<std::u16string> texts(const std::vector<oru::wstring_t>& list) {
  std::vector<std::u16string> out;
  for (auto& s : list) out.push_back(text(s));
  return out;
}

// Sets the environment variables the path list depends on and offers the two leak checks, open
// registry keys and references to the expander. Tests call these checks themselves; tear-down does
// not.
class Browser : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    winsim::environment::set(u"ProgramFiles(x86)", u"C:\\Program Files (x86)");
    winsim::environment::set(u"ProgramW6432", u"C:\\Program Files");
  }
  // Every key the system opened is closed again.
  static void expectNoOpenKeys() { EXPECT_TRUE(registry::openKeys().empty()) << "registry keys left open"; }
  static uint32_t expanderReferences() { return productsim::environmentExpander().references(); }
};

TEST_F(Browser, ConstructionExpandsTheFixedPathsThenFirefoxInOrder) {
  // Stored with a variable and in mixed case, so the last expected entry shows both expansion and
  // lower-casing.
  registry::setString(kFirefoxKey, u"", u"%ProgramFiles%\\Mozilla Firefox\\FIREFOX.EXE", REG_EXPAND_SZ);
  BrowserDetector detector;
  EXPECT_EQ(texts(detector.paths()), (std::vector<std::u16string>{
                                         u"c:\\program files\\internet explorer\\iexplore.exe",
                                         u"c:\\program files (x86)\\internet explorer\\iexplore.exe",
                                         u"c:\\program files\\internet explorer\\iexplore.exe",
                                         u"c:\\windows\\explorer.exe",
                                         u"c:\\windows\\system32\\explorer.exe",
                                         u"c:\\windows\\syswow64\\explorer.exe",
                                         u"c:\\program files\\mozilla firefox\\firefox.exe",
                                     }));
  auto lines = traceTexts(400);
  // One line for each path added: six fixed ones and Firefox. The Internet Explorer path that
  // appears twice is logged twice too, since duplicates are kept.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "vesk\tFillExpandedPaths, path: c:\\program files\\internet explorer\\iexplore.exe.");
  EXPECT_EQ(lines[6], "vesk\tFillExpandedPaths, path: c:\\program files\\mozilla firefox\\firefox.exe.");
  // The App Paths key is opened for reading and closed; the expander is given back.
  auto opens = registry::keyOpens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].function, "RegOpenKeyExW");
  EXPECT_EQ(opens[0].access, 0x20019u);
  expectNoOpenKeys();
  EXPECT_EQ(expanderReferences(), 0u);
}

TEST_F(Browser, APathThatDoesNotExpandIsLeftOutAndTheOthersKeepTheirOrder) {
  // The failure is tied to this one text, so the other paths still expand. With no Firefox key
  // set, five of the six fixed paths remain.
  productsim::environmentExpander().failFor(u"%windir%\\system32\\explorer.exe", 0x8000004C);
  BrowserDetector detector;
  auto list = texts(detector.paths());
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[3], u"c:\\windows\\explorer.exe");
  EXPECT_EQ(list[4], u"c:\\windows\\syswow64\\explorer.exe");
  // The line prints the code as a signed 32-bit number: 0x8000004C is -2147483572.
  EXPECT_EQ(
      traceTexts(350),
      (std::vector<std::string>{"vesk\tCan not expand vars: %windir%\\system32\\explorer.exe, error: -2147483572"}));
}

// Six paths are fixed, so a seventh at index 6 means the registry value was accepted. Its type
// decides: the two single-string types are taken, while a number or a string list is passed over
// without an error.
TEST_F(Browser, FirefoxIsAddedOnlyForATextValue) {
  struct Case {
    const char* name;
    bool setValue;
    DWORD type;
    bool added;
  } cases[] = {
      {"no key", false, REG_SZ, false},
      {"REG_SZ", true, REG_SZ, true},
      {"REG_EXPAND_SZ", true, REG_EXPAND_SZ, true},
      {"REG_DWORD", true, REG_DWORD, false},
      {"REG_MULTI_SZ", true, REG_MULTI_SZ, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case stored; otherwise the case without a key would still find a
    // value.
    registry::deleteKey(kFirefoxKey);
    if (c.setValue) {
      if (c.type == REG_DWORD)
        registry::setDword(kFirefoxKey, u"", 7);
      else if (c.type == REG_MULTI_SZ)
        registry::setMultiString(kFirefoxKey, u"", {u"C:\\ff.exe"});
      else
        registry::setString(kFirefoxKey, u"", u"C:\\FF\\firefox.exe", c.type);
    }
    BrowserDetector detector;
    ASSERT_EQ(detector.paths().size(), c.added ? 7u : 6u);
    if (c.added) {
      EXPECT_EQ(text(detector.paths()[6]), u"c:\\ff\\firefox.exe");
    }
    expectNoOpenKeys();
  }
}

TEST_F(Browser, AMissingEnvironmentExpanderThrowsWithTheLocatorsCode) {
  // Makes the locator refuse the expander, which the constructor needs before it can fill the
  // list.
  orusim::locator().failService(product::IEnvironmentExpander::iid, 0x8000004C);
  try {
    BrowserDetector detector;
    FAIL() << "no exception";
  } catch (const oru::ResultCodeException& e) {
    // The exception carries the locator's own code unchanged. Its file and line are compared as
    // literal values, so a change to what the throw reports has to be made here as well.
    EXPECT_EQ(e.code(), 0x8000004Cu);
    EXPECT_EQ(narrow(e.message().view()), "Cannot get environment.");
    EXPECT_STREQ(e.file(), "Vesk/source/utils/windows/helpers");
    EXPECT_EQ(e.line(), 53);
  }
  // No key was opened, so the expander is obtained before the registry is touched and a failure
  // leaves nothing to close.
  EXPECT_TRUE(registry::keyOpens().empty());
  EXPECT_EQ(expanderReferences(), 0u);
}

// Adds a detector and a registered HTTP open command. Tests change the registry and then ask
// through defaultBrowser, which checks on each call that the answer agrees with the text and that
// the keys are closed.
class DefaultBrowser : public Browser {
 protected:
  void SetUp() override {
    Browser::SetUp();
    // The detector can be built before the command is registered, because the command is read when
    // the default browser is asked for and not during construction.
    m_detector = std::make_unique<BrowserDetector>();
    registry::setString(kOpenCommand, u"", kFirefoxCommand);
  }
  void TearDown() override {
    // Released before the base class tears down, so the detector's destructor still runs with the
    // simulated system in place.
    m_detector.reset();
    Browser::TearDown();
  }
  std::u16string defaultBrowser(bool* found = nullptr) {
    // Starts with old text so that a failed call must clear it; otherwise the comparison of answer
    // and emptiness below fails.
    oru::wstring_t out(u"stale");
    bool answer = m_detector->getDefaultBrowser(out);
    if (found) *found = answer;
    EXPECT_EQ(answer, !out.empty());
    expectNoOpenKeys();
    return text(out);
  }
  // The keys the last calls opened under HKCR, as given.
  static std::vector<std::u16string> subKeysOpened() {
    std::vector<std::u16string> out;
    // Leaves out keys under other roots, such as the App Paths key the constructor opens under
    // HKLM.
    for (auto& open : registry::keyOpens())
      if (open.parent == HKEY_CLASSES_ROOT) out.push_back(open.subKey);
    return out;
  }
  std::unique_ptr<BrowserDetector> m_detector;
};

TEST_F(DefaultBrowser, WithoutAnHttpShellVerbTheOpenCommandIsUsed) {
  EXPECT_EQ(defaultBrowser(), kFirefoxExe);
  // The shell key is opened first to read the verb, then the command key. With no verb to read,
  // open is used.
  EXPECT_EQ(subKeysOpened(), (std::vector<std::u16string>{u"HTTP\\shell", u"HTTP\\shell\\open\\command"}));
}

TEST_F(DefaultBrowser, TheRegisteredVerbPicksTheCommandKey) {
  struct Case {
    const char16_t* verb;  // null: the shell key exists without a default value
    const char16_t* key;
  } cases[] = {
      {u"opennew", u"HTTP\\shell\\opennew\\command"},
      {u"", u"HTTP\\shell\\open\\command"},
      {nullptr, u"HTTP\\shell\\open\\command"},
  };
  // A second program under another verb, so the path returned shows which command key was read.
  registry::setString(u"HKCR\\HTTP\\shell\\opennew\\command", u"", u"C:\\Other\\browser.exe %1");
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.key));
    // Each case first clears the verb and makes sure the shell key exists, so the null case has
    // the key but no value.
    registry::deleteValue(u"HKCR\\HTTP\\shell", u"");
    registry::createKey(u"HKCR\\HTTP\\shell");
    if (c.verb) registry::setString(u"HKCR\\HTTP\\shell", u"", c.verb);
    // The list of opens grows over the whole test, so each case counts from here: one open for the
    // shell key, one for the command key.
    auto before = registry::keyOpens().size();
    std::u16string expected =
        std::u16string(c.key) == u"HTTP\\shell\\open\\command" ? kFirefoxExe : u"C:\\Other\\browser.exe";
    EXPECT_EQ(defaultBrowser(), expected);
    auto opens = registry::keyOpens();
    ASSERT_EQ(opens.size(), before + 2);
    EXPECT_EQ(opens.back().subKey, c.key);
  }
}

TEST_F(DefaultBrowser, AVerbTooLongForTheKeyNameIsCut) {
  std::u16string verb(1020, u'v');
  registry::setString(u"HKCR\\HTTP\\shell", u"", verb);
  bool found = true;
  defaultBrowser(&found);
  EXPECT_FALSE(found);
  std::u16string expected = u"HTTP\\shell\\" + verb;
  // Cut to 1023 units, the name keeps 1012 of the verb's letters and loses \command altogether. No
  // such key exists, so the lookup answers false.
  expected.resize(1023);
  EXPECT_EQ(registry::keyOpens().back().subKey, expected);
}

TEST_F(DefaultBrowser, TheSameCommandInAnyCaseTakesTheCachedPath) {
  EXPECT_EQ(defaultBrowser(), kFirefoxExe);
  // Resolved again, this command would give the path in upper case.
  registry::setString(kOpenCommand, u"", u"\"C:\\PROGRAM FILES\\MOZILLA FIREFOX\\FIREFOX.EXE\" -OSINT -URL \"%1\"");
  // The original case of the path shows that the cached result was returned and the new text was
  // not resolved.
  EXPECT_EQ(defaultBrowser(), kFirefoxExe);
  // A different command is resolved and replaces the cache.
  registry::setString(kOpenCommand, u"", u"\"C:\\PROGRAM FILES\\MOZILLA FIREFOX\\FIREFOX.EXE\" -new \"%1\"");
  // The program is the same apart from case, but the arguments differ, and the cache compares the
  // whole command. It is resolved anew, so the path now appears in upper case.
  EXPECT_EQ(defaultBrowser(), u"C:\\PROGRAM FILES\\MOZILLA FIREFOX\\FIREFOX.EXE");
}

TEST_F(DefaultBrowser, TheRegistryIsReadOnEveryCall) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(defaultBrowser(), kFirefoxExe);
  // Counts reads of the command value alone; reads of the verb under the shell key are recorded
  // too and must not be mixed in.
  uint32_t commandReads = 0;
  for (auto& q : registry::valueQueries())
    if (q.function == "RegQueryValueW" && narrow(q.path).ends_with("\\HTTP\\shell\\open\\command")) ++commandReads;
  // Three calls, three reads, although the command stayed the same: the cache saves resolving the
  // command, not reading it.
  EXPECT_EQ(commandReads, 3u);
  // A changed registry is seen at once, cache or not.
  registry::deleteKey(kOpenCommand);
  // Starts as true, so the false below can only come from the call.
  bool found = true;
  EXPECT_EQ(defaultBrowser(&found), u"");
  EXPECT_FALSE(found);
}

// A lookup opens the shell key and then the command key, and reads the verb and then the command.
// Failing the second open or the second query therefore hits the command and leaves the verb
// alone.
TEST_F(DefaultBrowser, RegistryFailuresAnswerFalseAndCloseWhatWasOpened) {
  struct Case {
    const char* name;
    void (*arrange)();
  } cases[] = {
      {"no command key", [] { registry::deleteKey(kOpenCommand); }},
      {"command key refused", [] { registry::failOpen(2, 5); }},
      {"command value unreadable", [] { registry::failQuery(2, 5); }},
      {"command value too long",
       [] { registry::setString(kOpenCommand, u"", u"C:\\" + std::u16string(600, u'x') + u".exe"); }},
      {"empty command", [] { registry::setString(kOpenCommand, u"", u""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back the working command that an earlier case may have deleted or replaced.
    registry::setString(kOpenCommand, u"", kFirefoxCommand);
    // A fresh detector each time: nothing cached.
    m_detector = std::make_unique<BrowserDetector>();
    // Runs after the detector is built, because the constructor opens a registry key too and could
    // use up one of the counted opens.
    c.arrange();
    bool found = true;
    EXPECT_EQ(defaultBrowser(&found), u"");
    EXPECT_FALSE(found);
  }
}

TEST_F(DefaultBrowser, AFailedVerbReadFallsBackToOpen) {
  registry::setString(u"HKCR\\HTTP\\shell", u"", u"opennew");
  // The first query reads the verb. The verb opennew has no command key here, so finding Firefox
  // proves that the failed read led to open.
  registry::failQuery(1, 5);
  EXPECT_EQ(defaultBrowser(), kFirefoxExe);
  EXPECT_EQ(subKeysOpened().back(), u"HTTP\\shell\\open\\command");
}

class IsBrowserTest : public DefaultBrowser {};

// The closing line tells how the answer came about: a match with the default browser and a refusal
// each log one, while a match in the fixed list logs none. An empty image is refused with no
// closing line.
TEST_F(IsBrowserTest, Answers) {
  const char* defaultLine = "vesk\tIsBrowser: this is defbrowser";
  const char* falseLine = "vesk\tIsBrowser: return false";
  struct Case {
    const char16_t* image;
    bool browser;
    const char* closing;  // the line after "IsBrowser: <image>", if any
  } cases[] = {
      {u"c:\\program files\\mozilla firefox\\firefox.exe", true, defaultLine},
      // Only the candidate side is lower-cased: an upper-case image never matches.
      {u"C:\\Program Files\\Mozilla Firefox\\firefox.exe", false, falseLine},
      {u"c:\\windows\\explorer.exe", true, nullptr},
      {u"C:\\WINDOWS\\EXPLORER.EXE", false, falseLine},
      {u"c:/windows/explorer.exe", false, falseLine},
      {u"c:\\windows\\notepad.exe", false, falseLine},
      {u"", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.image));
    // The same detector serves all cases, so the trace is cleared to compare each case's lines
    // exactly.
    tesselsim::clearTrace();
    EXPECT_EQ(IsBrowser(oru::wstring_t(c.image), *m_detector), c.browser);
    std::vector<std::string> lines{"vesk\tIsBrowser: " + narrow(c.image)};
    if (c.closing) lines.push_back(c.closing);
    EXPECT_EQ(traceTexts(400), lines);
    expectNoOpenKeys();
  }
}

TEST_F(IsBrowserTest, WithoutADefaultBrowserTheListStillAnswers) {
  // Takes the shell and command keys with it, so no default browser can be found and only the
  // fixed list can match.
  registry::deleteKey(u"HKCR\\HTTP");
  EXPECT_TRUE(IsBrowser(oru::wstring_t(u"c:\\program files (x86)\\internet explorer\\iexplore.exe"), *m_detector));
  // Firefox was known only as the default browser here: this fixture sets no App Paths key, so the
  // list does not contain it.
  EXPECT_FALSE(IsBrowser(oru::wstring_t(u"c:\\program files\\mozilla firefox\\firefox.exe"), *m_detector));
  expectNoOpenKeys();
}

TEST_F(IsBrowserTest, IsSamePathLowerCasesOnlyTheCandidate) {
  // The candidate, the first argument, also has its forward slashes turned into backslashes. The
  // second argument is compared as given.
  EXPECT_TRUE(BrowserDetector::isSamePath(oru::wstring_t(u"C:/A/B.EXE"), oru::wstring_t(u"c:\\a\\b.exe")));
  EXPECT_FALSE(BrowserDetector::isSamePath(oru::wstring_t(u"c:\\a\\b.exe"), oru::wstring_t(u"C:\\A\\B.EXE")));
  EXPECT_FALSE(BrowserDetector::isSamePath(oru::wstring_t(u"c:\\a\\b.exe"), oru::wstring_t(u"c:\\a\\b.ex")));
  // Lower-casing reaches beyond ASCII: U+00C4 in the candidate matches U+00E4.
  EXPECT_TRUE(BrowserDetector::isSamePath(oru::wstring_t(u"\u00C4.EXE"), oru::wstring_t(u"\u00E4.exe")));
}

// Readers ask while a writer switches the registered command back and forth: every
// answer is one of the two programs, and the cache never pairs a command with the
// other command's program.
TEST_F(IsBrowserTest, StressWhileTheCommandChanges) {
  // One command is quoted and the other is not, so both ways of finding the end of the program are
  // in use while the threads run.
  const std::u16string commandA = u"\"C:\\A\\first.exe\" \"%1\"";
  const std::u16string commandB = u"C:\\B\\second.exe -url %1";
  const std::u16string pathA = u"C:\\A\\first.exe";
  const std::u16string pathB = u"C:\\B\\second.exe";
  // Registered before any thread starts, so the first asker already finds a command.
  registry::setString(kOpenCommand, u"", commandA);

  tesselsim::setTraceThreshold(300);
  // Every thread runs a fixed number of rounds from one start line; no check depends on
  // how the rounds interleave.
  constexpr int kAskers = 4, kAsks = 100, kPairReads = 400, kSwitches = 300;
  // Waits for the four askers, the pair reader and this thread, six in all. The count has to
  // change with the number of threads that call arrive.
  locktest::StartLine start(kAskers + 2);
  std::atomic<uint32_t> late{0};
  std::atomic<uint32_t> wrong{0};
  std::atomic<uint32_t> badPairs{0};
  std::vector<std::thread> readers;
  readers.emplace_back([&] {
    if (!start.arrive()) late.fetch_add(1);
    for (int i = 0; i < kPairReads; ++i) {
      std::u16string command;
      oru::wstring_t path;
      m_detector->cachedPair(command, path);
      // Both empty is allowed, since the reader may look before any asker has filled the cache.
      // After that the command and path must belong together.
      bool together = (command.empty() && path.empty()) || (command == commandA && text(path) == pathA) ||
                      (command == commandB && text(path) == pathB);
      if (!together) ++badPairs;
    }
  });
  for (int t = 0; t < kAskers; ++t) {
    readers.emplace_back([&, t] {
      // Written in lower case, because IsBrowser lower-cases the candidate and not the image.
      const oru::wstring_t image(t % 2 ? u"c:\\a\\first.exe" : u"c:\\b\\second.exe");
      if (!start.arrive()) late.fetch_add(1);
      for (int i = 0; i < kAsks; ++i) {
        oru::wstring_t out;
        m_detector->getDefaultBrowser(out);
        std::u16string got = text(out);
        // An empty answer counts as wrong too: replacing the command must not leave a moment in
        // which a reader finds none.
        if (got != pathA && got != pathB) ++wrong;
        // The result is not checked, since it depends on which command is registered at that
        // instant. The call adds more concurrent use of the cache.
        IsBrowser(image, *m_detector);
      }
    });
  }
  if (!start.arrive()) late.fetch_add(1);
  // Begins with commandB and, as the last index is 299, ends with commandA.
  for (int i = 0; i < kSwitches; ++i) registry::setString(kOpenCommand, u"", i % 2 ? commandA : commandB);
  // The counters are read after all threads have ended, so no late update can be missed.
  for (auto& r : readers) r.join();
  EXPECT_EQ(late.load(), 0u);
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_EQ(badPairs.load(), 0u);

  // The pair left in the cache was read together: asking with either command now gives
  // that command's program, whichever of the two is cached.
  for (const auto& [command, path] :
       {std::pair{commandA, pathA}, std::pair{commandB, pathB}, std::pair{commandA, pathA}}) {
    // Going A, B, A makes at least one step find the other command cached, so both replacing and
    // reusing the pair are exercised whichever was left.
    registry::setString(kOpenCommand, u"", command);
    EXPECT_EQ(defaultBrowser(), path);
  }
  tesselsim::clearTrace();
}

}  // namespace
