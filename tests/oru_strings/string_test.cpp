// The framework strings: growth, limits, allocator ownership, and the traps of inline
// text and self-reference.
#include <cstring>
#include <stdexcept>
#include <string>

#include "solvik/common/oru/allocate.h"
#include "solvik/common/oru/string.h"
#include "oru_strings/print.h"
#include "support/vesk_test.h"

namespace {

using oru::basic_string_t;
using WString = basic_string_t<char16_t>;
using NString = basic_string_t<char>;

// Strings are tested over both sources of memory: the allocator stand-in and the
// process heap (a null allocator). Both must be back where they were at the end, blocks
// and references alike.
class OruString : public vesktest::VeskTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    m_refs = orusim::allocator().references();
  }
  void TearDown() override {
    EXPECT_EQ(orusim::allocator().references(), m_refs) << "allocator references left";
    VeskTest::TearDown();
  }
  oru::IAllocator* alloc() const { return GetParam() ? &orusim::allocator() : nullptr; }
  // Makes the next block request of the memory source under test fail.
  void failNextBlock() const {
    if (GetParam())
      orusim::allocator().failAllocation(1);
    else
      winsim::failHeapAllocation(1);
  }
  uint32_t liveBlocks() const { return GetParam() ? orusim::allocator().liveBlocks() : winsim::heapLiveBlocks(); }

  uint32_t m_refs = 0;
};

INSTANTIATE_TEST_SUITE_P(Memory, OruString, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Allocator" : "ProcessHeap"; });

template <class E, class F>
std::string thrownText(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "<nothing thrown>";
}

TEST_P(OruString, WideGrowsFromInlineToTwiceItsCapacity) {
  WString s(alloc());
  EXPECT_TRUE(s.isInline());
  EXPECT_EQ(s.capacity(), 7u);
  uint32_t before = liveBlocks();
  s.append(u"abcdefgh", 8);
  EXPECT_FALSE(s.isInline());
  EXPECT_EQ(s.capacity(), 14u);
  EXPECT_EQ(s, u"abcdefgh");
  EXPECT_EQ(s.c_str()[8], u'\0');
  EXPECT_EQ(liveBlocks(), before + 1);
}

TEST_P(OruString, NarrowGrowthDoublesTheCapacity) {
  std::string hundred(100, 'x');
  NString s(hundred.c_str(), alloc());
  ASSERT_EQ(s.capacity(), 100u);  // exactly length + 1 allocated
  s.push_back('y');
  EXPECT_EQ(s.capacity(), 200u);
  EXPECT_EQ(s.size(), 101u);
  EXPECT_EQ(s.view(), hundred + "y");
  // Wanting more than twice takes what is wanted.
  NString t("ab", alloc());
  t.append(std::string(40, 'c').c_str());
  EXPECT_EQ(t.capacity(), 42u);
}

TEST_P(OruString, LengthConstructorUsesInlineUpToSevenWideUnits) {
  WString seven(u"1234567", 7, alloc());
  EXPECT_TRUE(seven.isInline());
  WString eight(u"12345678", 8, alloc());
  EXPECT_FALSE(eight.isInline());
  EXPECT_EQ(eight.capacity(), 8u);
  NString fifteen("123456789012345", alloc());
  EXPECT_TRUE(fifteen.isInline());
  EXPECT_EQ(fifteen.capacity(), 15u);
}

TEST_P(OruString, AppendingItselfDoublesTheText) {
  // From inline to heap, on the heap, and a slice of itself that forces a new buffer.
  WString inl(u"abcd", alloc());
  inl.append(inl);
  EXPECT_EQ(inl, u"abcdabcd");

  WString heap(u"0123456789", alloc());
  heap.append(heap);
  EXPECT_EQ(heap, u"01234567890123456789");

  NString slice("0123456789abcdef", alloc());
  ASSERT_EQ(slice.capacity(), 16u);
  slice.append(slice.c_str() + 4, 12);  // 28 > 16: grows while reading the old buffer
  EXPECT_EQ(slice, "0123456789abcdef456789abcdef");
}

TEST_P(OruString, AssignFromASliceOfItself) {
  NString s("0123456789abcdefgh", alloc());
  s.assign(s.c_str() + 1, 17);  // overlapping move
  EXPECT_EQ(s, "123456789abcdefgh");
  s.assign(s.c_str() + 2);
  EXPECT_EQ(s, "3456789abcdefgh");
  // Growing on assignment keeps the old text until it is copied.
  NString grown("ab", alloc());
  grown.assign("a text that needs a heap buffer");
  EXPECT_EQ(grown, "a text that needs a heap buffer");
  s.assign(nullptr);
  EXPECT_TRUE(s.empty());
}

TEST_P(OruString, MoveAndSwapPointAtTheirOwnInlineBuffers) {
  WString a(u"abc", alloc());
  WString b(std::move(a));
  EXPECT_TRUE(b.isInline());
  EXPECT_EQ(b, u"abc");
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(a.isInline());
  EXPECT_EQ(b.allocator(), alloc());

  // Swap every pairing of inline and heap text.
  struct Case {
    const char* left;
    const char* right;
  } cases[] = {{"ab", "cd"}, {"ab", "a heap text of 24 bytes"}, {"another heap text here!", "cd"},
               {"heap text number one...", "heap text number two..."}};
  for (const auto& c : cases) {
    NString l(c.left, alloc());
    NString r(c.right, &orusim::allocator());
    l.swap(r);
    EXPECT_EQ(l, c.right);
    EXPECT_EQ(r, c.left);
    EXPECT_EQ(l.isInline(), std::strlen(c.right) <= 15) << c.left << " / " << c.right;
    EXPECT_EQ(r.isInline(), std::strlen(c.left) <= 15);
    EXPECT_EQ(l.allocator(), &orusim::allocator());
    EXPECT_EQ(r.allocator(), alloc());
    // Each still terminates its own text after further edits.
    l.push_back('!');
    r.push_back('?');
    EXPECT_EQ(l.view(), std::string(c.right) + "!");
    EXPECT_EQ(r.view(), std::string(c.left) + "?");
  }
}

TEST_P(OruString, MoveAssignmentFreesTheOldBufferAndSwitchesAllocator) {
  uint32_t before = liveBlocks();
  NString target("a heap text that is long", alloc());
  NString source("a second long heap text", &orusim::allocator());
  target = std::move(source);
  EXPECT_EQ(target, "a second long heap text");
  EXPECT_EQ(target.allocator(), &orusim::allocator());
  EXPECT_TRUE(source.isInline());
  EXPECT_TRUE(source.empty());
  if (GetParam()) {
    EXPECT_EQ(liveBlocks(), before + 1);
  } else {
    EXPECT_EQ(liveBlocks(), before);
  }
}

TEST_P(OruString, SelfMoveKeepsTheText) {
  NString heap("long enough for the heap", alloc());
  NString& alias = heap;
  heap = std::move(alias);
  EXPECT_EQ(heap, "long enough for the heap");
  WString inl(u"abc", alloc());
  WString& walias = inl;
  inl = std::move(walias);
  EXPECT_EQ(inl, u"abc");
  EXPECT_TRUE(inl.isInline());
}

TEST_P(OruString, CopyAssignmentTakesTheSourcesAllocatorWhenTheyDiffer) {
  orusim::Allocator other;
  {
    WString source(u"source text, long", &other);
    WString target(u"target text, also long", alloc());
    target = source;
    EXPECT_EQ(target, u"source text, long");
    EXPECT_EQ(target.allocator(), &other);
    EXPECT_EQ(other.references(), 2u);
    EXPECT_EQ(other.liveBlocks(), 2u);

    // Same allocator: copied into the target's own buffer.
    WString same(u"x", &other);
    same = source;
    EXPECT_EQ(same, u"source text, long");
    WString& alias = same;
    same = alias;
    EXPECT_EQ(same, u"source text, long");
  }
  EXPECT_EQ(other.references(), 0u);
  EXPECT_EQ(other.liveBlocks(), 0u);
}

TEST_P(OruString, AFailedAllocationLeavesTheStringAsItWas) {
  NString s("0123456789", alloc());
  failNextBlock();
  std::string what = thrownText<std::bad_alloc>([&] { s.append("abcdefghij"); });
  EXPECT_EQ(what, "bad allocation");
  EXPECT_EQ(s, "0123456789");
  EXPECT_TRUE(s.isInline());
  EXPECT_EQ(s.capacity(), 15u);

  WString w(u"0123456789", alloc());
  const char16_t* before = w.c_str();
  failNextBlock();
  EXPECT_THROW(w.insert(3, u"----"), oru::bad_allocation);
  EXPECT_EQ(w, u"0123456789");
  EXPECT_EQ(w.c_str(), before);

  failNextBlock();
  EXPECT_THROW(WString(u"a long constructor text", alloc()), oru::bad_allocation);
}

TEST_P(OruString, LimitsThrowTheirTextsBeforeAnythingChanges) {
  NString n("abc", alloc());
  WString w(u"abc", alloc());
  uint64_t allocations = orusim::allocator().allocations() + winsim::heapAllocations();
  EXPECT_EQ(thrownText<std::length_error>([&] { n.reserve_extra(0xFFFFFFFEu - 3, nullptr); }),
            "oru::basic_string_t::reserve_extra()");
  EXPECT_EQ(thrownText<std::length_error>([&] { w.reserve_extra(0x7FFFFFFFu - 3, nullptr); }),
            "oru::basic_string_t::reserve_extra()");
  EXPECT_EQ(thrownText<std::length_error>([&] { n.resize_extra_at(0xFFFFFFFEu - 3, 0); }),
            "oru::basic_string_t::resize_extra_at");
  EXPECT_EQ(thrownText<std::length_error>([&] { w.resize_extra_at(0x7FFFFFFFu - 3, 0); }),
            "oru::basic_string_t::resize_extra_at");
  EXPECT_EQ(thrownText<std::length_error>([&] { WString(u"x", 0x80000000u, alloc()); }),
            "oru::basic_string_t constructor");
  EXPECT_EQ(thrownText<std::out_of_range>([&] { WString(w, 4, 1, alloc()); }), "oru::basic_string_t::append()");
  EXPECT_EQ(thrownText<std::out_of_range>([&] { w.erase_impl(4, 1); }), "oru::basic_string_t::erase_impl");
  EXPECT_EQ(thrownText<std::out_of_range>([&] { w.insert(4, u"x"); }), "oru::basic_string_t::insert");
  // A wide length of 0x7FFFFFFF passes the length test, but its buffer of 2^32 bytes
  // would wrap to 0: refused as an allocation, with no block asked for.
  EXPECT_EQ(thrownText<std::bad_alloc>([&] { WString(u"x", 0x7FFFFFFFu, alloc()); }), "bad allocation");
  EXPECT_EQ(orusim::allocator().allocations() + winsim::heapAllocations(), allocations);
  EXPECT_EQ(n, "abc");
  EXPECT_EQ(w, u"abc");
}

TEST_P(OruString, EraseAtTheEndErasesNothing) {
  WString s(u"abcdef", alloc());
  s.erase_impl(6, 3);
  EXPECT_EQ(s, u"abcdef");
  s.erase_impl(1, 2);
  EXPECT_EQ(s, u"adef");
  s.erase_impl(2, 100);
  EXPECT_EQ(s, u"ad");
  EXPECT_EQ(s.c_str()[2], u'\0');
}

TEST_P(OruString, InsertAndResize) {
  WString s(u"held", alloc());
  s.insert(2, u"--");
  EXPECT_EQ(s, u"he--ld");
  s.insert(0, u"");
  s.insert(0, nullptr);
  EXPECT_EQ(s, u"he--ld");
  // Inserting a slice of itself that also makes it grow.
  s.insert(6, s.c_str() + 1);
  EXPECT_EQ(s, u"he--lde--ld");
  s.resize(13);
  EXPECT_EQ(s.view(), std::u16string_view(u"he--lde--ld\0\0", 13));
  s.resize(15, u'z');
  EXPECT_EQ(s.view(), std::u16string_view(u"he--lde--ld\0\0zz", 15));
  s.resize(2);
  EXPECT_EQ(s, u"he");
  s.resize_extra_at(3, 1);
  EXPECT_EQ(s.size(), 5u);
  EXPECT_EQ(s[4], u'e');
}

TEST_P(OruString, SubstringCutsTheCount) {
  WString source(u"component", alloc());
  WString tail(source, 4, 100, &orusim::allocator());
  EXPECT_EQ(tail, u"onent");
  EXPECT_EQ(tail.allocator(), &orusim::allocator());
  WString none(source, 9, 5, alloc());
  EXPECT_TRUE(none.empty());
}

TEST_P(OruString, ConcatenationTakesTheStringsAllocator) {
  WString name(u"explorer.exe", alloc());
  WString path = u"C:\\Windows\\" + name;
  EXPECT_EQ(path, u"C:\\Windows\\explorer.exe");
  EXPECT_EQ(path.allocator(), alloc());
  WString empty = static_cast<const char16_t*>(nullptr) + name;
  EXPECT_EQ(empty, u"explorer.exe");
}

TEST_P(OruString, NullAndEmptyTextsGiveTheEmptyString) {
  NString a(static_cast<const char*>(nullptr), alloc());
  WString b(u"", alloc());
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(a.c_str()[0], '\0');
  EXPECT_TRUE(b.isInline());
}

class ScopedBufferTest : public vesktest::VeskTest {};

TEST_F(ScopedBufferTest, FreesThroughItsAllocatorAndReleasesIt) {
  auto& a = orusim::allocator();
  uint32_t refs = a.references();
  uint32_t blocks = a.liveBlocks();
  {
    oru::ScopedBuffer holder(oru::Allocate(&a, 10), &a, 10);
    EXPECT_EQ(a.references(), refs + 1);
    EXPECT_EQ(holder.bytes(), 10u);
    // Keeping a second buffer frees the first.
    holder.reset(oru::Allocate(nullptr, 4), nullptr, 4);
    EXPECT_EQ(a.liveBlocks(), blocks);
    EXPECT_EQ(a.references(), refs);
    holder.reset(oru::Allocate(&a, 8), &a, 8);
    EXPECT_EQ(a.liveBlocks(), blocks + 1);
  }
  EXPECT_EQ(a.liveBlocks(), blocks);
  EXPECT_EQ(a.references(), refs);
}

// Requests near the limits reach the process heap as the sizes they are (which it
// refuses), never as a wrapped, short size.
TEST_F(ScopedBufferTest, AHugeStringRequestIsRefusedNotCutShort) {
  WString w(u"abc");
  EXPECT_THROW(w.reserve_extra(0x7FFFFFFEu - 3 - 1, nullptr), std::bad_alloc);
  NString n("abc");
  EXPECT_THROW(n.reserve_extra(0xFFFFFFFDu - 3 - 1, nullptr), std::bad_alloc);
  EXPECT_EQ(w, u"abc");
  EXPECT_EQ(n, "abc");
}

TEST_F(ScopedBufferTest, AllocateThrowsTheFrameworksText) {
  orusim::allocator().failAllocation(1);
  EXPECT_EQ(thrownText<std::bad_alloc>([] { oru::Allocate(&orusim::allocator(), 4); }), "bad allocation");
  winsim::failHeapAllocation(1);
  EXPECT_THROW(oru::Allocate(nullptr, 4), oru::bad_allocation);
  EXPECT_THROW(oru::CheckedByteSize(0x40000000u, 4), oru::bad_allocation);
  EXPECT_EQ(oru::CheckedByteSize(0x3FFFFFFFu, 4), 0xFFFFFFFCu);
  oru::Deallocate(nullptr, nullptr);  // ignored
}

}  // namespace
