// The framework's two in-place lower-case conversions as the per-event handlers and the
// categorization call them, the per-unit mapping, and record strings from texts.
#include <string>

#include "logic/categorizer/text_conversions.h"
#include "names_test.h"
#include "solvik/common/helpers/case_fold.h"
#include "solvik/common/tessel/root.h"
#include "support/vesk_test.h"

namespace {

using namestest::counted;
using namestest::text;
using solvik::vesk::applyToRange;
using solvik::vesk::asciiToUpper;
using solvik::vesk::convertKeyTextInPlace;
using solvik::vesk::convertTextInPlace;
using solvik::vesk::makeTesselString;
using namespace std::string_view_literals;

class TextConversionsTest : public vesktest::VeskTest {};

// Every unit but zero, and a zero and lone surrogates inside: the conversion covers the
// whole length.
std::u16string everyUnit() {
  std::u16string all(u"Key\0Text\xD800"sv);
  for (uint32_t c = 1; c <= 0xFFFF; ++c) all += static_cast<char16_t>(c);
  return all;
}

std::u16string lowerByTheCaseTable(std::u16string text) {
  solvik::toLowerInPlace(text.data(), text.data() + text.size());
  return text;
}

TEST_F(TextConversionsTest, KeyTextsFoldWithTheSystemsCaseTable) {
  const std::u16string all = everyUnit();
  tessel::TesselString string = counted(all);
  convertKeyTextInPlace(string);
  EXPECT_EQ(text(string), lowerByTheCaseTable(all));
  EXPECT_EQ(text(string).substr(0, 9), u"key\0text\xD800"sv);

  std::u16string buffer = u"\\REGISTRY\\MACHINE\\SYSTEM\\\u0414\u041E\u041A";
  convertKeyTextInPlace(buffer.data(), static_cast<uint32_t>(buffer.size()));
  EXPECT_EQ(buffer, u"\\registry\\machine\\system\\\u0434\u043E\u043A");
}

TEST_F(TextConversionsTest, TextsFoldWithTheFrameworksLowerCase) {
  tessel::TesselString string = counted(u"C:\\Program Files\\\u00C0\u00C9\0APP.EXE"sv);
  convertTextInPlace(string);
  EXPECT_EQ(text(string), u"c:\\program files\\\u00E0\u00E9\0app.exe"sv);
  std::u16string buffer = u"SOFTWARE\\Wow6432Node\\X";
  convertTextInPlace(buffer.data(), static_cast<uint32_t>(buffer.size()));
  EXPECT_EQ(buffer, u"software\\wow6432node\\x");
}

// Resolved on first use, then only called: one resolution for any number of texts, and
// none of the heaps is touched.
TEST_F(TextConversionsTest, ResolveOnceAndAllocateNothing) {
  tessel::TesselString name = counted(u"Contoso Data");
  std::u16string key = u"HKLM\\SOFTWARE\\Contoso";
  const uint64_t rootAllocations = tesselsim::heapAllocations();
  const uint64_t processAllocations = winsim::heapAllocations();
  const uint64_t allocatorAllocations = orusim::allocator().allocations();
  for (int i = 0; i < 100; ++i) {
    convertTextInPlace(name);
    convertKeyTextInPlace(name);
    convertTextInPlace(key.data(), static_cast<uint32_t>(key.size()));
    convertKeyTextInPlace(key.data(), static_cast<uint32_t>(key.size()));
  }
  EXPECT_EQ(tesselsim::heapAllocations(), rootAllocations);
  EXPECT_EQ(winsim::heapAllocations(), processAllocations);
  EXPECT_EQ(orusim::allocator().allocations(), allocatorAllocations);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleStrings, tessel::kFnStringToLower), 1u);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleStrings, tessel::kFnKeyTextToLower), 1u);
  EXPECT_EQ(text(name), u"contoso data");
  EXPECT_EQ(key, u"hklm\\software\\contoso");
}

// Without the function, or without a root, the text stays; a missing function is not
// asked for again on every event.
TEST_F(TextConversionsTest, WithoutTheFunctionTheTextStays) {
  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnStringToLower);
  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnKeyTextToLower);
  tessel::TesselString name = counted(u"Contoso Data");
  std::u16string key = u"HKLM\\X";
  for (int i = 0; i < 3; ++i) {
    convertTextInPlace(name);
    convertKeyTextInPlace(name);
    convertKeyTextInPlace(key.data(), static_cast<uint32_t>(key.size()));
  }
  EXPECT_EQ(text(name), u"Contoso Data");
  EXPECT_EQ(key, u"HKLM\\X");
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleStrings, tessel::kFnStringToLower), 1u);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleStrings, tessel::kFnKeyTextToLower), 1u);

  tessel::SetRoot(nullptr);
  convertKeyTextInPlace(key.data(), static_cast<uint32_t>(key.size()));
  convertTextInPlace(key.data(), static_cast<uint32_t>(key.size()));
  tessel::SetRoot(tesselsim::root());
  EXPECT_EQ(key, u"HKLM\\X");
}

TEST_F(TextConversionsTest, EmptyTextsAreNotHandedOn) {
  tessel::TesselString never;
  convertTextInPlace(never);
  convertKeyTextInPlace(never);
  convertKeyTextInPlace(nullptr, 0);
  convertTextInPlace(nullptr, 5);
  EXPECT_EQ(never.data(), nullptr);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleStrings, tessel::kFnKeyTextToLower), 0u);
}

TEST_F(TextConversionsTest, ApplyToRangeMapsEachUnit) {
  std::u16string name = u"Microsoft \u00E9\u00DF\u00FF\xD800 z";
  applyToRange(name.data(), name.data() + name.size(), asciiToUpper);
  // Only ASCII letters change, whatever the process's locale.
  EXPECT_EQ(name, u"MICROSOFT \u00E9\u00DF\u00FF\xD800 Z");
  applyToRange(name.data() + 1, name.data() + 3, [](char16_t c) { return c + 1; });
  EXPECT_EQ(name.substr(0, 4), u"MJDR");
  applyToRange(name.data(), name.data(), [](char16_t) { return u'!'; });
  EXPECT_EQ(name[0], u'M');
}

TEST_F(TextConversionsTest, MakeTesselStringCopiesUpToTheFirstZero) {
  EXPECT_EQ(text(makeTesselString(u"Contoso \xD800 Data")), u"Contoso \xD800 Data");
  EXPECT_EQ(text(makeTesselString(std::u16string(u"Contoso\0Data"sv))), u"Contoso");
  EXPECT_TRUE(makeTesselString(u"").empty());
  EXPECT_TRUE(makeTesselString(nullptr).empty());
  const std::u16string longName(0x10000, u'\xDC00');
  EXPECT_EQ(text(makeTesselString(longName)), longName);
  // Without the framework's copy; a root set anew resolves its functions again.
  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnStringCopy);
  tessel::SetRoot(tesselsim::root());
  EXPECT_TRUE(makeTesselString(u"Contoso").empty());
}

}  // namespace
