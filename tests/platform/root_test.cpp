// The framework root stand-in: trace sink, root heap, messages, exports.
#include <cstring>
#include <string>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_string.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

tessel::result_t callTrace(tessel::TraceFn fn, uint32_t level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  tessel::result_t r = fn(tessel::GetRoot(), level, format, ap);
  va_end(ap);
  return r;
}

tessel::result_t callFormatPrint(tessel::FormatPrintFn fn, tessel::TesselString& target, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  tessel::result_t r = fn(target.layout(), format, ap);
  va_end(ap);
  return r;
}

tessel::TraceFn resolveTrace() {
  void* cell = nullptr;
  tessel::GetRoot()->ResolveExport(&cell, tessel::kModuleTrace, tessel::kFnTrace, 2);
  return reinterpret_cast<tessel::TraceFn>(cell);
}

class RootStandIn : public VeskTest {};

TEST_F(RootStandIn, KeepsTraceLinesWithTheirLevels) {
  auto trace = resolveTrace();
  ASSERT_NE(trace, nullptr);
  callTrace(trace, 300, "vesk\tfailed, error=%08X", 0x5u);
  callTrace(trace, 600, "vesk\tpath=%S", u"C:\\a");
  auto lines = tesselsim::traceLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 300u);
  EXPECT_EQ(lines[0].text, "vesk\tfailed, error=00000005");
  EXPECT_EQ(lines[1].level, 600u);
  EXPECT_EQ(lines[1].text, "vesk\tpath=C:\\a");
}

TEST_F(RootStandIn, DropsLinesAboveTheThresholdBeforeFormatting) {
  auto trace = resolveTrace();
  tesselsim::setTraceThreshold(400);
  // A %s with a bad pointer would crash if it were formatted.
  callTrace(trace, 600, "%s", reinterpret_cast<const char*>(0x10));
  tesselsim::setTraceLevelEnabled(300, false);
  callTrace(trace, 300, "%s", reinterpret_cast<const char*>(0x10));
  EXPECT_EQ(tesselsim::traceFormatted(), 0u);
  callTrace(trace, 400, "kept");
  EXPECT_EQ(tesselsim::traceFormatted(), 1u);
  EXPECT_EQ(traceTexts(), std::vector<std::string>{"kept"});
}

// The formatted print writes UTF-16: wide arguments come back unit for unit, a lone
// surrogate included; a byte of a narrow argument that is no UTF-8 becomes U+FFFD, also
// at the very end of the text.
TEST_F(RootStandIn, FormattedPrintKeepsWideUnitsAndReplacesBrokenBytes) {
  void* cell = nullptr;
  ASSERT_EQ(tessel::GetRoot()->ResolveExport(&cell, tessel::kModuleTrace, tessel::kFnFormatPrint, 2), 0u);
  auto print = reinterpret_cast<tessel::FormatPrintFn>(cell);
  ASSERT_NE(print, nullptr);
  struct Row {
    const char* format;
    const char16_t* wide;
    const char* narrow;
    std::u16string want;
  };
  const Row rows[] = {
      {"%S|%s", u"\u00E9\U0001F600", "\xC3\xA9", u"\u00E9\U0001F600|\u00E9"},
      {"%S|%s", u"a\xD800" u"b", "x", u"a\xD800" u"b|x"},
      {"%S|%s", u"", "x\xE9y", u"|x\uFFFDy"},
      {"%S%s", u"", "\xE2\x82", u"\uFFFD\uFFFD"},
      {"%S%s", u"", "\xC0\xAF", u"\uFFFD\uFFFD"},
  };
  for (const Row& row : rows) {
    tessel::TesselString target;
    ASSERT_EQ(callFormatPrint(print, target, row.format, row.wide, row.narrow), 0u);
    EXPECT_EQ(std::u16string(target.c_str(), target.length()), row.want) << row.narrow;
  }
}

TEST_F(RootStandIn, UnknownExportLeavesTheCellNull) {
  void* cell = nullptr;
  EXPECT_NE(tessel::GetRoot()->ResolveExport(&cell, 0x77, 0x1234, 0), 0u);
  EXPECT_EQ(cell, nullptr);
  tesselsim::removeExport(tessel::kModuleTrace, tessel::kFnTrace);
  EXPECT_EQ(resolveTrace(), nullptr);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleTrace, tessel::kFnTrace), 1u);
}

void* resolveString(uint32_t function) {
  void* cell = nullptr;
  tessel::GetRoot()->ResolveExport(&cell, tessel::kModuleStrings, function, 0);
  return cell;
}

// The name search: a position, or 0xFFFE for none (never -1); the count limits the part
// searched; flag 0x4000000 ignores case by the system's table.
TEST_F(RootStandIn, StringFindAnswers0xFFFEForNone) {
  auto find = reinterpret_cast<tessel::StringFindFn>(resolveString(tessel::kFnStringFind));
  ASSERT_NE(find, nullptr);
  tessel::TesselString text;
  ASSERT_EQ(text.assign(u"Contoso Inc, INC \u0414\u041E\u041A"), 0u);
  struct Row {
    const char16_t* pattern;
    uint32_t start;
    uint32_t count;
    uint32_t flags;
    int32_t want;
  };
  constexpr uint32_t kIgnoreCase = tessel::kStringFindIgnoreCase;
  const Row rows[] = {
      {u"Inc", 0, 0xFFFF, 0, 8},
      {u"Inc", 9, 0xFFFF, 0, tessel::kStringFindNone},
      {u"inc", 9, 0xFFFF, kIgnoreCase, 13},
      {u"inc", 9, 0xFFFF, 0x06000000, 13},
      {u"Inc", 0, 10, 0, tessel::kStringFindNone},
      {u"Inc", 0, 11, 0, 8},
      {u"\u0434\u043E\u043A", 0, 0xFFFF, kIgnoreCase, 17},
      {u"\u0434\u043E\u043A", 0, 0xFFFF, 0, tessel::kStringFindNone},
      {u"x", 21, 0xFFFF, 0, tessel::kStringFindNone},
      {u"", 3, 0xFFFF, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    EXPECT_EQ(find(text.layout(), row.pattern, row.start, row.count, tessel::kCodePageUtf16, row.flags), row.want);
  }
}

// 0xBA2D0C6F folds ASCII and Latin-1 letters; 0xDAE8A8D0 every letter the system's case
// table maps. Both in place, over the byte length given.
TEST_F(RootStandIn, TheTwoLowerCaseConversions) {
  auto text = reinterpret_cast<tessel::TextToLowerFn>(resolveString(tessel::kFnStringToLower));
  auto key = reinterpret_cast<tessel::TextToLowerFn>(resolveString(tessel::kFnKeyTextToLower));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(key, nullptr);
  std::u16string a = u"AB\u00C0\u0414\u01C4", b = a;
  EXPECT_EQ(text(a.data(), 8, tessel::kCodePageUtf16), 0u);
  EXPECT_EQ(a, u"ab\u00E0\u0414\u01C4") << "the last unit is past the length";
  EXPECT_EQ(key(b.data(), 10, tessel::kCodePageUtf16), 0u);
  EXPECT_EQ(b, u"ab\u00E0\u0434\u01C6");
  EXPECT_NE(key(b.data(), 10, -12), 0u);
}

int32_t findNothingEver(const tessel::TesselStringLayout*, const void*, uint32_t, uint32_t, int32_t, uint32_t) {
  return -1;
}

TEST_F(RootStandIn, AReplacedExportAnswersUntilReset) {
  tesselsim::replaceExport(tessel::kModuleStrings, tessel::kFnStringFind, reinterpret_cast<void*>(&findNothingEver));
  EXPECT_EQ(resolveString(tessel::kFnStringFind), reinterpret_cast<void*>(&findNothingEver));
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleStrings, tessel::kFnStringFind), 1u);
  tesselsim::reset();
  EXPECT_NE(resolveString(tessel::kFnStringFind), reinterpret_cast<void*>(&findNothingEver));
}

TEST_F(RootStandIn, HeapAccountingCatchesALeak) {
  void* block = nullptr;
  auto* heap = tessel::GetRoot()->second();
  uint32_t before = tesselsim::heapLiveBlocks();
  ASSERT_EQ(heap->Allocate(&block, 40), 0u);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before + 1);
  ASSERT_EQ(heap->Reallocate(&block, block, 400), 0u);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before + 1);
  heap->Free(block);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
}

TEST_F(RootStandIn, HeapReportsForeignAndDoubleFrees) {
  expectFaults();
  auto* heap = tessel::GetRoot()->second();
  void* processBlock = HeapAlloc(GetProcessHeap(), 0, 16);
  heap->Free(processBlock);  // a process-heap block on the root heap
  void* block = nullptr;
  heap->Allocate(&block, 8);
  heap->Free(block);
  heap->Free(block);
  EXPECT_EQ(faults().size(), 2u);
  HeapFree(GetProcessHeap(), 0, processBlock);
}

TEST_F(RootStandIn, HeapFailsTheNthAllocation) {
  auto* heap = tessel::GetRoot()->second();
  tesselsim::failHeapAllocation(2);
  void* a = nullptr;
  void* b = nullptr;
  EXPECT_EQ(heap->Allocate(&a, 8), 0u);
  EXPECT_EQ(heap->Allocate(&b, 8), 0x80000041u);
  EXPECT_EQ(b, nullptr);
  heap->Free(a);
}

TEST_F(RootStandIn, SendDeliversSynchronouslyAndKeepsTheMessage) {
  std::thread::id receiverThread;
  uint32_t seen = 0;
  tesselsim::registerReceiver(0xA122EBFA, [&](uint32_t cls, uint32_t, void*, void* payload, uint32_t length) {
    receiverThread = std::this_thread::get_id();
    seen = *static_cast<uint32_t*>(payload);
    EXPECT_EQ(cls, 0xA122EBFAu);
    EXPECT_EQ(length, 4u);
    return tessel::result_t{0x17};
  });
  uint32_t payload = 0xCAFE;
  EXPECT_EQ(tessel::GetRoot()->second()->SendMessage(0xA122EBFA, 0, nullptr, &payload, 4), 0x17u);
  EXPECT_EQ(receiverThread, std::this_thread::get_id());
  EXPECT_EQ(seen, 0xCAFEu);
  payload = 0;
  auto sent = tesselsim::sentMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].messageClass, 0xA122EBFAu);
  ASSERT_EQ(sent[0].payload.size(), 4u);
  uint32_t kept;
  std::memcpy(&kept, sent[0].payload.data(), 4);
  EXPECT_EQ(kept, 0xCAFEu) << "the copy is taken during the call";
}

TEST_F(RootStandIn, GivesTheServiceLocatorAsPointerProperty) {
  void* sl = tessel::GetRoot()->second()->GetPointerProperty(tessel::kPropertyServiceLocator);
  EXPECT_EQ(sl, static_cast<oru::IServiceLocator*>(&orusim::locator()));
  EXPECT_EQ(tessel::GetRoot()->second()->GetPointerProperty(0x1234), nullptr);
}

// Objects the framework creates may reach another locator than the one a test hands a
// component directly; the property follows the setting until it is cleared or reset.
TEST_F(RootStandIn, ServiceLocatorPropertyCanBeAnotherLocator) {
  orusim::ServiceLocator other;
  auto property = [] { return tessel::GetRoot()->second()->GetPointerProperty(tessel::kPropertyServiceLocator); };
  tesselsim::setServiceLocator(&other);
  EXPECT_EQ(property(), static_cast<oru::IServiceLocator*>(&other));
  EXPECT_EQ(other.references(), 0u) << "the property takes no reference";
  tesselsim::setServiceLocator(nullptr);
  EXPECT_EQ(property(), static_cast<oru::IServiceLocator*>(&orusim::locator()));
  tesselsim::setServiceLocator(&other);
  tesselsim::reset();
  EXPECT_EQ(property(), static_cast<oru::IServiceLocator*>(&orusim::locator()));
}

TEST_F(RootStandIn, SecondInterfaceIsOneWordOn) {
  auto* root = tessel::GetRoot();
  EXPECT_EQ(reinterpret_cast<char*>(root->second()) - reinterpret_cast<char*>(root), 4);
}

}  // namespace
