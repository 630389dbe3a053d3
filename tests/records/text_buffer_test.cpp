// The narrow text buffer over the framework's wide-to-narrow conversion: inline up to
// 256 bytes, grown to the size the conversion names, empty after any other failure.
#include <string>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_string.h"
#include "solvik/common/tessel/text_buffer.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

class TextBuffer : public VeskTest {};

TEST_F(TextBuffer, TheConversionNamesWhatItNeeds) {
  void* cell = nullptr;
  ASSERT_EQ(tesselsim::root()->ResolveExport(&cell, tessel::kModuleStrings, tessel::kFnWideToNarrow, 0), 0u);
  auto convert = reinterpret_cast<tessel::WideToNarrowFn>(cell);
  // The filler shows whether a refused call touched the target.
  char target[8] = "XXXXXXX";
  uint32_t needed = 0;
  // 0xFFFFFFFF as the count means that the text runs to its terminator. Eight characters and the
  // terminator need 9 bytes, one more than the target has.
  EXPECT_EQ(convert(u"abcdefgh", 0xFFFFFFFF, target, sizeof target, &needed, tessel::kCodePage8Bit),
            tessel::kBufferTooSmall);
  EXPECT_EQ(needed, 9u);
  EXPECT_STREQ(target, "XXXXXXX");  // nothing written
  // U+00E9 has a byte in this code page and U+0130 has none, so the latter becomes a question
  // mark. The needed size is reported on success too: four bytes and the terminator.
  EXPECT_EQ(convert(u"ab\u00E9\u0130", 0xFFFFFFFF, target, sizeof target, &needed, tessel::kCodePage8Bit), 0u);
  EXPECT_EQ(needed, 5u);
  EXPECT_STREQ(target, "ab\xE9?");
  // A count of 2 cuts the source before its own terminator; the result is terminated all the same.
  EXPECT_EQ(convert(u"abcdef", 2, target, sizeof target, &needed, tessel::kCodePage8Bit), 0u);
  EXPECT_STREQ(target, "ab");
  EXPECT_EQ(convert(u"ab", 0xFFFFFFFF, target, sizeof target, &needed, tessel::kCodePageUtf16), 0x80000046u);
  EXPECT_EQ(convert(u"ab", 0xFFFFFFFF, target, sizeof target, nullptr, tessel::kCodePage8Bit), 0x80000046u);
}

TEST_F(TextBuffer, ShortTextsStayInside) {
  tessel::cInlineBuffer buffer;
  EXPECT_EQ(buffer.capacity(), 256u);
  EXPECT_STREQ(buffer.c_str(), "");
  const uint64_t allocations = tesselsim::heapAllocations();
  ASSERT_EQ(buffer.assignWide(u"1.2.3.4"), 0u);
  EXPECT_STREQ(buffer.c_str(), "1.2.3.4");
  EXPECT_EQ(buffer.size(), 8u);  // the terminator counts
  EXPECT_FALSE(buffer.onHeap());
  // 255 characters and the terminator still fit.
  std::u16string exact(255, u'x');
  ASSERT_EQ(buffer.assignWide(exact.c_str()), 0u);
  EXPECT_FALSE(buffer.onHeap());
  EXPECT_EQ(tesselsim::heapAllocations(), allocations);
  ASSERT_EQ(buffer.assignWide(nullptr), 0u);
  EXPECT_STREQ(buffer.c_str(), "");
}

TEST_F(TextBuffer, LongTextsGrowToTheNamedSizeAndClearReturnsInside) {
  const uint32_t before = tesselsim::heapLiveBlocks();
  {
    tessel::cInlineBuffer buffer;
    // 256 characters need 257 bytes, the first size that does not fit inside; the buffer grows to
    // exactly what the conversion named.
    std::u16string text(256, u'y');
    ASSERT_EQ(buffer.assignWide(text.c_str()), 0u);
    EXPECT_TRUE(buffer.onHeap());
    EXPECT_EQ(buffer.capacity(), 257u);
    EXPECT_EQ(std::string(buffer.c_str()), std::string(256, 'y'));
    // clear gives the heap block back and returns to the inline storage, so the longer text below
    // has to grow again.
    buffer.clear();
    EXPECT_FALSE(buffer.onHeap());
    EXPECT_EQ(buffer.capacity(), 256u);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
    std::u16string longer(10000, u'z');
    ASSERT_EQ(buffer.assignWide(longer.c_str()), 0u);
    EXPECT_EQ(buffer.size(), 10001u);
    // A shorter text keeps the heap block it has.
    ASSERT_EQ(buffer.assignWide(u"short"), 0u);
    EXPECT_STREQ(buffer.c_str(), "short");
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
}

TEST_F(TextBuffer, FailuresLeaveItEmpty) {
  tessel::cInlineBuffer buffer;
  ASSERT_EQ(buffer.assignWide(u"kept"), 0u);
  // 300 characters need a heap block, so the armed refusal is met. The old text does not survive
  // this, in contrast to a failed reserve.
  tesselsim::failHeapAllocation(1);
  std::u16string text(300, u'y');
  EXPECT_EQ(buffer.assignWide(text.c_str()), 0x80000041u);
  EXPECT_STREQ(buffer.c_str(), "");
  EXPECT_EQ(buffer.size(), 0u);

  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnWideToNarrow);
  // Without setting the root again, the function resolved by the first assignWide would still
  // answer.
  tessel::SetRoot(tesselsim::root());
  EXPECT_EQ(buffer.assignWide(u"x"), tessel::kFunctionMissing);
  EXPECT_STREQ(buffer.c_str(), "");
  tessel::SetRoot(nullptr);
  EXPECT_EQ(buffer.assignWide(u"x"), tessel::kNoRoot);
}

TEST_F(TextBuffer, ResizeZeroesAndAFailedReserveKeepsTheBuffer) {
  tessel::cInlineBuffer buffer;
  ASSERT_EQ(buffer.resize(4), 0u);
  EXPECT_EQ(buffer.data()[3], 0);
  buffer.data()[0] = 'a';
  // The refusal is good for one allocation, so the second reserve below succeeds without disarming
  // it.
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(buffer.reserve(1000), 0x80000041u);
  EXPECT_EQ(buffer.capacity(), 256u);
  EXPECT_EQ(buffer.data()[0], 'a');
  ASSERT_EQ(buffer.reserve(1000), 0u);
  EXPECT_EQ(buffer.data()[0], 'a');  // moved over
  EXPECT_EQ(buffer.size(), 4u);
}

}  // namespace
