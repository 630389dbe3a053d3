// The code maps, the internet-address test, the MD5 fold, the action names and the
// WOW64 answer.
#include <string>

#include "platform/windows/system_control.h"
#include "solvik/common/tessel/tessel_string.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/code_maps.h"
#include "utils/windows/helpers/wow64_check.h"

namespace {

using vesktest::VeskTest;

class SmallRoutinesTest : public VeskTest {};

TEST_F(SmallRoutinesTest, ObjectStatusOfVerdictFlags) {
  struct Case {
    uint32_t flags;
    uint32_t status;
  };
  const Case cases[] = {
      {8, 38}, {8 | 4, 38}, {8 | 0x20, 38}, {0x20, 15}, {0x20 | 4, 15}, {0, 34}, {2, 34}, {4, 33},
  };
  for (const Case& c : cases) EXPECT_EQ(GetObjStatus(c.flags), c.status) << "flags " << c.flags;
  EXPECT_TRUE(traceTexts().empty()) << "known values are not logged";
}

TEST_F(SmallRoutinesTest, UnknownVerdictIsLoggedAndGivesZero) {
  EXPECT_EQ(GetObjStatus(6), 0u);
  EXPECT_EQ(GetObjStatus(1), 0u);
  EXPECT_EQ(traceTexts(300), (std::vector<std::string>{"vesk\tGetObjStatus unknown Value = 6",
                                                       "vesk\tGetObjStatus unknown Value = 1"}));
}

TEST_F(SmallRoutinesTest, AnswerFlagsToCacheValueFirstMatchWins) {
  struct Case {
    uint32_t flags;
    uint32_t verdict;
  };
  const Case cases[] = {
      {0, 1}, {4, 2}, {5, 2}, {4 | 2 | 8, 2}, {1, 4}, {1 | 2 | 8, 4}, {2, 3}, {2 | 8, 3}, {8, 5}, {0x10, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(AnswerToVerdict(c.flags), c.verdict) << "flags " << c.flags;
}

TEST_F(SmallRoutinesTest, ActionNames) {
  struct Case {
    uint32_t action;
    std::u16string name;
  };
  const Case cases[] = {{16, u"Set.Hook"}, {24, u"Driver.Start"}, {0, u""}, {17, u""}, {0x18 + 1, u""}};
  for (const Case& c : cases) {
    tessel::TesselString name;
    name.assign(u"left over");
    GetActionName(c.action, name);
    EXPECT_EQ(std::u16string(name.c_str(), name.length()), c.name) << "action " << c.action;
  }
}

struct UrlCase {
  const char* name;
  const char16_t* text;
  bool url;
};
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class InetUrlTest : public VeskTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(InetUrlTest, FindsTheSchemesAnywhereWithoutRegardToAsciiCase) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(IsInetUrl(c.text), c.url);
  // The line never carries the text itself.
  EXPECT_EQ(traceTexts(400), std::vector<std::string>{"vesk\tis inet url? '<stripped>'"});
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InetUrlTest,
    ::testing::Values(UrlCase{"Http", u"http://example.com/a", true}, UrlCase{"HttpsUpper", u"HTTPS://EXAMPLE", true},
                      UrlCase{"FtpMixed", u"fTp:host", true}, UrlCase{"FileInTheMiddle", u"C:\\dir\\file:name", true},
                      UrlCase{"Rtsp", u"rtsp:", true}, UrlCase{"Www", u"see www.example.com", true},
                      UrlCase{"WwwUpper", u"WWW.X", true}, UrlCase{"AtTheVeryEnd", u"xhttp:", true},
                      UrlCase{"SchemeWithoutColon", u"http//x", false}, UrlCase{"Prefix", u"htt", false},
                      UrlCase{"PlainPath", u"C:\\Windows\\notepad.exe", false}, UrlCase{"Empty", u"", false},
                      // Dotless i upper-cases to I under a locale's rules; only A-Z fold here.
                      UrlCase{"DotlessI", u"f\u0131le:", false},
                      UrlCase{"FullwidthH", u"\uFF28TTP:", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmallRoutinesTest, NullTextIsNoUrlAndLogsNothing) {
  EXPECT_FALSE(IsInetUrl(nullptr));
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(SmallRoutinesTest, Md5FoldsToSixtyFourBits) {
  struct Case {
    uint8_t md5[16];
    uint64_t folded;
    const char* line;
  };
  const Case cases[] = {
      {{0}, 0, "vesk\tmd5 hash: 0"},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0x0808080808080808ull, "vesk\tmd5 hash: 808080808080808"},
      // w0 = 0x000000FF, w1 = 0x80000000, w2 = 0x0000FF00, w3 = 0x00000001
      {{0xFF, 0, 0, 0, 0, 0, 0, 0x80, 0, 0xFF, 0, 0, 1, 0, 0, 0}, 0x800000010000FFFFull,
       "vesk\tmd5 hash: 800000010000ffff"},
  };
  for (const Case& c : cases) {
    tesselsim::clearTrace();
    uint64_t folded = 0x1234;
    FoldMd5To64(c.md5, folded);
    EXPECT_EQ(folded, c.folded);
    EXPECT_EQ(traceTexts(400), std::vector<std::string>{c.line});
  }
}

struct Wow64Case {
  const char* name;
  bool present;
  bool answer;
  DWORD failure;  // IsWow64Process fails with this
  bool expected;
};
void PrintTo(const Wow64Case& c, std::ostream* os) { *os << c.name; }

class Wow64Test : public VeskTest, public ::testing::WithParamInterface<Wow64Case> {};

TEST_P(Wow64Test, AnswerIsLookedUpOnceAndKept) {
  const Wow64Case& c = GetParam();
  if (!c.present) winsim::os::removeIsWow64Process();
  winsim::os::setWow64(c.answer);
  if (c.failure) winsim::os::failIsWow64Process(c.failure);
  Wow64Cache cache;
  EXPECT_EQ(cache.isWow64(), c.expected);
  winsim::os::setWow64(!c.answer);  // changes after the first call are not seen
  EXPECT_EQ(cache.isWow64(), c.expected);
  EXPECT_EQ(cache.isWow64(), c.expected);
  EXPECT_EQ(winsim::os::procAddressCalls("IsWow64Process"), 1u);
  EXPECT_EQ(winsim::os::isWow64ProcessCalls(), c.present ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Kernel32, Wow64Test,
                         ::testing::Values(Wow64Case{"Missing", false, true, 0, false},
                                           Wow64Case{"False", true, false, 0, false},
                                           Wow64Case{"True", true, true, 0, true},
                                           Wow64Case{"CallFails", true, true, ERROR_ACCESS_DENIED, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
