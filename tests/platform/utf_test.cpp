// The stand-ins' strict UTF-8 / UTF-16 codec, and its agreement with the system's own
// conversion where both accept the text.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf.h"
#include "solvik/common/oru/text.h"

namespace {

using platformsim::LoneSurrogate;

struct DecodeCase {
  std::string bytes;
  bool strict;                // accepted with lone surrogates refused
  bool asItself;              // accepted with them standing for themselves
  std::u16string units;       // appended with them standing for themselves (all, or what came before the failure)
  std::u16string strictUnits; // appended with them refused, where that differs
  const char* note;
};

const DecodeCase kDecodeCases[] = {
    {"", true, true, u"", u"", "empty"},
    {"a/Z", true, true, u"a/Z", u"a/Z", "ASCII"},
    {std::string("a\0b", 3), true, true, std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3), "zero byte"},
    {"\xC3\xA9", true, true, u"\u00E9", u"\u00E9", "two bytes"},
    {"\xE2\x82\xAC", true, true, u"\u20AC", u"\u20AC", "three bytes"},
    {"\xF0\x9F\x98\x80", true, true, u"\xD83D\xDE00", u"\xD83D\xDE00", "four bytes become a pair"},
    {"\xF4\x8F\xBF\xBF", true, true, u"\xDBFF\xDFFF", u"\xDBFF\xDFFF", "largest code point"},
    {"\xED\x9F\xBF", true, true, u"\uD7FF", u"\uD7FF", "last unit before the surrogates"},
    {"\xEE\x80\x80", true, true, u"\uE000", u"\uE000", "first unit after them"},
    // Refused whatever the choice.
    {"\xC0\xAF", false, false, u"", u"", "overlong slash"},
    {"\xE0\x80\x80", false, false, u"", u"", "overlong zero"},
    {"\xF0\x8F\xBF\xBF", false, false, u"", u"", "overlong in four bytes"},
    {"\xC3\x41", false, false, u"", u"", "second byte no continuation"},
    {"\x80", false, false, u"", u"", "stray continuation byte"},
    {"ab\xE2\x82", false, false, u"ab", u"ab", "cut sequence after two units"},
    {"\xF8\x88\x80\x80\x80", false, false, u"", u"", "five-byte lead"},
    {"\xFF", false, false, u"", u"", "byte FF"},
    {"\xF4\x90\x80\x80", false, false, u"", u"", "past U+10FFFF"},
    // A surrogate's own 3-byte form: refused, or the unit itself.
    {"x\xED\xA0\x80", false, true, u"x\xD800", u"x", "high surrogate form"},
    {"\xED\xBF\xBF", false, true, u"\xDFFF", u"", "low surrogate form"},
};

TEST(StandInUtf, DecodesOnlyWellFormedUtf8) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.note);
    std::u16string strict = u"<";
    EXPECT_EQ(platformsim::appendUtf16(strict, c.bytes, LoneSurrogate::kRefuse), c.strict);
    EXPECT_EQ(strict, u"<" + c.strictUnits);
    std::u16string loose = u"<";
    EXPECT_EQ(platformsim::appendUtf16(loose, c.bytes, LoneSurrogate::kAsItself), c.asItself);
    EXPECT_EQ(loose, u"<" + c.units);
  }
}

struct EncodeCase {
  std::u16string units;
  bool strict;        // a lone surrogate in it fails the strict form
  std::string bytes;  // the form with lone surrogates as themselves
  const char* note;
};

const EncodeCase kEncodeCases[] = {
    {u"", true, "", "empty"},
    {u"a\u00E9\u20AC", true, "a\xC3\xA9\xE2\x82\xAC", "one, two and three bytes"},
    {u"\xD83D\xDE00", true, "\xF0\x9F\x98\x80", "a pair is one code point"},
    {u"\xDBFF\xDFFF", true, "\xF4\x8F\xBF\xBF", "the last pair"},
    {u"\xD800", false, "\xED\xA0\x80", "lone high surrogate"},
    {u"\xDC00", false, "\xED\xB0\x80", "lone low surrogate"},
    {u"\xDC00\xD800", false, "\xED\xB0\x80\xED\xA0\x80", "a pair in the wrong order"},
    {u"\xD800" u"a", false, "\xED\xA0\x80" "a", "high surrogate before a plain unit"},
    {u"a\xD800", false, "a\xED\xA0\x80", "high surrogate at the end"},
};

TEST(StandInUtf, EncodesPairsAndLoneSurrogatesAsChosen) {
  for (const EncodeCase& c : kEncodeCases) {
    SCOPED_TRACE(c.note);
    std::string strict;
    EXPECT_EQ(platformsim::appendUtf8(strict, c.units, LoneSurrogate::kRefuse), c.strict);
    if (c.strict) {
      EXPECT_EQ(strict, c.bytes);
    }
    std::string loose = ">";
    EXPECT_TRUE(platformsim::appendUtf8(loose, c.units, LoneSurrogate::kAsItself));
    EXPECT_EQ(loose, ">" + c.bytes);
  }
}

// Trace lines written by the stand-ins read as the system's own conversion writes them:
// every unit alone, and every surrogate next to the edges of the other range.
TEST(StandInUtf, WritesWhatTheSystemWritesAndReadsItBack) {
  auto check = [](const std::u16string& units) {
    std::string ours;
    ASSERT_TRUE(platformsim::appendUtf8(ours, units, LoneSurrogate::kAsItself));
    std::string system;
    ASSERT_EQ(oru::text::Utf16ToUtf8(units.data(), units.data() + units.size(), system), 0u);
    ASSERT_EQ(ours, system) << std::hex << static_cast<uint32_t>(units[0]);
    std::u16string back;
    ASSERT_TRUE(platformsim::appendUtf16(back, ours, LoneSurrogate::kAsItself));
    ASSERT_EQ(back, units);
  };
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) check(std::u16string(1, static_cast<char16_t>(unit)));
  const char16_t edges[] = {0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, u'a'};
  for (char16_t first : edges)
    for (char16_t second : edges) check(std::u16string{first, second});
}

}  // namespace
