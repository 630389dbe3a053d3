// Deletion, attribute changes and the path search of the simulated Windows.
#include "platform/windows/environment_control.h"
#include "platform/windows/file_ops_control.h"
#include "platform/windows/files_control.h"
#include "platform/windows/process_control.h"
#include "platform/windows/wtext.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;
namespace files = winsim::files;
namespace fileops = winsim::fileops;

class FileOps : public VeskTest {};

TEST_F(FileOps, DeletionFailsAsOftenAsToldThenSucceeds) {
  files::addFile(u"C:\\a.txt");
  fileops::failDeletion(u"c:\\A.TXT", ERROR_SHARING_VIOLATION, 2);
  EXPECT_FALSE(DeleteFileW(u"C:\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileW(u"C:\\a.txt"));
  EXPECT_TRUE(DeleteFileW(u"C:\\a.txt"));
  EXPECT_FALSE(files::exists(u"C:\\a.txt"));
  EXPECT_FALSE(DeleteFileW(u"C:\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  auto calls = fileops::deleteCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].error, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(calls[2].error, 0u);
  EXPECT_EQ(calls[3].error, ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOps, ReadOnlyFilesAndFoldersAreNotDeleted) {
  files::addFile(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(u"C:\\Windows"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  EXPECT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_TRUE(SetFileAttributesW(u"C:\\ro.txt", 0));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_FALSE(SetFileAttributesW(u"C:\\ro.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(fileops::attributeChanges().size(), 2u);
  EXPECT_EQ(fileops::attributeChanges()[0].attributes, FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FileOps, ShareFilesAreDeletableOnlyByTheirUsers) {
  const std::u16string alice = u"S-1-5-21-1-1001";
  files::addFile(u"\\\\srv\\share\\a.txt");
  fileops::setDeletingUsers(u"\\\\srv\\share\\a.txt", {alice});
  EXPECT_FALSE(DeleteFileW(u"\\\\srv\\share\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  winsim::addProcess({100, u"explorer.exe", u"C:\\Windows\\explorer.exe", 1, alice});
  HANDLE process = OpenProcess(0x410, FALSE, 100);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(process, 0x0E, &token));
  ASSERT_TRUE(ImpersonateLoggedOnUser(token));
  EXPECT_TRUE(DeleteFileW(u"\\\\srv\\share\\a.txt"));
  RevertToSelf();
  CloseHandle(token);
  CloseHandle(process);
  auto calls = fileops::deleteCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].userSid, u"S-1-5-18");
  EXPECT_EQ(calls[1].userSid, alice);
}

TEST_F(FileOps, SearchPathFindsTheWayTheRulesSay) {
  files::addFile(u"C:\\Windows\\system32\\notepad.exe");
  files::addFile(u"C:\\Windows\\regedit.exe");
  files::addFile(u"C:\\Tools\\tool.com");
  files::addFile(u"C:\\Work\\here.bat");
  files::addFile(u"C:\\app.old");
  winsim::environment::set(u"PATH", u"C:\\Windows\\system32;C:\\Tools");
  fileops::setCurrentDirectory(u"C:\\Work");

  struct Case {
    const char16_t* name;
    const char16_t* extension;
    const char16_t* found;  // null: not found
  } cases[] = {
      {u"notepad", u".exe", u"C:\\Windows\\system32\\notepad.exe"},  // system directory
      {u"regedit.exe", nullptr, u"C:\\Windows\\regedit.exe"},        // Windows directory
      {u"tool", u".com", u"C:\\Tools\\tool.com"},                    // PATH
      {u"here", u".bat", u"C:\\Work\\here.bat"},                     // current directory
      {u"notepad.exe", u".com", u"C:\\Windows\\system32\\notepad.exe"},  // has an extension
      {u"notepad", nullptr, nullptr},
      {u"C:\\app.old", u".exe", u"C:\\app.old"},  // checked as given, no extension added
      {u"C:\\app", u".old", u"C:\\app.old"},
      {u"Windows\\regedit.exe", nullptr, nullptr},  // a backslash: as given only
      {u"C:\\Windows", nullptr, nullptr},           // folders are not found
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(winsim::detail::narrow(c.name));
    char16_t buffer[MAX_PATH];
    char16_t* part = nullptr;
    DWORD n = SearchPathW(nullptr, c.name, c.extension, MAX_PATH, buffer, &part);
    if (!c.found) {
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      continue;
    }
    std::u16string found(c.found);
    ASSERT_EQ(n, found.size());
    EXPECT_EQ(std::u16string(buffer), found);
    EXPECT_EQ(std::u16string(part), found.substr(found.rfind(u'\\') + 1));
  }
  EXPECT_EQ(fileops::searchCalls().size(), std::size(cases));
}

TEST_F(FileOps, SearchPathBufferSizes) {
  files::addFile(u"C:\\Tools\\tool.com");
  const DWORD needed = 18;  // C:\Tools\tool.com and its terminator
  char16_t buffer[32] = {};
  EXPECT_EQ(SearchPathW(u"C:\\Tools", u"tool.com", nullptr, 0, nullptr, nullptr), needed);
  EXPECT_EQ(SearchPathW(u"C:\\Tools", u"tool.com", nullptr, needed - 1, buffer, nullptr), needed);
  EXPECT_EQ(buffer[0], 0);  // untouched
  EXPECT_EQ(SearchPathW(u"C:\\Tools", u"tool.com", nullptr, needed, buffer, nullptr), needed - 1);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Tools\\tool.com");
  // A search path given replaces the standard one.
  EXPECT_EQ(SearchPathW(u"C:\\Windows", u"tool.com", nullptr, 32, buffer, nullptr), 0u);
  winsim::failCall("SearchPathW", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(SearchPathW(u"C:\\Tools", u"tool.com", nullptr, 32, buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  auto calls = fileops::searchCalls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].bufferLength, 0u);
  EXPECT_EQ(calls[0].result, needed);
  EXPECT_EQ(winsim::callCount("SearchPathW"), 5u);
}

// The call logs keep the first 4096 calls: a command line with a few thousand blanks
// makes a search per blank and extension, and a fuzz run makes many such lines.
TEST_F(FileOps, CallLogsKeepTheFirst4096Calls) {
  files::addFile(u"C:\\a.txt");
  for (int i = 0; i < 4100; ++i) {
    SearchPathW(nullptr, i == 0 ? u"first" : u"later", nullptr, 0, nullptr, nullptr);
    DeleteFileW(i == 0 ? u"C:\\first.txt" : u"C:\\later.txt");
    SetFileAttributesW(u"C:\\a.txt", i == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE);
  }
  const auto searches = fileops::searchCalls();
  const auto deletions = fileops::deleteCalls();
  const auto changes = fileops::attributeChanges();
  ASSERT_EQ(searches.size(), 4096u);
  ASSERT_EQ(deletions.size(), 4096u);
  ASSERT_EQ(changes.size(), 4096u);
  EXPECT_EQ(searches[0].fileName, u"first");
  EXPECT_EQ(deletions[0].path, u"C:\\first.txt");
  EXPECT_EQ(changes[0].attributes, DWORD(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(winsim::callCount("SearchPathW"), 4100u);  // counted, only not recorded
}

}  // namespace
