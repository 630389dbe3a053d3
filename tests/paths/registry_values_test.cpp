// The small registry readers: local-machine keys, service image paths, string values
// of any length, and ASCII upper-casing.
#include <cstring>

#include "path_test.h"
#include "platform/windows/registry_control.h"
#include "utils/windows/helpers/registry_values.h"

namespace {

using namespace solvik::vesk;
using namespace winsim;
using namespace std::string_literals;
using pathtest::str;

constexpr char16_t kBeep[] = u"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Beep";

class RegistryValuesTest : public pathtest::PathTest {
 protected:
  HKEY openBeep() {
    HKEY key = nullptr;
    EXPECT_TRUE(OpenLocalMachineKey(u"SYSTEM\\CurrentControlSet\\Services\\Beep", &key));
    return key;
  }
};

std::vector<uint8_t> raw(const std::u16string& units, std::vector<uint8_t> extra = {}) {
  std::vector<uint8_t> out(units.size() * 2);
  if (!units.empty()) std::memcpy(out.data(), units.data(), out.size());
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

TEST_F(RegistryValuesTest, OpenLocalMachineKey) {
  EXPECT_FALSE(OpenLocalMachineKey(u"SYSTEM", nullptr));
  HKEY key = reinterpret_cast<HKEY>(0x55);
  EXPECT_FALSE(OpenLocalMachineKey(u"SYSTEM\\Absent", &key));
  EXPECT_EQ(key, nullptr);
  ASSERT_TRUE(OpenLocalMachineKey(u"SYSTEM", &key));
  auto opens = registry::keyOpens();
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[1].function, "RegOpenKeyW");
  EXPECT_EQ(opens[1].parent, HKEY_LOCAL_MACHINE);
  RegCloseKey(key);
}

TEST_F(RegistryValuesTest, ServiceImagePathAsStored) {
  struct Case {
    DWORD type;
    std::vector<uint8_t> data;
    const char16_t* result;  // null: no buffer
  } cases[] = {
      {REG_EXPAND_SZ, raw(u"%SystemRoot%\\x.sys\0"s), u"%SystemRoot%\\x.sys"},
      {REG_SZ, raw(u"\\??\\C:\\x.sys\0"s), u"\\??\\C:\\x.sys"},
      {REG_MULTI_SZ, raw(u"a.sys\0b.sys\0\0"s), u"a.sys"},
      {REG_SZ, raw(u"abc"s), u"abc"},             // no terminator stored
      {REG_SZ, raw(u"ab"s, {'c'}), u"abc"},       // an odd byte count
      {REG_SZ, {}, u""},
      {REG_DWORD, {1, 0, 0, 0}, nullptr},
      {REG_BINARY, raw(u"x\0"s), nullptr},
  };
  for (auto& c : cases) {
    registry::setValue(kBeep, u"ImagePath", c.type, c.data);
    HKEY key = openBeep();
    pathtest::Text path = QueryServiceImagePath(key);
    RegCloseKey(key);
    EXPECT_EQ(str(path.get()), c.result ? std::u16string(c.result) : u"<null>") << c.type;
  }
}

TEST_F(RegistryValuesTest, ServiceImagePathFailures) {
  registry::createKey(kBeep);
  HKEY key = openBeep();
  EXPECT_EQ(QueryServiceImagePath(key), nullptr);  // no value
  registry::setString(kBeep, u"ImagePath", u"x.sys");
  registry::failQuery(2, ERROR_ACCESS_DENIED);  // the second read
  EXPECT_EQ(QueryServiceImagePath(key), nullptr);
  pathtest::failArrayAllocation(1);
  EXPECT_EQ(QueryServiceImagePath(key), nullptr);
  RegCloseKey(key);
}

TEST_F(RegistryValuesTest, StringValuesOfAnyLength) {
  std::u16string longText(300, u'p');
  struct Case {
    DWORD type;
    std::vector<uint8_t> data;
    bool result;
    std::u16string text;
    size_t reads;
  } cases[] = {
      {REG_SZ, raw(u"C:\\Tools\0"s), true, u"C:\\Tools", 1},
      {REG_EXPAND_SZ, raw(u"%windir%\0"s), true, u"%windir%", 1},
      {REG_SZ, raw(longText + u'\0'), true, longText, 2},  // 602 bytes: past the first 256
      {REG_SZ, raw(u"abc"s), true, u"abc", 1},             // no terminator stored
      {REG_SZ, raw(u"ab\0cd\0"s), true, u"ab", 1},         // nothing after the terminator
      {REG_SZ, raw(u"ab"s, {'c'}), true, u"ab", 1},        // an odd last byte is no character
      {REG_SZ, {}, true, u"", 1},
      {REG_MULTI_SZ, raw(u"a\0\0"s), false, u"old", 1},
      {REG_DWORD, {7, 0, 0, 0}, false, u"old", 1},
  };
  for (auto& c : cases) {
    registry::setValue(kBeep, u"Path", c.type, c.data);
    HKEY key = openBeep();
    size_t before = registry::valueQueries().size();
    oru::wstring_t text(u"old");
    DWORD type = 99;
    EXPECT_EQ(RegQueryStringValue(key, u"Path", &type, text), c.result) << c.type;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(text, std::u16string_view(c.text));
    EXPECT_EQ(registry::valueQueries().size() - before, c.reads);
    RegCloseKey(key);
  }
}

TEST_F(RegistryValuesTest, StringValueGrowsUntilItFits) {
  registry::setString(kBeep, u"Path", std::u16string(1000, u'q'));
  HKEY key = openBeep();
  oru::wstring_t text;
  ASSERT_TRUE(RegQueryStringValue(key, u"Path", nullptr, text));
  EXPECT_EQ(text.size(), 1000u);
  auto queries = registry::valueQueries();
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0].bytesOffered, 256u);
  EXPECT_EQ(queries[1].bytesOffered, 4004u);  // twice the size reported
  EXPECT_FALSE(RegQueryStringValue(key, u"Absent", nullptr, text));
  RegCloseKey(key);
}

TEST_F(RegistryValuesTest, UpperCaseAsciiOnly) {
  char16_t text[] = u"abz{`AZ\u00e9\u0444";
  UpperCaseAsciiW(text);
  EXPECT_EQ(std::u16string(text), u"ABZ{`AZ\u00e9\u0444");
  UpperCaseAsciiW(nullptr);
}

}  // namespace
