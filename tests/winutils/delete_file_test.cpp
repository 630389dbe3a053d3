// File deletion with retries, the stopping flag and deletion on shares as the console
// user. The pause runs on the virtual clock: no test waits for real.
#include <atomic>
#include <functional>

#include "logic/CVeskLogic.h"
#include "platform/windows/file_ops_control.h"
#include "platform/windows/files_control.h"
#include "platform/windows/process_control.h"
#include "platform/windows/system_control.h"
#include "platform/windows/wtext.h"
#include "solvik/common/oru/exceptions.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;
using vesktest::VeskTest;
namespace files = winsim::files;
namespace fileops = winsim::fileops;

const std::u16string kAlice = u"S-1-5-21-7-1001";

// The core's stopping flag as the logic reads it; a script may answer each read.
class FakeCore : public ILogicCoreLink {
 public:
  uint32_t stoppingFlag() const override {
    uint32_t n = ++reads;
    return script ? script(n) : flag.load();
  }
  std::atomic<uint32_t> flag{0};
  mutable std::atomic<uint32_t> reads{0};
  std::function<uint32_t(uint32_t read)> script;
};

class DeleteFile : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    winsim::setVirtualSleep(true);
    files::addFile(u"C:\\a.txt");
  }
  void TearDown() override {
    EXPECT_FALSE(winsim::threadHasToken());
    VeskTest::TearDown();
  }
  bool run(const char16_t* path) {
    CVeskLogic logic(m_core, m_version);
    return logic.deleteFile(oru::wstring_t(path));
  }
  void addConsoleExplorer() { winsim::addProcess({100, u"explorer.exe", u"C:\\Windows\\explorer.exe", 1, kAlice}); }

  FakeCore m_core;
  os_version_info m_version;  // this test's own, read from the stand-in
};

TEST_F(DeleteFile, PlainFileGoesAtTheFirstTry) {
  EXPECT_TRUE(run(u"C:\\a.txt"));
  EXPECT_FALSE(files::exists(u"C:\\a.txt"));
  EXPECT_TRUE(winsim::sleeps().empty());
  EXPECT_TRUE(traceTexts().empty());
  EXPECT_EQ(m_core.reads.load(), 1u);  // before the first try
  // Not a share: nobody is impersonated.
  EXPECT_EQ(winsim::callCount("CreateToolhelp32Snapshot"), 0u);
}

TEST_F(DeleteFile, ReadOnlyFileIsMadeWritableAndDeleted) {
  files::addFile(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(run(u"C:\\ro.txt"));
  auto changes = fileops::attributeChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].attributes, DWORD(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(fileops::deleteCalls().size(), 1u);
  EXPECT_TRUE(winsim::sleeps().empty());

  // A failed attribute change is not fatal: the deletion is tried (and refused).
  files::addFile(u"C:\\ro2.txt", FILE_ATTRIBUTE_READONLY);
  winsim::failCall("SetFileAttributesW", ERROR_ACCESS_DENIED);
  m_core.flag = 0;
  EXPECT_FALSE(run(u"C:\\ro2.txt"));
  EXPECT_EQ(traceTexts(300).back(), "vesk\tCVeskLogic::deleteFile: cant delete file C:\\ro2.txt, error=5");
}

TEST_F(DeleteFile, LockedFileCosts32TriesAnd32Pauses) {
  fileops::failDeletion(u"C:\\a.txt", ERROR_SHARING_VIOLATION, winsim::kAlways);
  EXPECT_FALSE(run(u"C:\\a.txt"));
  EXPECT_EQ(fileops::deleteCalls().size(), 32u);
  EXPECT_EQ(winsim::sleeps(), std::vector<DWORD>(32, 500));
  EXPECT_EQ(traceTexts(),
            std::vector<std::string>{"vesk\tCVeskLogic::deleteFile: cant delete file C:\\a.txt, error=32"});
  // Read before the first try, after each failed try and after each pause.
  EXPECT_EQ(m_core.reads.load(), 1u + 32u + 32u);
  EXPECT_TRUE(files::exists(u"C:\\a.txt"));
}

TEST_F(DeleteFile, FileFreedAfterSomeTriesIsDeleted) {
  fileops::failDeletion(u"C:\\a.txt", ERROR_ACCESS_DENIED, 3);
  EXPECT_TRUE(run(u"C:\\a.txt"));
  EXPECT_EQ(fileops::deleteCalls().size(), 4u);
  EXPECT_EQ(winsim::sleeps().size(), 3u);
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(DeleteFile, StoppingEndsTheRetries) {
  struct Case {
    const char* what;
    uint32_t stopAtRead;  // the read of the flag that first sees 1
    size_t tries;
    size_t pauses;
    std::string line;
  } cases[] = {
      {"stopping before the first try", 1, 0, 0, "vesk\tCVeskLogic::deleteFile: cant delete file C:\\a.txt, error=0"},
      {"between a try and its pause", 2, 1, 0, "vesk\tCVeskLogic::deleteFile: skip"},
      {"during the pause", 3, 1, 1, "vesk\tCVeskLogic::deleteFile: cant delete file C:\\a.txt, error=32"},
      {"after the third pause", 7, 3, 3, "vesk\tCVeskLogic::deleteFile: cant delete file C:\\a.txt, error=32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    winsim::reset();
    winsim::setVirtualSleep(true);
    tesselsim::clearTrace();
    files::addFile(u"C:\\a.txt");
    fileops::failDeletion(u"C:\\a.txt", ERROR_SHARING_VIOLATION, winsim::kAlways);
    m_core.reads = 0;
    m_core.script = [&](uint32_t read) { return read >= c.stopAtRead ? 1u : 0u; };
    EXPECT_FALSE(run(u"C:\\a.txt"));
    EXPECT_EQ(fileops::deleteCalls().size(), c.tries);
    EXPECT_EQ(winsim::sleeps().size(), c.pauses);
    EXPECT_EQ(traceTexts(), std::vector<std::string>{c.line});
  }
}

TEST_F(DeleteFile, FlagSetWhileSleepingEndsAfterThePause) {
  fileops::failDeletion(u"C:\\a.txt", ERROR_SHARING_VIOLATION, winsim::kAlways);
  winsim::setSleepHook([&](DWORD) { m_core.flag = 1; });
  EXPECT_FALSE(run(u"C:\\a.txt"));
  EXPECT_EQ(winsim::sleeps().size(), 1u);
  EXPECT_EQ(traceTexts(300),
            std::vector<std::string>{"vesk\tCVeskLogic::deleteFile: cant delete file C:\\a.txt, error=32"});
}

TEST_F(DeleteFile, ShareFileIsDeletedAsTheConsoleUser) {
  files::addFile(u"\\\\srv\\share\\a.txt");
  fileops::setDeletingUsers(u"\\\\srv\\share\\a.txt", {kAlice});
  addConsoleExplorer();
  EXPECT_TRUE(run(u"\\\\srv\\share\\a.txt"));
  auto calls = fileops::deleteCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].userSid, kAlice);
  EXPECT_EQ(winsim::openHandleCount("token"), 0u);
}

TEST_F(DeleteFile, ShareFileWithoutExplorerIsTriedAsTheService) {
  files::addFile(u"\\\\srv\\share\\a.txt");
  fileops::setDeletingUsers(u"\\\\srv\\share\\a.txt", {kAlice});
  EXPECT_FALSE(run(u"\\\\srv\\share\\a.txt"));
  auto calls = fileops::deleteCalls();
  ASSERT_EQ(calls.size(), 32u);
  EXPECT_EQ(calls[0].userSid, u"S-1-5-18");
  EXPECT_EQ(traceTexts(300),
            std::vector<std::string>{"vesk\tCVeskLogic::deleteFile: cant delete file \\\\srv\\share\\a.txt, error=5"});
}

TEST_F(DeleteFile, OldWindowsAppendsTheSuffixOnExactlyNtfs) {
  struct Case {
    const char16_t* fileSystem;
    bool suffix;
  } cases[] = {{u"NTFS", true}, {u"ntfs", true}, {u"NTFS5", false}, {u"FAT32", false}, {u"NTF", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(winsim::detail::narrow(c.fileSystem));
    winsim::reset();
    winsim::setVirtualSleep(true);
    tesselsim::clearTrace();
    winsim::os::setVersion(5, 1, 2600);
    files::addVolume({u"C:\\", u"\\Device\\HarddiskVolume2", c.fileSystem, u"System", 1});
    files::addFile(u"C:\\a.txt");
    os_version_info old;
    CVeskLogic logic(m_core, old);
    m_core.flag = 0;
    bool deleted = logic.deleteFile(oru::wstring_t(u"C:\\a.txt"));
    auto lines = traceTexts(500);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "CVeskLogic::deleteFile: Drive C:\\ is formatted for FS " + winsim::detail::narrow(c.fileSystem));
    auto calls = fileops::deleteCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].path, c.suffix ? u"C:\\a.txt?.*" : u"C:\\a.txt");
    // The suffixed name is no file here: it costs the full retries.
    EXPECT_EQ(deleted, !c.suffix);
    if (c.suffix) {
      EXPECT_EQ(traceTexts(300),
                std::vector<std::string>{"vesk\tCVeskLogic::deleteFile: cant delete file C:\\a.txt?.*, error=2"});
    }
  }
}

TEST_F(DeleteFile, OldWindowsVolumeQueryFailureIsTracedAndDeletionGoesOn) {
  winsim::os::setVersion(5, 0, 2195);
  files::failVolumeInformation(1, 21);
  os_version_info old;
  CVeskLogic logic(m_core, old);
  EXPECT_TRUE(logic.deleteFile(oru::wstring_t(u"C:\\a.txt")));
  EXPECT_EQ(traceTexts(), std::vector<std::string>{"vesk\tCVeskLogic::deleteFile GetVolumeInformationW error: 21."});

  // A relative path has no volume prefix: the empty root is asked for and refused.
  files::addFile(u"rel.txt");
  EXPECT_TRUE(logic.deleteFile(oru::wstring_t(u"rel.txt")));
  EXPECT_EQ(traceTexts().back(), "vesk\tCVeskLogic::deleteFile GetVolumeInformationW error: 3.");
}

TEST_F(DeleteFile, FailedVersionQueryThrowsAndTheHolderStillReverts) {
  files::addFile(u"\\\\srv\\share\\a.txt");
  addConsoleExplorer();
  winsim::os::failVersion(1, ERROR_INVALID_PARAMETER);
  CVeskLogic logic(m_core, m_version);
  EXPECT_THROW(logic.deleteFile(oru::wstring_t(u"\\\\srv\\share\\a.txt")), oru::CheckResultFailedException);
  EXPECT_FALSE(winsim::threadHasToken());
  EXPECT_EQ(winsim::callCount("SetThreadToken"), 2u);  // taken on, then given back
  EXPECT_TRUE(files::exists(u"\\\\srv\\share\\a.txt"));
}

}  // namespace
