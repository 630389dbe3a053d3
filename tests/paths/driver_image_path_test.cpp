// The driver file of a service key as a driver load names it.
#include "path_test.h"
#include "platform/windows/environment_control.h"
#include "platform/windows/files_control.h"
#include "platform/windows/registry_control.h"
#include "utils/windows/helpers/driver_buffers.h"
#include "utils/windows/helpers/driver_image_path.h"

namespace {

using namespace solvik::vesk;
using namespace winsim;
using pathtest::narrow;
using pathtest::str;

constexpr char16_t kServices[] = u"HKLM\\SYSTEM\\CurrentControlSet\\Services\\";

class DriverImagePathTest : public pathtest::PathTest {
 protected:
  void SetUp() override {
    PathTest::SetUp();
    files::addFile(u"C:\\Windows\\System32\\drivers\\beep.sys");
  }
  void service(const std::u16string& name, const char16_t* imagePath, DWORD type = REG_EXPAND_SZ) {
    if (imagePath)
      registry::setString(kServices + name, u"ImagePath", imagePath, type);
    else
      registry::createKey(kServices + name);
  }
  // The path found, or "<false>" (the output then still holds its sentinel). With
  // `failNth` that array allocation of the call fails (the sentinel is made before).
  std::u16string resolve(const char16_t* keyPath, uint32_t failNth = 0) {
    pathtest::Text out(new char16_t[1]{0});
    const char16_t* sentinel = out.get();
    pathtest::failArrayAllocation(failNth);
    bool ok = GetDriverImagePath(&m_context, keyPath, &out);
    pathtest::failArrayAllocation(0);
    EXPECT_TRUE(registry::openKeys().empty()) << "a key left open";
    if (!ok) {
      EXPECT_EQ(out.get(), sentinel);
      return u"<false>";
    }
    return str(out.get());
  }
  DriverFileContext m_context = makeDriverFileContext();
};

TEST_F(DriverImagePathTest, FromTheServiceRegistration) {
  struct Case {
    const char16_t* imagePath;  // null: no ImagePath value
    const char16_t* keyPath;
    const char16_t* result;
  } cases[] = {
      // Relative to the Windows folder: found by the %WINDIR%\ retry.
      {u"system32\\DRIVERS\\beep.sys", u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Beep",
       u"C:\\WINDOWS\\SYSTEM32\\DRIVERS\\BEEP.SYS"},
      {u"system32\\DRIVERS\\beep.sys", u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Beep\\",
       u"C:\\WINDOWS\\SYSTEM32\\DRIVERS\\BEEP.SYS"},
      {u"\\SystemRoot\\System32\\drivers\\beep.sys", u"\\registry\\machine\\system\\currentcontrolset\\services\\beep",
       u"C:\\WINDOWS\\SYSTEM32\\DRIVERS\\BEEP.SYS"},
      {u"\\??\\c:\\windows\\system32\\drivers\\beep.sys", u"x\\Beep", u"C:\\WINDOWS\\SYSTEM32\\DRIVERS\\BEEP.SYS"},
      // No ImagePath: the drivers folder with the name and .sys, as it stands.
      {nullptr, u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Beep",
       u"C:\\Windows\\system32\\drivers\\Beep.sys"},
      // An ImagePath that names no file (either way) gives false, no drivers-folder guess.
      {u"system32\\drivers\\gone.sys", u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Beep", u"<false>"},
      {u"x", u"Beep", u"<false>"},  // no backslash
      {u"x", u"", u"<false>"},
  };
  for (auto& c : cases) {
    registry::deleteKey(u"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Beep");
    service(u"Beep", c.imagePath);
    EXPECT_EQ(resolve(c.keyPath), c.result) << narrow(c.keyPath);
  }
  EXPECT_FALSE(GetDriverImagePath(&m_context, nullptr, nullptr));
}

TEST_F(DriverImagePathTest, RetryAsksForBothForms) {
  service(u"Beep", u"system32\\DRIVERS\\beep.sys");
  EXPECT_EQ(resolve(u"\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\Beep"),
            u"C:\\WINDOWS\\SYSTEM32\\DRIVERS\\BEEP.SYS");
  auto asked = files::attributeQueries();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], u"SYSTEM32\\DRIVERS\\BEEP.SYS");
  EXPECT_EQ(asked[1], u"C:\\WINDOWS\\SYSTEM32\\DRIVERS\\BEEP.SYS");
  auto opens = registry::keyOpens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].parent, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(opens[0].subKey, u"SYSTEM\\CurrentControlSet\\Services\\Beep");
}

TEST_F(DriverImagePathTest, MissingFilesAndKeys) {
  struct Case {
    const char16_t* name;
    const char16_t* imagePath;
    DWORD type;
  } cases[] = {
      {u"Nofile", nullptr, 0},              // no ImagePath and no Nofile.sys
      {u"Dword", u"x", REG_DWORD},          // an ImagePath of another type counts as none
  };
  for (auto& c : cases) service(c.name, c.imagePath, c.type ? c.type : REG_EXPAND_SZ);
  files::addFile(u"C:\\Windows\\System32\\drivers\\Dword.sys");
  EXPECT_EQ(resolve(u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Nofile"), u"<false>");
  EXPECT_EQ(resolve(u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Dword"),
            u"C:\\Windows\\system32\\drivers\\Dword.sys");
  EXPECT_EQ(resolve(u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Absent"), u"<false>");
  // The drivers folder cannot be expanded.
  environment::failExpand(1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(resolve(u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Dword"), u"<false>");
}

TEST_F(DriverImagePathTest, TheKeyNamedIsTheKeyRead) {
  // A load naming a key of its own whose last name is a real service's: the ImagePath
  // read is the named key's, not the real service's.
  service(u"Beep", u"system32\\DRIVERS\\beep.sys");
  registry::setString(u"HKU\\S-1-5-21-5\\Software\\Evil\\Beep", u"ImagePath", u"\\??\\C:\\Users\\evil\\beep.sys");
  files::addFile(u"C:\\Users\\evil\\beep.sys");
  EXPECT_EQ(resolve(u"\\REGISTRY\\USER\\S-1-5-21-5\\Software\\Evil\\Beep"), u"C:\\USERS\\EVIL\\BEEP.SYS");
  EXPECT_EQ(registry::keyOpens().back().path, u"HKEY_USERS\\S-1-5-21-5\\Software\\Evil\\Beep");

  registry::setString(u"HKLM\\SOFTWARE\\Evil\\Beep", u"ImagePath", u"\\??\\C:\\Users\\evil\\beep.sys");
  EXPECT_EQ(resolve(u"\\registry\\machine\\SOFTWARE\\Evil\\Beep"), u"C:\\USERS\\EVIL\\BEEP.SYS");

  // A named key that does not exist gives false, not the service of that name.
  EXPECT_EQ(resolve(u"\\REGISTRY\\USER\\S-1-5-21-5\\Software\\Other\\Beep"), u"<false>");
  // Text in neither kernel form is a service name.
  EXPECT_EQ(resolve(u"\\registry\\machinex\\Beep"), u"C:\\WINDOWS\\SYSTEM32\\DRIVERS\\BEEP.SYS");
}

TEST_F(DriverImagePathTest, NoMemoryGivesFalseAndLeavesTheOutput) {
  service(u"Beep", u"system32\\DRIVERS\\beep.sys");
  service(u"Plain", nullptr);
  files::addFile(u"C:\\Windows\\System32\\drivers\\Plain.sys");
  for (const char16_t* key : {u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Beep",
                              u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Plain", u"x\\Beep"}) {
    bool sawFailure = false;
    for (uint32_t n = 1; n < 20; ++n) {
      std::u16string result = resolve(key, n);
      if (result == u"<false>") sawFailure = true;
    }
    EXPECT_TRUE(sawFailure) << narrow(key);
  }
}

}  // namespace
