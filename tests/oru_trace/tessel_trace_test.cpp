// tessel::Trace: one printf-style line through the root's trace function, resolved once
// per root.
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

class TesselTrace : public VeskTest {
 protected:
  // Counts how often the trace function was looked up in its module, which is the only way the
  // tests can tell a stored lookup from a repeated one.
  uint32_t resolutions() { return tesselsim::resolveCount(tessel::kModuleTrace, tessel::kFnTrace); }
};

TEST_F(TesselTrace, WritesTheLineWithItsLevelInTheWindowsDialect) {
  // In the Windows dialect %S in a narrow format takes a wide string and %I64X a 64-bit number.
  // The level travels beside the text and isn't part of it.
  EXPECT_EQ(tessel::Trace(tessel::GetRoot(), 300, "vesk\tpath=%S, id=%I64X, pid=%d, mask=%08X, %s", u"C:\\a.exe",
                          0x1122334455667788ull, -4, 0x2Au, "end"),
            0u);
  auto lines = tesselsim::traceLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 300u);
  EXPECT_EQ(lines[0].text, "vesk\tpath=C:\\a.exe, id=1122334455667788, pid=-4, mask=0000002A, end");
}

TEST_F(TesselTrace, ResolvesOncePerRoot) {
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tone");
  tessel::Trace(tessel::GetRoot(), 400, "vesk\ttwo");
  EXPECT_EQ(resolutions(), 1u);
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tone", "vesk\ttwo"}));
}

TEST_F(TesselTrace, WithoutARootGivesUnexpected) {
  // Kept before the root is cleared, to play the part of a caller with an old pointer.
  tessel::IRoot* root = tessel::GetRoot();
  tessel::SetRoot(nullptr);
  EXPECT_EQ(tessel::Trace(nullptr, 300, "vesk\tnothing"), 0x80000040u);
  // A caller still holding the old root pointer never reaches a function of a root
  // that is gone.
  EXPECT_EQ(tessel::Trace(root, 300, "vesk\tnothing"), 0x80000040u);
  // Both calls were turned away before any lookup took place.
  EXPECT_EQ(resolutions(), 0u);
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(TesselTrace, WithoutTheExportGivesUnexpectedAndIsNotAskedAgain) {
  tesselsim::removeExport(tessel::kModuleTrace, tessel::kFnTrace);
  EXPECT_EQ(tessel::Trace(tessel::GetRoot(), 300, "vesk\tx"), 0x80000040u);
  EXPECT_EQ(tessel::Trace(tessel::GetRoot(), 300, "vesk\tx"), 0x80000040u);
  // The failed lookup is remembered too. The second call returns the same error without asking the
  // module again.
  EXPECT_EQ(resolutions(), 1u);
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(TesselTrace, ResolvesAgainAfterTheRootIsClearedAndSet) {
  tessel::Trace(tessel::GetRoot(), 300, "vesk\tbefore");
  tessel::SetRoot(nullptr);
  // The pointer passed is a real root, but the current root is null, and that decides.
  EXPECT_EQ(tessel::Trace(tesselsim::root(), 300, "vesk\tunloaded"), 0x80000040u);
  tessel::SetRoot(tesselsim::root());
  EXPECT_EQ(tessel::Trace(tessel::GetRoot(), 300, "vesk\tafter"), 0u);
  // One lookup for "before", none while the root was cleared, one for "after". Setting the very
  // same root again still drops the stored function.
  EXPECT_EQ(resolutions(), 2u);
  EXPECT_EQ(traceTexts(), (std::vector<std::string>{"vesk\tbefore", "vesk\tafter"}));
}

TEST_F(TesselTrace, LevelThatIsOffIsNotFormatted) {
  tesselsim::setTraceThreshold(400);
  // Taken before the call, so that the check below shows the %S argument was never converted, and
  // not just that no line came out.
  uint32_t formatted = tesselsim::traceFormatted();
  tessel::Trace(tessel::GetRoot(), 700, "vesk\t%S", u"dropped");
  EXPECT_EQ(tesselsim::traceFormatted(), formatted);
  EXPECT_TRUE(traceTexts().empty());
}

}  // namespace
