// The Windows folder of the categorizer's mask: asked with room for 260 units, then with
// the room GetWindowsDirectoryW asks for, also when the folder changes between the calls.
#include <string>
#include <vector>

#include "logic/categorizer/CVeskApplicationCategorizer.h"
#include "platform/windows/system_control.h"
#include "solvik/common/oru/result_codes.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::CVeskApplicationCategorizer;

class WindowsDirectoryTest : public vesktest::VeskTest {
 protected:
  // One case's machine: the folder, those it changes to, no failure; the calls counted
  // from here.
  void setFolders(std::u16string first, std::vector<std::u16string> next = {}) {
    winsim::os::setWindowsDirectory(first);
    winsim::os::queueWindowsDirectories(std::move(next));
    winsim::os::failWindowsDirectory(0, 0);
    m_callsBefore = winsim::os::windowsDirectoryCalls();
  }
  uint32_t calls() const { return winsim::os::windowsDirectoryCalls() - m_callsBefore; }

 private:
  uint32_t m_callsBefore = 0;
};

// A folder of exactly `length` units.
std::u16string folderOf(size_t length) {
  std::u16string folder = u"C:\\";
  while (folder.size() < length) folder += u'w';
  return folder.substr(0, length);
}

TEST_F(WindowsDirectoryTest, GrowsToTheReportedRoom) {
  struct Case {
    size_t length;
    uint32_t calls;
  };
  // 259 units and the terminator fill the first room exactly; one more needs a second call.
  const Case cases[] = {{10, 1}, {259, 1}, {260, 2}, {261, 2}, {1000, 2}, {32767, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::u16string folder = folderOf(c.length);
    setFolders(folder);
    std::u16string got;
    EXPECT_EQ(CVeskApplicationCategorizer::getWindowsDirectory(got), 0u);
    EXPECT_EQ(got, folder);
    EXPECT_EQ(calls(), c.calls);
  }
}

TEST_F(WindowsDirectoryTest, FollowsAFolderThatChangesBetweenTheCalls) {
  struct Case {
    const char* what;
    std::vector<std::u16string> folders;  // the first one and those that follow
    std::u16string want;
    uint32_t calls;
  };
  const Case cases[] = {
      {"grows past the room just asked for", {folderOf(300), folderOf(400), folderOf(400)}, folderOf(400), 3},
      {"shrinks below it", {folderOf(300), u"D:\\W"}, u"D:\\W", 2},
      {"grows twice", {folderOf(300), folderOf(400), folderOf(500)}, folderOf(500), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setFolders(c.folders.front(), {c.folders.begin() + 1, c.folders.end()});
    std::u16string got;
    EXPECT_EQ(CVeskApplicationCategorizer::getWindowsDirectory(got), 0u);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(calls(), c.calls);
  }
}

// A folder that never stops growing, or one longer than any Windows path, is no answer:
// the out string is left as it was.
TEST_F(WindowsDirectoryTest, GivesUpOnAFolderThatNeverFits) {
  setFolders(folderOf(300), {folderOf(400), folderOf(500), folderOf(600), folderOf(700)});
  std::u16string got = u"kept";
  EXPECT_EQ(CVeskApplicationCategorizer::getWindowsDirectory(got), oru::eBufferTooSmall);
  EXPECT_EQ(got, u"kept");
  EXPECT_EQ(calls(), 4u);

  setFolders(folderOf(32768));
  EXPECT_EQ(CVeskApplicationCategorizer::getWindowsDirectory(got), oru::eBufferTooSmall);
  EXPECT_EQ(got, u"kept");
  EXPECT_EQ(calls(), 1u) << "no room taken for it";
}

TEST_F(WindowsDirectoryTest, AFailedCallGivesItsWindowsError) {
  struct Case {
    uint32_t failingCall;
    DWORD error;
    uint32_t code;
  };
  const Case cases[] = {
      {1, ERROR_ACCESS_DENIED, oru::eAccessDenied},
      {1, ERROR_NOT_ENOUGH_MEMORY, oru::ResultFromWin32Error(ERROR_NOT_ENOUGH_MEMORY)},
      // No last error: still a failure.
      {1, ERROR_SUCCESS, oru::ePlatformUnspecified},
      // The second call, after the first said how much room it needs.
      {2, ERROR_INVALID_PARAMETER, oru::eInvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    setFolders(folderOf(300));
    winsim::os::failWindowsDirectory(c.failingCall, c.error);
    std::u16string got = u"kept";
    EXPECT_EQ(CVeskApplicationCategorizer::getWindowsDirectory(got), c.code);
    EXPECT_EQ(got, u"kept");
    EXPECT_EQ(calls(), c.failingCall);
  }
}

}  // namespace
