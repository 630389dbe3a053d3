// Reading the Session Manager's pending renames and splitting them into pairs; the
// data comes from any process that may write the value, so malformed data must stay
// inside its bytes (the buffers here are exactly as large as the data, for ASan).
#include <cstring>
#include <vector>

#include "path_test.h"
#include "platform/windows/registry_control.h"
#include "utils/windows/helpers/pending_renames.h"

namespace {

using namespace solvik::vesk;
using namespace winsim;
using namespace std::string_literals;
using pathtest::narrow;
using pathtest::str;

constexpr char16_t kSessionManager[] = u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char16_t kValue[] = u"PendingFileRenameOperations";

// UTF-16 units as raw bytes, `extra` trailing bytes (odd sizes) appended.
std::vector<uint8_t> bytesOf(const std::u16string& units, std::vector<uint8_t> extra = {}) {
  std::vector<uint8_t> out(units.size() * 2);
  if (!units.empty()) std::memcpy(out.data(), units.data(), out.size());
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Parses a copy of `bytes` held in a buffer of exactly that size.
Pairs parse(const std::vector<uint8_t>& bytes, bool* ok = nullptr) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  std::vector<PendingRenamePair> pairs;
  bool result = ParsePendingFileRenameOperations(exact.get(), static_cast<uint32_t>(bytes.size()), pairs);
  if (ok) *ok = result;
  Pairs out;
  for (auto& p : pairs) out.emplace_back(str(p.source.get()), str(p.target.get()));
  return out;
}

class PendingRenamesTest : public pathtest::PathTest {};

TEST_F(PendingRenamesTest, WellFormedLists) {
  using S = std::u16string;
  struct Case {
    S data;
    Pairs pairs;
  } cases[] = {
      {u"\\??\\c:\\a\0!\\??\\C:\\b\0\\??\\c:\\x\0\0\0"s,
       {{u"C:\\A", u"C:\\B"}, {u"C:\\X", u"<null>"}}},
      {u"\\??\\c:\\a\0\\??\\c:\\b\0\0"s, {{u"C:\\A", u"C:\\B"}}},
      {u"c:\\a\0c:\\b\0\0"s, {{u"C:\\A", u"C:\\B"}}},          // no prefixes
      {u"\\??\\a\0\\??\\!\\??\\b\0\0"s, {{u"A", u"!\\??\\B"}}},  // only one prefix goes
      {u"\0x\0\\??\\c:\\d\0\0\0"s, {{u"C:\\D", u"<null>"}}},      // an empty source skips its pair
      {u""s, {}},
      {u"\0"s, {}},
  };
  for (auto& c : cases) EXPECT_EQ(parse(bytesOf(c.data)), c.pairs) << narrow(c.data);
}

TEST_F(PendingRenamesTest, MalformedDataStaysInsideItsBytes) {
  using S = std::u16string;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Pairs pairs;
  } cases[] = {
      {"unterminated source", bytesOf(u"abc"s), {}},
      {"source without room for a target", bytesOf(u"abc\0"s), {}},
      {"unterminated target", bytesOf(u"a\0bc"s), {{u"A", u"BC"}}},
      {"odd trailing byte", bytesOf(u"a\0b\0"s, {0x41}), {{u"A", u"B"}}},
      {"odd byte as the target", bytesOf(u"a\0"s, {0x41}), {}},
      {"one byte", {0x41}, {}},
      {"no terminator anywhere", bytesOf(S(4096, u'x')), {}},
      {"well-formed, then a dangling source", bytesOf(u"a\0b\0c"s), {{u"A", u"B"}}},
      {"a deletion at the very end", bytesOf(u"\\??\\c:\\x\0\0"s), {{u"C:\\X", u"<null>"}}},
  };
  for (auto& c : cases) EXPECT_EQ(parse(c.bytes), c.pairs) << c.what;
  std::vector<PendingRenamePair> none;
  EXPECT_TRUE(ParsePendingFileRenameOperations(nullptr, 10, none));
  EXPECT_TRUE(none.empty());
}

TEST_F(PendingRenamesTest, ParseWithoutMemoryKeepsWhatItMade) {
  auto data = bytesOf(u"\\??\\c:\\a\0\\??\\c:\\b\0\\??\\c:\\x\0\0\0"s);
  Pairs full = parse(data);
  ASSERT_EQ(full.size(), 2u);
  bool sawFailure = false;
  for (uint32_t n = 1; n < 12; ++n) {
    pathtest::failArrayAllocation(n + 1);  // the first allocation is the test's own copy
    bool ok = true;
    Pairs got = parse(data, &ok);
    pathtest::failArrayAllocation(0);
    if (!ok) sawFailure = true;
    ASSERT_LE(got.size(), full.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], full[i]);
    if (ok) {
      EXPECT_EQ(got, full);
    }
  }
  EXPECT_TRUE(sawFailure);
}

TEST_F(PendingRenamesTest, ReadsInCharactersWhateverTheSize) {
  struct Case {
    uint32_t bytes;
    uint32_t queries;
  } cases[] = {{0, 1}, {10, 1}, {2047, 1}, {2048, 1}, {2049, 2}, {4001, 2}};
  for (auto& c : cases) {
    std::vector<uint8_t> value(c.bytes);
    for (uint32_t i = 0; i < c.bytes; ++i) value[i] = uint8_t(i * 7 + 1);
    registry::setValue(kSessionManager, kValue, REG_BINARY, value);  // the type is not checked
    size_t before = registry::valueQueries().size();
    std::vector<char16_t> data(3, u'z');
    uint32_t size = 0xFFFF;
    ASSERT_TRUE(ReadPendingFileRenameOperations(data, &size)) << c.bytes;
    EXPECT_EQ(data.size(), (c.bytes + 1) / 2) << c.bytes;
    EXPECT_EQ(size, c.bytes);
    if (c.bytes) {
      EXPECT_EQ(std::memcmp(data.data(), value.data(), c.bytes), 0) << c.bytes;
    }
    EXPECT_EQ(registry::valueQueries().size() - before, c.queries) << c.bytes;
  }
  EXPECT_TRUE(registry::openKeys().empty());
}

TEST_F(PendingRenamesTest, ReadFailures) {
  std::vector<char16_t> data(4, u'z');
  EXPECT_FALSE(ReadPendingFileRenameOperations(data));  // no Session Manager key
  EXPECT_TRUE(data.empty());
  registry::createKey(kSessionManager);
  data.assign(4, u'z');
  EXPECT_FALSE(ReadPendingFileRenameOperations(data));  // no value
  EXPECT_TRUE(data.empty());
  registry::setString(kSessionManager, kValue, u"a");
  registry::failQuery(1, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadPendingFileRenameOperations(data));
  EXPECT_TRUE(data.empty());
  EXPECT_TRUE(registry::openKeys().empty());
  auto opens = registry::keyOpens();
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens.back().function, "RegOpenKeyW");
}

TEST_F(PendingRenamesTest, ReadThenParseUsesTheTrueByteSize) {
  // An odd count: the last character holds one byte of the value only.
  auto value = bytesOf(u"\\??\\c:\\a\0\\??\\c:\\b\0"s, {0x41});
  registry::setValue(kSessionManager, kValue, REG_MULTI_SZ, value);
  std::vector<char16_t> data;
  uint32_t bytes = 0;
  ASSERT_TRUE(ReadPendingFileRenameOperations(data, &bytes));
  EXPECT_EQ(bytes, 37u);
  std::vector<PendingRenamePair> pairs;
  EXPECT_TRUE(ParsePendingFileRenameOperations(data.data(), bytes, pairs));
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(str(pairs[0].source.get()), u"C:\\A");
  EXPECT_EQ(str(pairs[0].target.get()), u"C:\\B");
}

}  // namespace
