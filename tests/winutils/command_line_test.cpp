// Command lines to arguments and the executable they start, over a small fake file
// system: %ComSpec% is C:\Windows\system32\cmd.exe, PATH C:\Windows\system32;C:\Windows.
#include <memory>
#include <optional>

#include "platform/windows/environment_control.h"
#include "platform/windows/file_ops_control.h"
#include "platform/windows/files_control.h"
#include "platform/windows/process_control.h"
#include "platform/windows/wtext.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/command_line_resolver.h"
#include "utils/windows/helpers/wide_string_helpers.h"

namespace {

using namespace solvik::vesk;
using vesktest::VeskTest;
namespace files = winsim::files;
namespace fileops = winsim::fileops;
using winsim::detail::narrow;

class CommandLine : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    addFiles();
  }
  static void addFiles() {
    files::addFile(u"C:\\Program Files\\App\\app.exe");
    files::addFile(u"C:\\Windows\\system32\\notepad.exe");
    files::addFile(u"C:\\Windows\\run.bat");
  }
};

// A line in a buffer of exactly its size, so ASan sees a read past its terminator.
struct Line {
  explicit Line(const std::u16string& text) : size(text.size() + 1), data(new char16_t[text.size() + 1]) {
    std::copy(text.c_str(), text.c_str() + size, data.get());
  }
  std::u16string all() const { return std::u16string(data.get(), size); }
  size_t size;
  std::unique_ptr<char16_t[]> data;
};

struct LineCase {
  const char16_t* line;
  std::vector<std::u16string> arguments;
  // Extensions of the SearchPathW size queries, in order ("-" for none), when they matter.
  std::optional<std::vector<std::string>> queries;
};

std::vector<std::string> sizeQueries() {
  std::vector<std::string> out;
  for (auto& call : fileops::searchCalls())
    if (call.bufferLength == 0)
      out.push_back(narrow(call.fileName) + (call.extension.empty() ? "|-" : "|" + narrow(call.extension)));
  return out;
}

std::vector<std::string> allExtensions(const std::string& name) {
  std::vector<std::string> out;
  for (const char* e : {".COM", ".EXE", ".BAT", ".CMD", ".VBS", ".VBE", ".JS", ".JSE", ".WSF", ".WSH"})
    out.push_back(name + "|" + e);
  out.push_back(name + "|-");
  return out;
}

TEST_F(CommandLine, TableOfLines) {
  std::vector<std::string> nothingHere = allExtensions("nothing");
  for (auto& q : allExtensions("nothing here")) nothingHere.push_back(q);
  for (auto& q : allExtensions("nothing")) nothingHere.push_back(q);

  std::u16string many = u"a0";
  std::vector<std::u16string> first30 = {u"a0"};
  for (int i = 1; i < 40; ++i) {
    std::u16string n = u"a" + std::u16string(1, char16_t(u'0' + i / 10)) + std::u16string(1, char16_t(u'0' + i % 10));
    many += u" " + n;
    if (i < 30) first30.push_back(n);
  }

  LineCase cases[] = {
      // An unquoted path with blanks is found by growing the first argument.
      {u"C:\\Program Files\\App\\app.exe -x",
       {u"C:\\Program Files\\App\\app.exe", u"-x"},
       [] {
         auto q = allExtensions("C:\\Program");
         q.push_back("C:\\Program Files\\App\\app.exe|-");
         return q;
       }()},
      {u"   C:\\Program Files\\App\\app.exe", {u"C:\\Program Files\\App\\app.exe"}, std::nullopt},
      {u"\"C:\\Program Files\\App\\app.exe\" \"a b\" c",
       {u"C:\\Program Files\\App\\app.exe", u"a b", u"c"},
       std::nullopt},
      // Found in the growing step: the interpreter's redirections do not separate.
      {u"cmd.exe /c dir>out.txt", {u"cmd.exe", u"/c", u"dir>out.txt"}, std::nullopt},
      // Quoted, it is the first argument of the tokeniser and turns them on.
      {u"\"cmd.exe\" /c dir>out.txt", {u"cmd.exe", u"/c", u"dir", u"out.txt"}, std::nullopt},
      {u"\"C:\\Windows\\system32\\cmd.exe\" /c a|b<c",
       {u"C:\\Windows\\system32\\cmd.exe", u"/c", u"a", u"b", u"c"},
       std::nullopt},
      // Only the tokeniser's first argument is looked at.
      {u"x \"cmd.exe\" a>b", {u"x", u"cmd.exe", u"a>b"}, std::nullopt},
      {u"%ComSpec% /c a>b",
       {u"%ComSpec%", u"/c", u"a>b"},
       // No dot in the text as written: the extension list is used on the expansion.
       std::vector<std::string>{"C:\\Windows\\system32\\cmd.exe|.COM"}},
      {u"\"a\\\"b\" c", {u"a\\\"b", u"c"}, std::nullopt},
      {u"notepad /p", {u"notepad", u"/p"}, std::vector<std::string>{"notepad|.COM", "notepad|.EXE"}},
      {u"run", {u"run"}, std::vector<std::string>{"run|.COM", "run|.EXE", "run|.BAT"}},
      // A dot after the last backslash: one try, no extension (again in the tokeniser).
      {u"C:\\x\\app.old", {u"C:\\x\\app.old"}, std::vector<std::string>{"C:\\x\\app.old|-", "C:\\x\\app.old|-"}},
      {u"nothing here", {u"nothing", u"here"}, nothingHere},
      // Empty quotes: skipped with the flag off; with it on the second quote opens nothing.
      {u"x \"\" y", {u"x", u"y"}, std::nullopt},
      {u"\"cmd.exe\" /c \"\" y", {u"cmd.exe", u"/c", u" y"}, std::nullopt},
      {u"\"cmd.exe\" /c \"\"", {u"cmd.exe", u"/c"}, std::nullopt},
      // Arguments that run to the end.
      {u"\"unterminated", {u"unterminated"}, std::nullopt},
      {u"x \"", {u"x"}, std::nullopt},
      {u"a,b\"c\"d", {u"a", u"b", u"c", u"d"}, std::nullopt},
      {u"", {}, std::vector<std::string>{}},
      {u" \t ", {}, std::vector<std::string>{}},
      {many.c_str(), first30, std::nullopt},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.line));
    for (bool withArray : {true, false}) {
      SCOPED_TRACE(withArray ? "with an argument array" : "without one");
      winsim::reset();
      addFiles();
      Line line(c.line);
      char16_t* arguments[CommandLineResolver::kMaxArguments] = {};
      uint32_t count = CommandLineResolver::resolveExecutable(line.data.get(), withArray ? arguments : nullptr);
      EXPECT_EQ(count, c.arguments.size());
      if (withArray) {
        for (uint32_t i = 0; i < count && i < c.arguments.size(); ++i)
          EXPECT_EQ(std::u16string(arguments[i]), c.arguments[i]);
      } else {
        EXPECT_EQ(line.all(), Line(c.line).all()) << "the line came back changed";
      }
      if (c.queries) {
        EXPECT_EQ(sizeQueries(), *c.queries);
      }
    }
  }
}

TEST_F(CommandLine, AfterThirtyArgumentsNothingMoreIsCut) {
  std::u16string text;
  for (int i = 0; i < 35; ++i) text += u"z ";
  Line line(text);
  char16_t* arguments[CommandLineResolver::kMaxArguments] = {};
  EXPECT_EQ(CommandLineResolver::resolveExecutable(line.data.get(), arguments), 30u);
  // The thirtieth argument is cut; what follows it is as it was.
  std::u16string after(line.data.get() + 60, line.size - 1 - 60);
  EXPECT_EQ(after, text.substr(60));
  EXPECT_EQ(line.data[59], 0);
}

TEST_F(CommandLine, NullLineGivesNothing) {
  char16_t* arguments[CommandLineResolver::kMaxArguments] = {};
  EXPECT_EQ(CommandLineResolver::resolveExecutable(nullptr, arguments), 0u);
  EXPECT_EQ(CommandLineResolver::resolveExecutable(nullptr, nullptr), 0u);
  EXPECT_TRUE(fileops::searchCalls().empty());
}

TEST_F(CommandLine, SearchExecutableGivesTheFullPath) {
  struct Case {
    const char16_t* command;
    const char16_t* found;  // null: nothing
  } cases[] = {
      {u"notepad", u"C:\\Windows\\system32\\notepad.EXE"},  // built as the search found it
      {u"NOTEPAD.EXE", u"C:\\Windows\\system32\\NOTEPAD.EXE"},
      {u"%SystemRoot%\\run", u"C:\\Windows\\run.BAT"},
      {u"%NoSuchVariable%\\run", nullptr},
      {u"C:\\Program Files\\App\\app.exe", u"C:\\Program Files\\App\\app.exe"},
      {u"C:\\Program Files\\App\\app", u"C:\\Program Files\\App\\app.EXE"},
      {u"missing", nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command ? narrow(c.command) : "null");
    WideBuffer found = CommandLineResolver::searchExecutable(c.command);
    if (c.found == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(std::u16string(found.get()), c.found);
    }
  }
}

TEST_F(CommandLine, SearchExecutableFailuresReleaseEverything) {
  // The second call fails: nothing comes back.
  winsim::failCall("SearchPathW", ERROR_FILE_NOT_FOUND, 3);
  EXPECT_EQ(CommandLineResolver::searchExecutable(u"notepad"), nullptr);
  // A failed expansion searches the text as written.
  winsim::environment::failExpand(1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CommandLineResolver::searchExecutable(u"%SystemRoot%\\run"), nullptr);
  EXPECT_EQ(fileops::searchCalls().back().fileName, u"%SystemRoot%\\run");
}

TEST_F(CommandLine, InterpreterIsComSpecNormalisedWithoutOpeningFiles) {
  DriverFileContext context = makeDriverFileContext();
  struct Case {
    const char16_t* path;
    bool interpreter;
  } cases[] = {
      {u"C:\\Windows\\system32\\cmd.exe", true},
      {u"c:\\WINDOWS\\System32\\CMD.EXE", true},
      {u"\\??\\C:\\Windows\\system32\\cmd.exe", true},
      {u"C:\\Windows\\system32\\..\\system32\\cmd.exe", true},
      {u"C:\\Windows\\cmd.exe", false},
      {u"C:\\Windows\\system32\\cmd.exe.bak", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.path));
    EXPECT_EQ(CommandLineResolver::isCommandInterpreter(&context, c.path), c.interpreter);
  }
  winsim::environment::set(u"ComSpec", u"C:\\Tools\\shell.exe");
  EXPECT_FALSE(CommandLineResolver::isCommandInterpreter(&context, u"C:\\Windows\\system32\\cmd.exe"));
  EXPECT_TRUE(CommandLineResolver::isCommandInterpreter(&context, u"C:\\TOOLS\\SHELL.EXE"));
  EXPECT_TRUE(files::attributeQueries().empty());
}

TEST_F(CommandLine, CompareWideStrings) {
  struct Case {
    const char16_t* first;
    const char16_t* second;
    int order;
  } cases[] = {
      {nullptr, nullptr, 0}, {nullptr, u"", -1},   {u"", nullptr, 1},         {u"", u"", 0},
      {u"a", u"b", -1},      {u"b", u"a", 1},      {u"ab", u"a", 1},          {u"a", u"ab", -1},
      {u"A", u"a", -1},      {u"\u00e9", u"z", 1}, {u"\uffff", u"\u0001", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(compareWideStrings(c.first, c.second), c.order);
}

TEST_F(CommandLine, ExpandEnvironmentStrings) {
  WideBuffer expanded = expandEnvironmentStrings(u"%SystemRoot%\\x;%Unknown%");
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(std::u16string(expanded.get()), u"C:\\Windows\\x;%Unknown%");
  expanded.reset();
  winsim::environment::failExpand(2, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(expandEnvironmentStrings(u"%SystemRoot%"), nullptr);
}

}  // namespace
