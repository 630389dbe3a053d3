// Vendor and product names to sub-group names: the clean-up of blanks and separators,
// the legal forms cut from the end, trailing one-letter words, and names from outside
// (cloud answers, version information) that may hold any UTF-16.
#include <string>
#include <vector>

#include "logic/categorizer/CVeskApplicationCategorizer.h"
#include "names_test.h"
#include "support/vesk_test.h"

namespace {

using namestest::counted;
using namestest::printable;
using namestest::text;
using solvik::vesk::CVeskApplicationCategorizer;

class NormalizeNameTest : public vesktest::VeskTest {
 protected:
  std::u16string normalized(std::u16string_view name) {
    tessel::TesselString string = counted(name);
    EXPECT_EQ(CVeskApplicationCategorizer::NormalizeName(string), 0u);
    // The string stays terminated at its length.
    EXPECT_EQ(string.c_str()[string.length()], u'\0');
    return text(string);
  }
};

struct NameCase {
  std::u16string_view name;
  std::u16string_view normalized;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << printable(c.name) << '"'; }

class NormalizeNameTable : public NormalizeNameTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NormalizeNameTable, GivesTheSubGroupName) {
  EXPECT_EQ(normalized(GetParam().name), GetParam().normalized)
      << "got \"" << printable(normalized(GetParam().name)) << '"';
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Examples, NormalizeNameTable,
    ::testing::Values(NameCase{u"Contoso, Inc.", u"Contoso"},
                      NameCase{u"Fabrikam_Software GmbH (x64)", u"Fabrikam Software"},
                      NameCase{u"A B D", u"A"},
                      // A legal form alone is never cut: the search starts at index 1.
                      NameCase{u"Inc", u"Inc"}, NameCase{u"Ltd", u"Ltd"}, NameCase{u"Co", u"Co"},
                      NameCase{u"Inc Inc", u"Inc"},
                      // '.' after the form is a separator.
                      NameCase{u"Contoso Inc.com", u"Contoso"},
                      // A longer form that begins with a shorter one: only the one that
                      // ends at a separator applies.
                      NameCase{u"Contoso Incorporated", u"Contoso"}, NameCase{u"Contoso Incorporation", u"Contoso"},
                      NameCase{u"Contoso Corporation", u"Contoso"}, NameCase{u"Contoso Corporations", u"Contoso"},
                      NameCase{u"Contoso Limite", u"Contoso"}, NameCase{u"Contoso Limited", u"Contoso"},
                      NameCase{u"Contoso Company", u"Contoso"}));

INSTANTIATE_TEST_SUITE_P(
    CleanUp, NormalizeNameTable,
    ::testing::Values(
        // Leading blanks and separators vanish; '_' and control units are blanks.
        NameCase{u"   Contoso", u"Contoso"}, NameCase{u"--Contoso", u"Contoso"},
        NameCase{u"\t_\r\nContoso\x01" u"Data", u"Contoso Data"},
        // A run of separators leaves its last one.
        NameCase{u"Contoso ,- Data", u"Contoso Data"}, NameCase{u"Contoso-,Data", u"Contoso,Data"},
        NameCase{u"Contoso  __  Data", u"Contoso Data"}, NameCase{u"Contoso. Data", u"Contoso Data"},
        // Trailing separators go, and so does everything from the first '('.
        NameCase{u"Contoso Data...", u"Contoso Data"}, NameCase{u"Contoso Data (beta) x (y)", u"Contoso Data"},
        NameCase{u"Contoso(Data)", u"Contoso"},
        // '[' to '`' and '{' to '~' are word units: "[Inc]" is a word, not a legal form.
        NameCase{u"Contoso [Inc]", u"Contoso [Inc]"}, NameCase{u"Contoso~Inc", u"Contoso~Inc"},
        NameCase{u"Contoso^Data", u"Contoso^Data"},
        // Digits are word units; a one-digit last word goes like a letter.
        NameCase{u"7-Zip", u"7-Zip"}, NameCase{u"Contoso 2", u"Contoso"}, NameCase{u"Contoso 2010", u"Contoso 2010"},
        // Names with nothing left.
        NameCase{u"", u""}, NameCase{u" ,.-", u""}, NameCase{u"(x64) Contoso", u""}, NameCase{u"___", u""}));

INSTANTIATE_TEST_SUITE_P(
    LegalForms, NormalizeNameTable,
    ::testing::Values(
        // The search ignores case.
        NameCase{u"CONTOSO INC", u"CONTOSO"}, NameCase{u"contoso ltd.", u"contoso"},
        NameCase{u"Contoso plc", u"Contoso"},
        // Everything after a form that stands as its own word goes with it.
        NameCase{u"Contoso Ltd Europe", u"Contoso"}, NameCase{u"Contoso GmbH & Co. KG", u"Contoso"},
        NameCase{u"Contoso:Inc", u"Contoso"},
        // Not a word of its own.
        NameCase{u"Contoso TechLtd", u"Contoso TechLtd"}, NameCase{u"Contoso Incx", u"Contoso Incx"},
        NameCase{u"Coco Corp", u"Coco"},
        // After a cut the trailing one-letter words go.
        NameCase{u"Contoso X Ltd", u"Contoso"}, NameCase{u"Contoso Data S.A.", u"Contoso Data"},
        NameCase{u"Contoso OOO", u"Contoso"}, NameCase{u"Contoso Pty Ltd", u"Contoso"}));

// Cloud and version-information names: lone surrogates are word units, a zero unit ends
// the name, non-ASCII letters are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    OutsideText, NormalizeNameTable,
    ::testing::Values(NameCase{u"Contoso\0 Inc"sv, u"Contoso"}, NameCase{u"\0Contoso"sv, u""},
                      NameCase{u"\xD800 Inc", u"\xD800"}, NameCase{u"Contoso \xDC00", u"Contoso"},
                      NameCase{u"\xDBFF\xDBFF-\xDFFF\xDFFF", u"\xDBFF\xDBFF-\xDFFF\xDFFF"},
                      NameCase{u"\u00DCn\u00EFcode Ltd.", u"\u00DCn\u00EFcode"},
                      NameCase{u"\uFFFF\uFFFE Co.", u"\uFFFF\uFFFE"}));

TEST_F(NormalizeNameTest, LogsTheNameBeforeAndAfter) {
  tessel::TesselString name = counted(u"Contoso, Inc.");
  CVeskApplicationCategorizer::NormalizeName(name);
  EXPECT_EQ(traceTexts(500), (std::vector<std::string>{"vesk\tNormalizeName: before 'Contoso, Inc.'",
                                                       "vesk\tNormalizeName: after 'Contoso'"}));
}

TEST_F(NormalizeNameTest, ANameThatCleansAwayLogsOnlyBefore) {
  for (std::u16string_view name : {u""sv, u"(x64)"sv, u" - "sv}) {
    tesselsim::clearTrace();
    tessel::TesselString string = counted(name);
    CVeskApplicationCategorizer::NormalizeName(string);
    EXPECT_TRUE(string.empty());
    ASSERT_EQ(traceTexts(500).size(), 1u) << printable(name);
    EXPECT_EQ(traceTexts(500)[0], "vesk\tNormalizeName: before '" + printable(name) + "'");
  }
}

// A sub-group name: no separator first or last, never two in a row, no '(' or '_', no
// control unit, no zero unit, no one-letter last word after a separator.
void expectNormalForm(std::u16string_view name, std::u16string_view from) {
  auto isWord = [](char16_t c) { return (c >= u'0' && c <= u'9') || c >= u'A'; };
  SCOPED_TRACE(printable(from));
  if (name.empty()) return;
  EXPECT_TRUE(isWord(name.front()));
  EXPECT_TRUE(isWord(name.back()));
  for (size_t i = 0; i < name.size(); ++i) {
    EXPECT_NE(name[i], u'(');
    EXPECT_NE(name[i], u'_');
    EXPECT_TRUE(name[i] == u' ' || name[i] >= u'!') << "unit " << i;
    if (i > 0) {
      EXPECT_TRUE(isWord(name[i]) || isWord(name[i - 1])) << "separators at " << i;
    }
  }
  if (name.size() >= 2) {
    EXPECT_TRUE(isWord(name[name.size() - 2])) << "one-letter last word";
  }
}

TEST_F(NormalizeNameTest, HostileNamesComeOutInNormalForm) {
  std::vector<std::u16string> names;
  // Every unit but zero, in order and backwards.
  std::u16string all;
  for (uint32_t c = 1; c <= 0xFFFF; ++c) all += static_cast<char16_t>(c);
  names.push_back(all);
  names.emplace_back(all.rbegin(), all.rend());
  // 64 K units of one-letter words: every pair is dropped but the first word.
  std::u16string words;
  while (words.size() < 0x10000) words += u"a ";
  names.push_back(words);
  // 64 K units of near-miss legal forms: each search hit is refused and searched past.
  std::u16string nearMisses;
  while (nearMisses.size() < 0x10000) nearMisses += u"xInc.xCo-xLtd ";
  names.push_back(nearMisses);
  // Separators only, then surrogates only.
  names.emplace_back(0x10000, u'-');
  names.emplace_back(0x10000, u'\xD800');

  for (const std::u16string& name : names) {
    tessel::TesselString string = counted(name);
    ASSERT_EQ(CVeskApplicationCategorizer::NormalizeName(string), 0u);
    ASSERT_LE(string.length(), name.size());
    expectNormalForm(text(string), name);
  }
  EXPECT_EQ(normalized(words), u"a");
  EXPECT_EQ(normalized(names.back()), names.back());
  EXPECT_EQ(normalized(std::u16string(0x10000, u'-')), u"");
}

TEST_F(NormalizeNameTest, NeverAllocates) {
  tessel::TesselString string = counted(u"  Contoso__Data, Ltd. (x64) A B");
  const uint64_t rootAllocations = tesselsim::heapAllocations();
  const uint64_t processAllocations = winsim::heapAllocations();
  const uint64_t allocatorAllocations = orusim::allocator().allocations();
  CVeskApplicationCategorizer::NormalizeName(string);
  EXPECT_EQ(text(string), u"Contoso Data");
  EXPECT_EQ(tesselsim::heapAllocations(), rootAllocations);
  EXPECT_EQ(winsim::heapAllocations(), processAllocations);
  EXPECT_EQ(orusim::allocator().allocations(), allocatorAllocations);
}

// Without the framework's search no legal form is cut; the clean-up and the short-word
// pass still run.
TEST_F(NormalizeNameTest, WithoutTheSearchOnlyTheLegalFormsStay) {
  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnStringFind);
  EXPECT_EQ(normalized(u"Contoso, Inc. X"), u"Contoso Inc");
  EXPECT_EQ(normalized(u"Contoso GmbH (x64)"), u"Contoso GmbH");
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleStrings, tessel::kFnStringFind), 1u);
}

// A search that answers outside what it was asked (a negative position, the framework's
// 0xFFFE, a position before the start or one where the form would run past the end) has
// found nothing.
int32_t g_findAnswer = 0;
int32_t answeringFind(const tessel::TesselStringLayout*, const void*, uint32_t, uint32_t, int32_t, uint32_t) {
  return g_findAnswer;
}

TEST_F(NormalizeNameTest, ASearchAnswerOutsideTheNameFindsNothing) {
  tesselsim::replaceExport(tessel::kModuleStrings, tessel::kFnStringFind, reinterpret_cast<void*>(&answeringFind));
  const std::u16string_view name = u"Contoso Inc";
  for (int32_t answer : {-1, -0x7FFFFFFF - 1, 0xFFFE, 0, 9, 10, 11, 0x7FFFFFFF}) {
    SCOPED_TRACE(answer);
    g_findAnswer = answer;
    EXPECT_EQ(normalized(name), name);
  }
}

}  // namespace
