// The application item: trust-group names, default group and info parts, the item made
// from a record and written back, the identity test, and the once-per-process report of
// command lines set as names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "config/apps/AppGroupInfo.h"
#include "config/apps/AppInfoParts.h"
#include "config/apps/CApplication.h"
#include "config/apps/trust_groups.h"
#include "platform/windows/diagnostics_control.h"
#include "utils/CVeskUtils.h"

namespace {

using namespace solvik::vesk;
using vesktest::AppRecordSpec;
using vesktest::appSpec;
using vesktest::specOf;

// Builds the copy from pointer and length rather than up to a terminator, so a zero unit inside a
// string would survive and show up in a comparison.
std::u16string wide(const oru::wstring_t& s) { return std::u16string(s.data(), s.size()); }
std::string utf8(const oru::string_t& s) { return std::string(s.data(), s.size()); }

// Fills the vector by push_back, so the ids keep the order of the braces. The launch chain
// comparisons rely on that order.
oru::vector_t<uint32_t> ids(std::initializer_list<uint32_t> list) {
  oru::vector_t<uint32_t> v;
  for (uint32_t id : list) v.push_back(id);
  return v;
}

// ---- trust groups ----

TEST(TrustGroups, NamesOfLevels) {
  // Levels 0 to 2 have names of their own. Level 3 and the out-of-range samples 7 and -1 all give
  // QXAppUntrusted, so the mapping does not reverse: -1 becomes QXAppUntrusted, and that name
  // reads back as 3.
  const std::pair<int32_t, std::u16string> cases[] = {
      {0, u"QXAppTrusted"},   {1, u"QXAppRestrictedLow"}, {2, u"QXAppRestrictedHi"},
      {3, u"QXAppUntrusted"}, {7, u"QXAppUntrusted"},     {-1, u"QXAppUntrusted"},
  };
  for (auto& [level, name] : cases) EXPECT_EQ(getTrustGroupName(level), name) << level;
  EXPECT_STREQ(getTrustGroupNameUtf8(1), "QXAppRestrictedLow");
  // The node id is not the level plus a constant: level 0 gives 0x80000003 and level 1 gives
  // 0x80000005, skipping 0x80000004. Unlike the name, an unknown level has no fallback here: level
  // 4 gives 0 and not the id of the untrusted group.
  EXPECT_EQ(getTrustGroupNodeId(0), 0x80000003u);
  EXPECT_EQ(getTrustGroupNodeId(1), 0x80000005u);
  EXPECT_EQ(getTrustGroupNodeId(2), 0x80000006u);
  EXPECT_EQ(getTrustGroupNodeId(3), 0x80000007u);
  EXPECT_EQ(getTrustGroupNodeId(4), 0u);
}

TEST(TrustGroups, LevelOfANameIgnoresCaseWithTheSystemTable) {
  // The whole string has to match apart from case. A shortened name, a trailing blank and the
  // empty string each give -1, which callers must tell apart from level 0, the trusted group.
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"QXAppTrusted", 0},
      {u"qxapptrusted", 0},
      {u"QXAPPRESTRICTEDLOW", 1},
      {u"QxAppRestrictedHi", 2},
      {u"qxappuntrusted", 3},
      {u"QXAppRestricted", -1},
      {u"QXAppTrusted ", -1},
      {u"", -1},
      // A dotless i does not fold onto an ASCII letter, whatever a C locale would do.
      {u"QXAppTrusted\u0131", -1},
      {u"QXApp\u0130rusted", -1},
  };
  for (auto& [name, level] : cases) EXPECT_EQ(getRestrictionGroupByName(name), level);
}

// ---- default group ----

struct GroupCase {
  // Input path, and then what must come out of it: the level of the first segment (-1 if it names
  // no group), the text after the first slash in UTF-8, and the path printed again.
  std::u16string path;
  int32_t level;
  std::string subGroups;
  std::u16string text;
};

TEST(AppGroupInfoTest, ParsesAndPrintsGroupPaths) {
  // Parsing and printing are not exact inverses. "Other/Sub" keeps "Sub" as its sub-group path,
  // but without a known level it prints as an empty text. "QXAppRestrictedHi/" loses its trailing
  // slash, and "qxapptrusted" comes back in the standard spelling. Only the first slash divides
  // the path, so "A//B" stays whole.
  const GroupCase cases[] = {
      {u"", -1, "", u""},
      {u"qxapptrusted", 0, "", u"QXAppTrusted"},
      {u"QXAppRestrictedLow/Games/Online", 1, "Games/Online", u"QXAppRestrictedLow/Games/Online"},
      {u"Other/Sub", -1, "Sub", u""},
      {u"/Sub", -1, "Sub", u""},
      {u"QXAppRestrictedHi/", 2, "", u"QXAppRestrictedHi"},
      {u"QXAppUntrusted/A//B", 3, "A//B", u"QXAppUntrusted/A//B"},
      {u"QXAppTrusted/Spi\u00e9le", 0, "Spi\xc3\xa9le", u"QXAppTrusted/Spi\u00e9le"},
  };
  for (const GroupCase& c : cases) {
    AppGroupInfo info(c.path);
    EXPECT_EQ(info.level, c.level);
    EXPECT_EQ(utf8(info.subGroupPath), c.subGroups);
    EXPECT_EQ(wide(info.toString()), c.text);
  }
  EXPECT_EQ(wide(AppGroupInfo().toString()), u"");
}

TEST(AppGroupInfoTest, AppendAndSplitSubGroups) {
  AppGroupInfo a(u"QXAppTrusted/A");
  // Appending to a path that is not empty first adds a slash, even when the new piece is empty:
  // "A" becomes "A/". An empty path gets no slash, which is why X and Y below join to "X/Y" and
  // not "/X/Y".
  a.appendSubGroup(u"");
  EXPECT_EQ(utf8(a.subGroupPath), "A/");
  AppGroupInfo none(u"QXAppTrusted");
  none.appendSubGroup(u"");
  EXPECT_EQ(utf8(none.subGroupPath), "");
  none.appendSubGroup(u"X");
  none.appendSubGroup(u"Y");
  EXPECT_EQ(utf8(none.subGroupPath), "X/Y");

  // Empty pieces count. "A//B" has two slashes and gives three pieces, the middle one empty, and
  // "A/" gives two. An empty sub-group path gives no pieces at all, not a single empty one.
  const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
      {u"QXAppTrusted", {}},
      {u"QXAppTrusted/A", {u"A"}},
      {u"QXAppTrusted/A//B", {u"A", u"", u"B"}},
      {u"QXAppTrusted/A/", {u"A", u""}},
  };
  for (auto& [path, pieces] : cases) {
    oru::vector_t<oru::wstring_t> out;
    AppGroupInfo(path).splitSubGroups(out);
    std::vector<std::u16string> got;
    for (auto& piece : out) got.push_back(wide(piece));
    EXPECT_EQ(got, pieces);
  }
}

// ---- info parts ----

struct PartsCase {
  // The info text as a record carries it, the three parts expected from it in UTF-8, and the text
  // printed from those parts.
  std::u16string info;
  std::string part0, part1, part2;
  std::u16string text;
};

TEST(AppInfoPartsTest, SplitsOnlyAtTheTwoUnitSeparator) {
  // Two separators are needed before anything is stored: "a,/b" has one, so even part 0 stays
  // empty. A fourth part is dropped. In ",,/x,//y" the first comma is plain text, because a comma
  // and not a slash follows it; the parts are therefore ",", "x" and "/y". Three empty parts print
  // as an empty text, without separators.
  const PartsCase cases[] = {
      {u"", "", "", "", u""},
      {u"a,/b", "", "", "", u""},
      {u"a,b/c", "", "", "", u""},
      {u"a,/b,/c", "a", "b", "c", u"a,/b,/c"},
      {u"a,/b,/c,/d", "a", "b", "c", u"a,/b,/c"},
      {u",/,/x", "", "", "x", u",/,/x"},
      {u",,/x,//y", ",", "x", "/y", u",,/x,//y"},
      {u",/,/", "", "", "", u""},
      {u"\u00fc,/b,/c", "\xc3\xbc", "b", "c", u"\u00fc,/b,/c"},
  };
  for (const PartsCase& c : cases) {
    AppInfoParts parts(c.info);
    EXPECT_EQ(utf8(parts.part(0)), c.part0);
    EXPECT_EQ(utf8(parts.part(1)), c.part1);
    EXPECT_EQ(utf8(parts.part(2)), c.part2);
    EXPECT_EQ(wide(parts.toString()), c.text);
    // What toString writes reads back as the same parts.
    AppInfoParts again(wide(parts.toString()));
    EXPECT_EQ(utf8(again.part(0)), c.part0);
    EXPECT_EQ(utf8(again.part(2)), c.part2);
  }
  AppInfoParts set;
  set.setPart2(u"only");
  // Both separators are written although parts 0 and 1 are empty. They hold the position, so
  // "only" reads back as part 2.
  EXPECT_EQ(wide(set.toString()), u",/,/only");
  set.setPart0(u"zero");
  EXPECT_EQ(wide(set.getPart0()), u"zero");
  EXPECT_EQ(wide(set.getPart1()), u"");
}

// ---- the item from a record and back ----

class ApplicationItemTest : public vesktest::AppRecordsTest {};

// The common starting record for the round-trip, failure and copy tests. Its info text fills part
// 2 only, and its one items entry is there to show what an item does not carry over.
AppRecordSpec onlineGame() {
  AppRecordSpec s = appSpec(20, 0x80000012, u"C:\\Games\\online.exe", 0x401);
  s.hash = 0x2020;
  s.info = u",/,/Online Game";
  s.groupPath = u"QXAppRestrictedLow/Games/Online";
  s.items = {{7, 8, {1, 2}}};
  return s;
}

TEST_F(ApplicationItemTest, MadeFromARecordWithItsUpdateLine) {
  cApplication record;
  ASSERT_EQ(vesktest::fillAppRecord(record, onlineGame()), 0u);
  CApplication item(record);
  EXPECT_EQ(item.getId(), 20u);
  EXPECT_EQ(item.getParentId(), 0x80000012u);
  EXPECT_EQ(item.getFlags(), 0x401u);
  EXPECT_EQ(item.getHash(), 0x2020u);
  // The count belongs to CApplicationPtr holders. This item lives on the stack and no pointer
  // holds it, so the count is 0.
  EXPECT_EQ(item.useCount(), 0u);
  EXPECT_EQ(utf8(item.getNameUtf8()), "C:\\Games\\online.exe");
  AppGroupInfo group = item.getGroupInfo();
  EXPECT_EQ(group.level, 1);
  EXPECT_EQ(utf8(group.subGroupPath), "Games/Online");
  EXPECT_EQ(utf8(item.getInfoParts().part(2)), "Online Game");
  // The trace prints the parent id as a signed 32-bit number: 0x80000012 is 2147483666, and less
  // 4294967296 that is -2147483630. The flags are printed in hexadecimal without a prefix.
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tCApplication::update: id: 20, parentId: -2147483630, name: "
                                                      "C:\\Games\\online.exe, flags=401, sInfo: ,/,/Online Game"}));
}

TEST_F(ApplicationItemTest, WrittenBackEqualButWithoutItems) {
  cApplication record;
  ASSERT_EQ(vesktest::fillAppRecord(record, onlineGame()), 0u);
  CApplication item(record);
  // Building the item has already traced its update line at level 400. Without this, the check for
  // exactly one convert line below would see two.
  tesselsim::clearTrace();
  cApplication out;
  EXPECT_EQ(item.convert(out), 0u);
  AppRecordSpec want = onlineGame();
  want.items.clear();  // the item keeps no items
  EXPECT_EQ(specOf(out), want);
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tCApplication::convert: id: 20, parentId: -2147483630, "
                                                      "name: C:\\Games\\online.exe, flags=401"}));
}

TEST_F(ApplicationItemTest, LaunchChainOnlyUnderItsFlag) {
  AppRecordSpec spec = appSpec(0x20000029, 0x80000005, u"C:\\Windows\\explorer.exe", 0x204001);
  spec.launchChain = {10, 22};
  cApplication withFlag;
  vesktest::fillAppRecord(withFlag, spec);
  CApplication chain(withFlag);
  oru::vector_t<uint32_t> got;
  chain.getLaunchChain(got);
  EXPECT_TRUE(chain.isLaunchChainEqual(ids({10, 22})));
  EXPECT_EQ(got.size(), 2u);
  // The chain line follows the update line, so it is the last one. The item without the flag
  // further down writes the update line alone.
  EXPECT_EQ(traceTexts(400).back(), "vesk\tlaunch chain of 2 items");
  cApplication back;
  EXPECT_EQ(chain.convert(back), 0u);
  EXPECT_EQ(specOf(back).launchChain, (std::vector<uint32_t>{10, 22}));

  // Ids without the flag are dropped, and none are written back.
  spec.flags = 0x1;
  cApplication withoutFlag;
  vesktest::fillAppRecord(withoutFlag, spec);
  tesselsim::clearTrace();
  CApplication plain(withoutFlag);
  // `got` still holds 10 and 22 from the first item. The call has to empty it, not merely leave it
  // untouched when there is no chain.
  plain.getLaunchChain(got);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(traceTexts(400).size(), 1u);
  cApplication plainBack;
  EXPECT_EQ(plain.convert(plainBack), 0u);
  EXPECT_TRUE(plainBack.launchChain.empty());
}

TEST_F(ApplicationItemTest, DefaultGroupWithoutLevelWritesNoPath) {
  CApplication item;
  EXPECT_EQ(item.getGroupInfo().level, -1);
  // A sub-group path without a level prints as an empty text, as "Other/Sub" does above. The
  // record therefore gets no path, and "Games" is gone after the round trip.
  item.setGroupInfo(AppGroupInfo(-1, oru::string_t("Games")));
  cApplication out;
  EXPECT_EQ(item.convert(out), 0u);
  EXPECT_TRUE(out.groupPath.empty());
  CApplication again(out);
  EXPECT_EQ(again.getGroupInfo().level, -1);
  EXPECT_TRUE(again.getGroupInfo().subGroupPath.empty());
}

TEST_F(ApplicationItemTest, MissingStringsReadAsEmptyAndBitsAreCarried) {
  cApplication record;  // strings never filled
  record.id = 5;
  // The top bit checks that the flags stay 64 bits wide on the way in and out, and that bits the
  // item has no use for are carried along.
  record.flags = kAppFlagWebBrowser | 0x8000000000000000ull | kAppFlagDefaultDeny;
  CApplication item(record);
  EXPECT_TRUE(item.getNameUtf8().empty());
  EXPECT_TRUE(item.getName().empty());
  EXPECT_TRUE(item.hasDefaultDenyMark());
  item.setName(nullptr);
  EXPECT_TRUE(item.getNameUtf8().empty());
  cApplication out;
  EXPECT_EQ(item.convert(out), 0u);
  EXPECT_EQ(out.flags, record.flags);
  item.clearFlags(kAppFlagDefaultDeny);
  EXPECT_FALSE(item.hasDefaultDenyMark());
}

TEST_F(ApplicationItemTest, ConvertReturnsTheFirstHeapFailure) {
  cApplication record;
  AppRecordSpec spec = onlineGame();
  spec.flags |= kAppFlagLaunchChain;
  spec.launchChain = {1, 2};
  vesktest::fillAppRecord(record, spec);
  CApplication item(record);
  cApplication out;
  tesselsim::failHeapAllocation(1);  // the name
  EXPECT_EQ(item.convert(out), 0x80000041u);
  tesselsim::failHeapAllocation(0);
  // The failed name does not end the conversion. Hash, info parts, group path, flags and launch
  // chain are still written, so the expected record lacks only the name and the items, while the
  // return value reports the failure.
  AppRecordSpec want = spec;
  want.items.clear();
  want.name.clear();
  EXPECT_EQ(specOf(out), want);
}

TEST_F(ApplicationItemTest, NamesAreRecordStringsAndUtf8Inside) {
  CApplication item;
  tessel::TesselString name = vesktest::recordText(u"C:\\Spi\u00e9le\\a.exe");
  item.setName(&name);
  EXPECT_EQ(utf8(item.getNameUtf8()), "C:\\Spi\xc3\xa9le\\a.exe");
  EXPECT_EQ(vesktest::textOf(item.getName()), u"C:\\Spi\u00e9le\\a.exe");
  EXPECT_TRUE(item.isNamedUtf8("C:\\Spi\xc3\xa9le\\a.exe"));
  // Names are compared exactly, case included, unlike the names of trust groups. A caller that
  // wants Windows path semantics has to fold the case itself.
  EXPECT_FALSE(item.isNamedUtf8("c:\\spi\xc3\xa9le\\a.exe"));
}

TEST_F(ApplicationItemTest, LoneSurrogateInANameComesBackUnchanged) {
  cApplication record;
  // 0xD800 is the first half of a surrogate pair and has no second half here, so it has no valid
  // UTF-8 form. Names are held in UTF-8, so a strict conversion would replace the unit and the
  // name would come back altered.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  record.m_sName.assign(lone);
  CApplication item(record);
  cApplication out;
  EXPECT_EQ(item.convert(out), 0u);
  EXPECT_EQ(vesktest::textOf(out.m_sName), std::u16string(lone));
}

TEST_F(ApplicationItemTest, OneReportForTwoCommandLineNames) {
  cApplication first;
  vesktest::fillAppRecord(first, appSpec(1, 0x80000003, u"C:\\Windows\\system32\\cmd.exe \"/c start x.exe\""));
  cApplication second;
  vesktest::fillAppRecord(second, appSpec(2, 0x80000003, u"cmd.exe \"y\""));
  cApplication plain;
  vesktest::fillAppRecord(plain, appSpec(3, 0x80000003, u"C:\\Windows\\system32\\cmd.exe"));
  // The plain path has to come first. Once the report has fired, silence would no longer show that
  // a name without arguments is accepted.
  CApplication p(plain);
  EXPECT_TRUE(winsim::diagnostics::reports().empty());
  CApplication a(first);
  CApplication b(second);
  auto reports = winsim::diagnostics::reports();
  // An assertion rather than an expectation, since the next lines read the first element.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, 0x42849FD0u);
  EXPECT_EQ(reports[0].text, "Invalid cApplication::m_sName");
  EXPECT_TRUE(CApplication::invalidNameDiagnostic().fired());
  // The names are kept as they came.
  EXPECT_EQ(utf8(a.getNameUtf8()), "C:\\Windows\\system32\\cmd.exe \"/c start x.exe\"");
  EXPECT_EQ(utf8(b.getNameUtf8()), "cmd.exe \"y\"");
  // A third command line, this time through the setter, must not add a second report.
  b.setName(u"cmd.exe \"z\"");
  EXPECT_EQ(winsim::diagnostics::reports().size(), 1u);
}

TEST_F(ApplicationItemTest, CopyAndCloneTakeEverything) {
  cApplication record;
  AppRecordSpec spec = onlineGame();
  spec.flags |= kAppFlagLaunchChain | kAppFlagSigned;
  spec.launchChain = {4, 5};
  vesktest::fillAppRecord(record, spec);
  CApplication item(record);
  CApplication copy(item);
  CApplicationPtr clone = item.clone();
  // The count is not copied with the contents. The copy starts at 0, and the clone has 1 for the
  // pointer that clone() returned.
  EXPECT_EQ(copy.useCount(), 0u);
  EXPECT_EQ(clone->useCount(), 1u);
  for (const CApplication* c : {&copy, clone.get()}) {
    cApplication out;
    EXPECT_EQ(c->convert(out), 0u);
    spec.items.clear();
    EXPECT_EQ(specOf(out), spec);
  }
  // The clone must share no text with its source. The source had an empty part 0 from the start,
  // so finding it empty below proves that the change stayed in the clone.
  clone->setName(u"other");
  clone->setPart0(u"changed");
  EXPECT_EQ(utf8(item.getNameUtf8()), "C:\\Games\\online.exe");
  EXPECT_TRUE(item.getInfoParts().part(0).empty());
  // Copying the pointer, unlike cloning, shares the object and raises its count.
  CApplicationPtr second = clone;
  EXPECT_EQ(clone->useCount(), 2u);
}

TEST_F(ApplicationItemTest, LaunchChainSetAndCompared) {
  CApplication item;
  item.setFlags(0x2);
  item.setLaunchChain(ids({1, 2}));
  // Setting a chain also sets its flag bits and keeps those already there: 0x2 and 0x204001
  // together make 0x204003. Without them, convert would not write the chain.
  EXPECT_EQ(item.getFlags(), 0x2u | 0x204001u);
  EXPECT_TRUE(item.isLaunchChainEqual(ids({1, 2})));
  EXPECT_FALSE(item.isLaunchChainEqual(ids({2, 1})));
  EXPECT_FALSE(item.isLaunchChainEqual(ids({1})));
  EXPECT_TRUE(item.launchChainStartsWith(1));
  EXPECT_FALSE(item.launchChainStartsWith(2));
  EXPECT_TRUE(item.launchChainContains(2));
  EXPECT_FALSE(item.launchChainContains(3));
  // Filled beforehand with three ids, so that a call that appended would give five entries instead
  // of two.
  oru::vector_t<uint32_t> out = ids({9, 9, 9});
  item.getLaunchChain(out);
  EXPECT_EQ(out.size(), 2u);
  CApplication empty;
  // An empty chain starts with nothing, not even id 0, so the first element must not be read
  // before the size is checked.
  EXPECT_FALSE(empty.launchChainStartsWith(0));
  EXPECT_TRUE(empty.isLaunchChainEqual(oru::vector_t<uint32_t>()));
}

// ---- identity ----

struct SameCase {
  // One question put to item A about item B. The two sides are not interchangeable: the signed
  // flag counts on A, the 0x100 flag on B. `what` labels a failed case.
  const char* what;
  uint64_t hashA, hashB;
  uint64_t flagsA, flagsB;
  std::u16string infoA, infoB;
  uint32_t signatureInfo;
  bool same;
};

TEST_F(ApplicationItemTest, IdentityTest) {
  // Equal hashes settle it at once, two zeros included. Otherwise an unsigned A matches on an
  // equal part 0, or on an equal part 2 if B has 0x100. A signed A with bit 4 clear in
  // signatureInfo does not match even on part 0; with the bit set, an equal part 1, the signer, is
  // enough, and part 0 still counts when the signers differ. Empty parts never match each other,
  // and case matters.
  const SameCase cases[] = {
      {"equal nonzero hashes, other parts", 5, 5, 0, 0, u"a,/b,/c", u"x,/y,/z", 0, true},
      {"both hashes zero", 0, 0, kAppFlagSigned, 0, u"", u"", 0, true},
      {"equal part 0", 1, 2, 0, 0, u"p,/b,/c", u"p,/y,/z", 0, true},
      {"part 0 empty on both", 1, 2, 0, 0, u",/b,/c", u",/b,/c", 0, false},
      {"signed, bit 4 clear: not even part 0", 1, 2, kAppFlagSigned, 0, u"p,/s,/c", u"p,/s,/c", 0, false},
      {"signed, bit 4 set, equal signer", 1, 2, kAppFlagSigned, 0, u"a,/s,/c", u"x,/s,/z", 4, true},
      {"signed, bit 4 set, other signer, equal part 0", 1, 2, kAppFlagSigned, 0, u"p,/s,/c", u"p,/t,/z", 4, true},
      {"signed, empty signers", 1, 2, kAppFlagSigned, 0, u"a,/,/c", u"x,/,/z", 4, false},
      {"unsigned: the signer does not count", 1, 2, 0, kAppFlagSigned, u"a,/s,/c", u"x,/s,/z", 4, false},
      {"other has 0x100: part 2 counts", 1, 2, 0, kAppFlagCloudAnswer, u"a,/b,/v", u"x,/y,/v", 0, true},
      {"other lacks 0x100", 1, 2, kAppFlagCloudAnswer, 0, u"a,/b,/v", u"x,/y,/v", 0, false},
      {"other has 0x100, part 2 empty", 1, 2, 0, kAppFlagCloudAnswer, u",/,/", u",/,/", 0, false},
      {"parts differ in case", 1, 2, 0, 0, u"P,/b,/c", u"p,/b,/c", 0, false},
  };
  for (const SameCase& c : cases) {
    CApplication a;
    a.setHash(c.hashA);
    a.setFlags(c.flagsA);
    a.setInfoParts(AppInfoParts(c.infoA));
    CApplication b;
    b.setHash(c.hashB);
    b.setFlags(c.flagsB);
    b.setInfoParts(AppInfoParts(c.infoB));
    // Only A is asked. Swapping the items can change the answer: with part 2 equal and 0x100 on B
    // the result is true, and with the flag on A instead it is false.
    EXPECT_EQ(a.isSameApplication(b, c.signatureInfo), c.same) << c.what;
  }
}

}  // namespace
