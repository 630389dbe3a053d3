// The simulated registry: roots, keys without regard to case, raw values, access, the
// current user's hive, the size protocol of the value reads, and what tests read back.
#include <cstring>
#include <string>

#include "platform/windows/process_control.h"
#include "platform/windows/registry_control.h"
#include "support/vesk_test.h"

namespace {

using namespace winsim;

class RegistryTest : public vesktest::VeskTest {
 protected:
  // The calling thread takes on the user of a process of that user.
  void impersonate(const std::u16string& sid, DWORD pid) {
    addProcess(ProcessRecord{pid, u"app.exe", u"C:\\app.exe", 1, sid});
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    ASSERT_NE(process, nullptr);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(process, TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE, &token));
    ASSERT_TRUE(ImpersonateLoggedOnUser(token));
    CloseHandle(token);
    CloseHandle(process);
    ASSERT_EQ(threadUserSid(), sid);
  }
  HKEY open(HKEY root, const char16_t* subKey, REGSAM access = KEY_READ) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(root, subKey, 0, access, &key), LONG(ERROR_SUCCESS));
    return key;
  }
  // The default value's text through a handle, or "<error N>".
  std::u16string readText(HKEY key, const char16_t* name) {
    char16_t buffer[128] = {};
    DWORD bytes = sizeof(buffer), type = 0;
    LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &bytes);
    if (r) return u"<error " + std::u16string(1, char16_t(u'0' + r % 10)) + u">";
    return std::u16string(buffer, bytes / 2 - (bytes >= 2 && buffer[bytes / 2 - 1] == 0 ? 1 : 0));
  }
};

TEST_F(RegistryTest, PredefinedHandlesHaveTheWindowsValues) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT), 0x80000000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HKEY_CURRENT_USER), 0x80000001u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HKEY_LOCAL_MACHINE), 0x80000002u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HKEY_USERS), 0x80000003u);
}

TEST_F(RegistryTest, KeysIgnoreCaseAndKeepTheirFirstCase) {
  registry::setString(u"HKLM\\Software\\Vendor", u"Path", u"C:\\Tools");
  HKEY key = open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\vendor");
  EXPECT_EQ(readText(key, u"PATH"), u"C:\\Tools");
  auto keys = registry::openKeys();
  ASSERT_EQ(keys.size(), 1u);
  // SOFTWARE was made at reset; Vendor keeps the case it was created with.
  EXPECT_EQ(keys[0].path, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor");
  EXPECT_EQ(keys[0].access, KEY_READ);
  EXPECT_EQ(RegCloseKey(key), LONG(ERROR_SUCCESS));
  EXPECT_TRUE(registry::openKeys().empty());
}

TEST_F(RegistryTest, RootsMapToTheirKeys) {
  setProcessUser(u"S-1-5-21-7");
  registry::setString(u"HKU\\S-1-5-21-7\\Software\\A", u"", u"user");
  registry::setString(u"HKLM\\SOFTWARE\\Classes\\.txt", u"", u"txtfile");
  struct Case {
    HKEY root;
    const char16_t* subKey;
    const char16_t* path;
  } cases[] = {
      {HKEY_CURRENT_USER, u"Software\\A", u"HKEY_USERS\\S-1-5-21-7\\Software\\A"},
      {HKEY_CLASSES_ROOT, u".txt", u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.txt"},
      {HKEY_USERS, u"S-1-5-21-7", u"HKEY_USERS\\S-1-5-21-7"},
      {HKEY_LOCAL_MACHINE, u"", u"HKEY_LOCAL_MACHINE"},
  };
  for (auto& c : cases) {
    HKEY key = open(c.root, c.subKey);
    ASSERT_NE(key, nullptr) << std::string(c.subKey, c.subKey + 1);
    EXPECT_EQ(registry::openKeys().back().path, c.path);
    RegCloseKey(key);
  }
}

TEST_F(RegistryTest, CurrentUserRootIgnoresImpersonationButRegOpenCurrentUserFollowsIt) {
  setProcessUser(u"S-1-5-18");
  addUser(u"S-1-5-21-1000", u"alice");
  registry::createKey(u"HKU\\S-1-5-21-1000\\Software");
  impersonate(u"S-1-5-21-1000", 500);

  HKEY hkcu = open(HKEY_CURRENT_USER, nullptr);
  HKEY mine = nullptr;
  ASSERT_EQ(RegOpenCurrentUser(KEY_QUERY_VALUE, &mine), LONG(ERROR_SUCCESS));
  auto keys = registry::openKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].path, u"HKEY_USERS\\S-1-5-18");
  EXPECT_EQ(keys[1].path, u"HKEY_USERS\\S-1-5-21-1000");
  RegCloseKey(hkcu);
  RegCloseKey(mine);

  // A user whose hive is not loaded gets the default hive.
  addUser(u"S-1-5-21-2000", u"bob");
  RevertToSelf();
  impersonate(u"S-1-5-21-2000", 501);
  ASSERT_EQ(RegOpenCurrentUser(KEY_QUERY_VALUE, &mine), LONG(ERROR_SUCCESS));
  EXPECT_EQ(registry::openKeys().back().path, u"HKEY_USERS\\.DEFAULT");
  RegCloseKey(mine);
  RevertToSelf();
}

TEST_F(RegistryTest, OpenFailuresAndTheRecordOfEachOpen) {
  registry::createKey(u"HKLM\\SYSTEM\\Denied");
  registry::failOpenOf(u"HKLM\\SYSTEM\\Denied", ERROR_ACCESS_DENIED);
  HKEY key = reinterpret_cast<HKEY>(1);
  struct Case {
    HKEY root;
    const char16_t* subKey;
    LONG result;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, u"SYSTEM\\Missing", LONG(ERROR_FILE_NOT_FOUND)},
      {HKEY_LOCAL_MACHINE, u"SYSTEM\\Denied", LONG(ERROR_ACCESS_DENIED)},
      {HKEY_LOCAL_MACHINE, u"\\SYSTEM", LONG(ERROR_BAD_PATHNAME)},
      {HKEY_LOCAL_MACHINE, u"SYSTEM\\\\x", LONG(ERROR_BAD_PATHNAME)},
      {reinterpret_cast<HKEY>(0x1234), u"x", LONG(ERROR_INVALID_HANDLE)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(RegOpenKeyExW(c.root, c.subKey, 0, KEY_READ, &key), c.result);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(c.result));
  }
  // A trailing backslash is fine; the n-th open fails with the chosen error.
  registry::failOpen(2, 1450);
  HKEY ok = open(HKEY_LOCAL_MACHINE, u"SYSTEM\\");
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM", 0, KEY_READ, &key), 1450);
  RegCloseKey(ok);

  auto opens = registry::keyOpens();
  ASSERT_EQ(opens.size(), 7u);
  EXPECT_EQ(opens[0].function, "RegOpenKeyExW");
  EXPECT_EQ(opens[0].path, u"HKEY_LOCAL_MACHINE\\SYSTEM\\Missing");
  EXPECT_EQ(opens[0].handle, nullptr);
  EXPECT_EQ(opens[5].result, LONG(ERROR_SUCCESS));
  EXPECT_EQ(opens[5].handle, ok);
  EXPECT_EQ(opens[6].result, 1450);
}

TEST_F(RegistryTest, RegOpenKeyWithoutSubkeyHandsBackTheSameHandle) {
  HKEY system = open(HKEY_LOCAL_MACHINE, u"SYSTEM");
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyW(system, nullptr, &same), LONG(ERROR_SUCCESS));
  EXPECT_EQ(same, system);
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"", &same), LONG(ERROR_SUCCESS));
  EXPECT_EQ(same, HKEY_LOCAL_MACHINE);
  // RegOpenKeyExW makes a new handle even then.
  HKEY fresh = open(system, u"");
  EXPECT_NE(fresh, system);
  EXPECT_EQ(registry::openKeys().size(), 2u);
  RegCloseKey(fresh);
  RegCloseKey(system);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), LONG(ERROR_SUCCESS));  // predefined: nothing to close
}

TEST_F(RegistryTest, ClosingAnUnknownKeyIsAFault) {
  expectFaults();
  HKEY key = open(HKEY_LOCAL_MACHINE, u"SYSTEM");
  RegCloseKey(key);
  EXPECT_EQ(RegCloseKey(key), LONG(ERROR_INVALID_HANDLE));
  ASSERT_EQ(faults().size(), 1u);
}

TEST_F(RegistryTest, ValueReadsFollowTheSizeProtocol) {
  // Raw bytes: 5 bytes of REG_SZ, no terminator.
  registry::setValue(u"HKLM\\SOFTWARE\\X", u"odd", REG_SZ, {'a', 0, 'b', 0, 'c'});
  registry::setDword(u"HKLM\\SOFTWARE\\X", u"n", 7);
  HKEY key = open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X");

  DWORD type = 0, bytes = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"odd", nullptr, &type, nullptr, &bytes), LONG(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(bytes, 5u);

  uint8_t small[4] = {9, 9, 9, 9};
  bytes = sizeof(small);
  EXPECT_EQ(RegQueryValueExW(key, u"odd", nullptr, &type, small, &bytes), LONG(ERROR_MORE_DATA));
  EXPECT_EQ(bytes, 5u);

  uint8_t data[8] = {};
  bytes = sizeof(data);
  EXPECT_EQ(RegQueryValueExW(key, u"ODD", nullptr, &type, data, &bytes), LONG(ERROR_SUCCESS));
  EXPECT_EQ(bytes, 5u);
  EXPECT_EQ(std::memcmp(data, "a\0b\0c", 5), 0);

  DWORD n = 0;
  bytes = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"n", nullptr, &type, reinterpret_cast<LPBYTE>(&n), &bytes), LONG(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(n, 7u);

  EXPECT_EQ(RegQueryValueExW(key, u"missing", nullptr, &type, data, &bytes), LONG(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, data, &bytes), LONG(ERROR_FILE_NOT_FOUND));
  registry::failQuery(1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(RegQueryValueExW(key, u"n", nullptr, &type, data, &bytes), LONG(ERROR_NOT_ENOUGH_MEMORY));
  RegCloseKey(key);

  auto queries = registry::valueQueries();
  ASSERT_EQ(queries.size(), 7u);
  EXPECT_EQ(queries[0].path, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\X");
  EXPECT_FALSE(queries[0].withBuffer);
  EXPECT_EQ(queries[1].bytesOffered, 4u);
  EXPECT_EQ(queries[1].result, LONG(ERROR_MORE_DATA));
}

TEST_F(RegistryTest, QueryNeedsQueryAccess) {
  registry::setString(u"HKLM\\SOFTWARE\\X", u"", u"v");
  HKEY noQuery = open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", KEY_ENUMERATE_SUB_KEYS);
  DWORD bytes = 0;
  EXPECT_EQ(RegQueryValueExW(noQuery, u"", nullptr, nullptr, nullptr, &bytes), LONG(ERROR_ACCESS_DENIED));
  HKEY full = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", &full), LONG(ERROR_SUCCESS));
  EXPECT_EQ(RegQueryValueExW(full, u"", nullptr, nullptr, nullptr, &bytes), LONG(ERROR_SUCCESS));
  EXPECT_EQ(bytes, 4u);
  RegCloseKey(noQuery);
  RegCloseKey(full);
}

TEST_F(RegistryTest, DefaultValueThroughRegQueryValue) {
  registry::setString(u"HKCR\\http\\shell\\open\\command", u"", u"\"C:\\b.exe\" %1");
  registry::createKey(u"HKCR\\empty");
  struct Case {
    const char16_t* subKey;
    LONG offered;
    LONG result;
    LONG bytes;
  } cases[] = {
      {u"http\\shell\\open\\command", 0, LONG(ERROR_MORE_DATA), 28},
      {u"http\\shell\\open\\command", 28, LONG(ERROR_SUCCESS), 28},
      {u"empty", 64, LONG(ERROR_SUCCESS), 2},  // no default value: the empty text
      {u"none", 64, LONG(ERROR_FILE_NOT_FOUND), 64},
  };
  for (auto& c : cases) {
    char16_t buffer[32] = {u'#'};
    LONG bytes = c.offered;
    EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, c.subKey, buffer, &bytes), c.result);
    EXPECT_EQ(bytes, c.bytes);
    if (c.result == LONG(ERROR_SUCCESS) && c.bytes == 28) {
      EXPECT_EQ(std::u16string(buffer), u"\"C:\\b.exe\" %1");
    }
  }
  LONG bytes = 0;
  EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", nullptr, &bytes), LONG(ERROR_SUCCESS));
  EXPECT_EQ(bytes, 28);
  registry::setDword(u"HKCR\\num", u"", 1);
  bytes = 8;
  char16_t buffer[4];
  EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, u"num", buffer, &bytes), LONG(ERROR_INVALID_DATA));
  EXPECT_TRUE(registry::openKeys().empty());  // its own open leaves no handle
}

TEST_F(RegistryTest, DeletedKeyAnswersKeyDeleted) {
  registry::setString(u"HKLM\\SOFTWARE\\Gone\\Sub", u"v", u"x");
  HKEY key = open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gone\\Sub");
  EXPECT_TRUE(registry::deleteKey(u"HKLM\\SOFTWARE\\Gone"));
  EXPECT_FALSE(registry::keyExists(u"HKLM\\SOFTWARE\\Gone\\Sub"));
  DWORD bytes = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, &bytes), LONG(ERROR_KEY_DELETED));
  RegCloseKey(key);
}

TEST_F(RegistryTest, MultiStringBytes) {
  registry::setMultiString(u"HKLM\\SYSTEM\\M", u"list", {u"ab", u"c"});
  HKEY key = open(HKEY_LOCAL_MACHINE, u"SYSTEM\\M");
  char16_t data[8] = {};
  DWORD bytes = sizeof(data), type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"list", nullptr, &type, reinterpret_cast<LPBYTE>(data), &bytes),
            LONG(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_MULTI_SZ);
  EXPECT_EQ(std::u16string(data, bytes / 2), std::u16string(u"ab\0c\0\0", 6));
  RegCloseKey(key);
}

}  // namespace
