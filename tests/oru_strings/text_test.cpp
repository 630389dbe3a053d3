// UTF-8 / UTF-16 conversions, the container workers and the locale conversions.
#include <string>
#include <vector>

#include "platform/windows/crt_codec_control.h"
#include "solvik/common/oru/text.h"
#include "oru_strings/print.h"
#include "support/vesk_test.h"

namespace {

using oru::basic_string_t;
namespace text = oru::text;

constexpr oru::result_t kInvalid = 0x80000046;
constexpr oru::result_t kNoMemory = 0x80000041;

class TextTest : public vesktest::VeskTest {};

struct Utf8Case {
  std::string bytes;
  oru::result_t code;
  std::u16string units;  // for a failure: what was counted before it, as a length
  const char* note;
};

const Utf8Case kUtf8Cases[] = {
    {"", 0, u"", "empty"},
    {"a/Z", 0, u"a/Z", "ASCII"},
    {"\xC3\xA9", 0, u"\u00E9", "two bytes"},
    {"\xE2\x82\xAC", 0, u"\u20AC", "three bytes"},
    {"\xF0\x9F\x98\x80", 0, u"\xD83D\xDE00", "four bytes become a pair"},
    {"\xF4\x8F\xBF\xBF", 0, u"\xDBFF\xDFFF", "largest code point"},
    {"\xC0\xAF", 0, u"/", "overlong slash accepted"},
    {"\xE0\x80\x80", 0, std::u16string(1, u'\0'), "overlong zero accepted"},
    {"\xC3\x41", 0, u"\u00C1", "continuation byte not checked"},
    {"\xED\xA0\x80", 0, u"\xD800", "encoded surrogate stands for itself"},
    {std::string("a\0b", 3), 0, std::u16string(u"a\0b", 3), "NUL is code point 0"},
    {"\x80", kInvalid, u"", "lone continuation byte"},
    {"\xE2\x82", kInvalid, u"", "cut sequence"},
    {"\xF8\x88\x80\x80\x80", kInvalid, u"", "five-byte lead"},
    {"\xFF", kInvalid, u"", "byte FF"},
    {"ab\xC3", kInvalid, u"ab", "cut after two units"},
    {"\xF0\x9F\x98\x80z\x80", kInvalid, u"\xD83D\xDE00z", "count so far includes a pair"},
    {"\xF4\x90\x80\x80", kInvalid, u"", "above 0x10FFFF"},
};

TEST_F(TextTest, Utf8ToUtf16Table) {
  for (const auto& c : kUtf8Cases) {
    SCOPED_TRACE(c.note);
    const char* b = c.bytes.data();
    const char* e = b + c.bytes.size();
    uint32_t count = 99;
    EXPECT_EQ(text::Utf8ToUtf16Length(b, e, count), c.code);
    EXPECT_EQ(count, c.units.size());

    std::u16string std16 = u"kept";
    basic_string_t<char16_t> oru16(u"kept, on the heap", &orusim::allocator());
    EXPECT_EQ(text::Utf8ToUtf16(b, e, std16), c.code);
    EXPECT_EQ(text::Utf8ToUtf16(b, e, oru16), c.code);
    if (c.code == 0) {
      EXPECT_EQ(std16, c.units);
      EXPECT_EQ(oru16.view(), c.units);
      EXPECT_EQ(oru16.c_str()[oru16.size()], u'\0');
    } else {
      EXPECT_EQ(std16, u"kept");
      EXPECT_EQ(oru16, u"kept, on the heap");
    }
    EXPECT_EQ(oru16.allocator(), &orusim::allocator());
  }
}

struct Utf16Case {
  std::u16string units;
  std::string bytes;
  const char* note;
};

const Utf16Case kUtf16Cases[] = {
    {u"", "", "empty"},
    {u"C:\\a", "C:\\a", "ASCII"},
    {u"\u00E9", "\xC3\xA9", "two bytes"},
    {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80", "edges of two and three bytes"},
    {u"\uFFFF", "\xEF\xBF\xBF", "last three-byte unit"},
    {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "pair combined"},
    {u"\xD800", "\xED\xA0\x80", "lone high surrogate"},
    {u"\xDC00", "\xED\xB0\x80", "lone low surrogate"},
    {u"\xD800" u"a", "\xED\xA0\x80" "a", "high surrogate before a plain unit"},
    {u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD", "pair in the wrong order"},
    {std::u16string(u"a\0b", 3), std::string("a\0b", 3), "NUL"},
};

TEST_F(TextTest, Utf16ToUtf8Table) {
  for (const auto& c : kUtf16Cases) {
    SCOPED_TRACE(c.note);
    const char16_t* b = c.units.data();
    const char16_t* e = b + c.units.size();
    uint32_t count = 99;
    EXPECT_EQ(text::Utf16ToUtf8Length(b, e, count), 0u);
    EXPECT_EQ(count, c.bytes.size());

    basic_string_t<char> oru8("previous", &orusim::allocator());
    std::string std8 = "previous";
    EXPECT_EQ(text::Utf16ToUtf8(b, e, oru8), 0u);
    EXPECT_EQ(text::Utf16ToUtf8(b, e, std8), 0u);
    EXPECT_EQ(oru8.view(), c.bytes);
    EXPECT_EQ(std8, c.bytes);

    // And back, for every unit that is not a lone surrogate.
    if (c.units.find_first_of(std::u16string_view(u"\xD800\xDC00\xDE00", 3)) == std::u16string::npos) {
      std::u16string back;
      EXPECT_EQ(text::Utf8ToUtf16(c.bytes.data(), c.bytes.data() + c.bytes.size(), back), 0u);
      EXPECT_EQ(back, c.units);
    }
  }
}

TEST_F(TextTest, DecoderReportsValidityApartFromTheValue) {
  const char nul[] = {'\0'};
  const char* p = nul;
  uint32_t cp = 77;
  EXPECT_TRUE(text::Utf8DecodeCodePoint(p, nul + 1, cp));
  EXPECT_EQ(cp, 0u);
  EXPECT_EQ(p, nul + 1);

  const char lone[] = {'\x80'};
  p = lone;
  EXPECT_FALSE(text::Utf8DecodeCodePoint(p, lone + 1, cp));
  EXPECT_EQ(p, lone);
  EXPECT_FALSE(text::Utf8DecodeCodePoint(p, p, cp));  // nothing left
}

TEST_F(TextTest, EncoderRefusesAboveTheLastCodePoint) {
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(text::Utf8EncodeCodePoint(0x10FFFF, out), 4u);
  EXPECT_EQ(std::string(out, 4), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(text::Utf8EncodeCodePoint(0x110000, out), 0u);
  EXPECT_EQ(text::Utf8EncodeCodePoint(0x41, out), 1u);
  EXPECT_EQ(out[0], 'A');
}

TEST_F(TextTest, BoundedWriterStopsAtTheFirstCodePointThatDoesNotFit) {
  const std::u16string units = u"ab\u20AC";
  char out[8] = {};
  uint32_t written = 99;
  EXPECT_EQ(text::Utf16ToUtf8Bounded(units.data(), units.data() + units.size(), out, 5, written), 0u);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(std::string(out, 5), "ab\xE2\x82\xAC");
  EXPECT_EQ(text::Utf16ToUtf8Bounded(units.data(), units.data() + units.size(), out, 4, written), kNoMemory);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(text::Utf16ToUtf8Bounded(units.data(), units.data(), out, 0, written), 0u);
  EXPECT_EQ(written, 0u);
}

TEST_F(TextTest, WorkersReportATargetThatCannotGrow) {
  const std::string utf8 = "a text longer than the inline buffer";
  basic_string_t<char16_t> wide(u"old", &orusim::allocator());
  orusim::allocator().failAllocation(1);
  EXPECT_EQ(text::Utf8ToUtf16(utf8.data(), utf8.data() + utf8.size(), wide), kNoMemory);
  EXPECT_EQ(wide, u"old");

  const std::u16string utf16 = u"a text longer than the inline buffer";
  basic_string_t<char> narrow("old");
  winsim::failHeapAllocation(1);
  EXPECT_EQ(text::Utf16ToUtf8(utf16.data(), utf16.data() + utf16.size(), narrow), kNoMemory);
  EXPECT_EQ(narrow, "old");

  basic_string_t<char> mb("old", &orusim::allocator());
  orusim::allocator().failAllocation(1);
  EXPECT_EQ(text::WideToNarrow(utf16.data(), utf16.data() + utf16.size(), mb), kNoMemory);
  EXPECT_EQ(mb, "old");
}

// Locale conversions, through the runtime's codec (plain ASCII unless a table is set).
class LocaleText : public vesktest::VeskTest {};

TEST_F(LocaleText, AsciiPassesAndZeroBytesGoOn) {
  EXPECT_EQ(text::NarrowToWide(std::string("C:\\a\0b", 6)), std::u16string(u"C:\\a\0b", 6));
  EXPECT_EQ(text::NarrowToWide("ResultCodeException"), u"ResultCodeException");
  EXPECT_EQ(text::NarrowToWide(static_cast<const char*>(nullptr)), u"");
  EXPECT_EQ(text::WideToNarrow(std::u16string(u"x\0y", 3)), std::string("x\0y", 3));
}

TEST_F(LocaleText, AnUnconvertibleCharacterFails) {
  const std::string path = "C:\\Users\\J\xC3\xB6rg\\a.cpp";
  std::u16string target = u"kept";
  EXPECT_EQ(text::NarrowToWide(path.data(), path.data() + path.size(), target), kInvalid);
  EXPECT_EQ(target, u"kept");
  try {
    text::NarrowToWide(path);
    ADD_FAILURE() << "no exception";
  } catch (const std::bad_cast& e) {
    EXPECT_STREQ(e.what(), "bad cast");
  }

  const std::u16string message = u"J\u00F6rg";
  std::string narrow = "kept";
  EXPECT_EQ(text::WideToNarrow(message.data(), message.data() + message.size(), narrow), kInvalid);
  EXPECT_EQ(narrow, "kept");
  EXPECT_THROW(text::WideToNarrow(message), oru::bad_cast);
}

TEST_F(LocaleText, AnInstalledTableGivesFurtherCharacters) {
  winsim::installCrtCodecTable({{"\xF6", 0x00F6}, {"\x82\xA0", 0x3042}, {"\x81\x30\x81\x30", 0x1F600}});
  EXPECT_EQ(text::NarrowToWide("J\xF6rg \x82\xA0"), u"J\u00F6rg \u3042");
  EXPECT_EQ(text::WideToNarrow(u"J\u00F6rg \u3042"), "J\xF6rg \x82\xA0");
  // A pair is one code point towards multibyte.
  EXPECT_EQ(text::WideToNarrow(u"\xD83D\xDE00"), "\x81\x30\x81\x30");
  // A double-byte character cut by the end fails.
  const std::string cut = "a\x82";
  basic_string_t<char16_t> target(&orusim::allocator());
  EXPECT_EQ(text::NarrowToWide(cut.data(), cut.data() + cut.size(), target), kInvalid);
  EXPECT_TRUE(target.empty());
  const std::string whole = "\x82\xA0\xF6";
  EXPECT_EQ(text::NarrowToWide(whole.data(), whole.data() + whole.size(), target), 0u);
  EXPECT_EQ(target, u"\u3042\u00F6");
}

}  // namespace
