// The throwing conversions between the settings' UTF-8 and Windows' UTF-16.
#include <cstring>
#include <functional>
#include <string>

#include "solvik/common/oru/exceptions.h"
#include "oru_strings/print.h"
#include "support/vesk_test.h"
#include "utils/CVeskUtils.h"

namespace {

using solvik::vesk::CVeskUtils;
using NString = oru::basic_string_t<char>;
using WString = oru::basic_string_t<char16_t>;

class VeskUtilsConversion : public vesktest::VeskTest {};

struct Thrown {
  std::string file;
  int32_t line;
  oru::result_t code;
};

Thrown thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const oru::CheckResultFailedException& e) {
    return {e.file() ? e.file() : "(null)", e.line(), e.code()};
  }
  return {"<nothing thrown>", 0, 0};
}

TEST_F(VeskUtilsConversion, FailuresThrowWithTheFixedSourceLineAndCode) {
  NString ff("\xFF");
  NString longText("a text long enough to need a heap block");
  std::u16string longWide(u"a text long enough to need a heap block");
  struct Case {
    const char* what;
    std::function<void()> call;
    bool failHeap;
    int32_t line;
    oru::result_t code;
  } cases[] = {
      {"utf8ToWide FF", [&] { CVeskUtils::utf8ToWide(ff); }, false, 233, 0x80000046},
      {"utf8ToWString FF", [&] { CVeskUtils::utf8ToWString(ff); }, false, 233, 0x80000046},
      {"utf8ToWide no heap", [&] { CVeskUtils::utf8ToWide(longText); }, true, 233, 0x80000041},
      {"wideToUtf8 no heap", [&] { CVeskUtils::wideToUtf8(longWide.c_str()); }, true, 221, 0x80000041},
      {"wstringToUtf8 no heap", [&] { CVeskUtils::wstringToUtf8(longWide); }, true, 221, 0x80000041},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.failHeap) winsim::failHeapAllocation(1);
    Thrown t = thrown(c.call);
    EXPECT_EQ(t.file, "Vesk/source/utils/CVeskUtils");
    EXPECT_EQ(t.line, c.line);
    EXPECT_EQ(t.code, c.code);
    winsim::failHeapAllocation(0);
  }
}

TEST_F(VeskUtilsConversion, NullTextIsEmpty) {
  NString s = CVeskUtils::wideToUtf8(nullptr);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.c_str()[0], '\0');
}

TEST_F(VeskUtilsConversion, EmbeddedNulRoundTrips) {
  const std::u16string original(u"a\0b", 3);
  NString utf8 = CVeskUtils::wstringToUtf8(original);
  EXPECT_EQ(utf8.view(), std::string_view("a\0b", 3));
  EXPECT_EQ(CVeskUtils::utf8ToWString(utf8), original);
  EXPECT_EQ(CVeskUtils::utf8ToWide(utf8).view(), original);
}

TEST_F(VeskUtilsConversion, NamesConvertBothWays) {
  const char16_t* path = u"C:\\Program Files\\J\u00F6rg\\\xD83D\xDE00.exe";
  NString utf8 = CVeskUtils::wideToUtf8(path, &orusim::allocator());
  EXPECT_EQ(utf8.allocator(), &orusim::allocator());
  EXPECT_EQ(utf8.view(), "C:\\Program Files\\J\xC3\xB6rg\\\xF0\x9F\x98\x80.exe");
  WString wide = CVeskUtils::utf8ToWide(utf8);
  EXPECT_EQ(wide, path);
  EXPECT_EQ(wide.allocator(), nullptr);
  // A lone surrogate goes out as its 3-byte form and does not throw.
  EXPECT_EQ(CVeskUtils::wstringToUtf8(u"\xD800").view(), "\xED\xA0\x80");
}

}  // namespace
