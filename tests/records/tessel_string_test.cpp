/*
 * Runs TesselString through growth, assignment, copying, comparison, truncation and hashing on a
 * simulated framework that counts its heap blocks. Return codes, buffer addresses and live block
 * counts show what happened below the text. Failures come from arming a heap refusal, removing an
 * export or setting a null root. The root must be set again before a string that owns a block goes
 * out of scope, because the buffer is freed through it.
 */
#include <cstring>
#include <new>
#include <string>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_string.h"
#include "support/vesk_test.h"

namespace {

using tessel::TesselString;

std::u16string text(const TesselString& s) { return std::u16string(s.c_str(), s.length()); }

class TesselStringTest : public vesktest::VeskTest {};

// One string runs through the rows in order, since each result depends on the capacity left by the
// row before. Capacity 10 cannot hold 11, so it becomes 11 + 5 = 16; 8 and 16 then fit, and 17
// gives 17 + 8 = 25.
TEST_F(TesselStringTest, ReserveGrowsByHalfOnceItHasCapacity) {
  struct Step {
    uint32_t reserve;
    uint32_t capacity;
  };
  // The first reserve takes n exactly, later ones n + n/2; a smaller one changes nothing.
  const Step steps[] = {{10, 10}, {11, 16}, {8, 16}, {16, 16}, {17, 25}};
  TesselString s;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.reserve);
    ASSERT_EQ(s.reserve(step.reserve), 0u);
    EXPECT_EQ(s.capacity(), step.capacity);
    EXPECT_EQ(s.length(), 0u);
    ASSERT_NE(s.data(), nullptr);
    EXPECT_EQ(s.data()[0], u'\0');
    // Every unit of the capacity and the terminator are writable (ASan checks the block).
    for (uint32_t i = 0; i <= s.capacity(); ++i) const_cast<char16_t*>(s.data())[i] = u'x';
    // Restores the empty text: rows 8 and 16 keep the same block, so the x written above would
    // still be there when unit 0 is checked again.
    const_cast<char16_t*>(s.data())[0] = 0;
  }
  // The rows grow the string three times, so a single live block means that each growth freed the
  // block it replaced.
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 1u);
}

TEST_F(TesselStringTest, ReserveKeepsTheText) {
  TesselString s;
  ASSERT_EQ(s.assign(u"hello"), 0u);
  uint32_t before = s.capacity();
  ASSERT_EQ(s.reserve(before + 1), 0u);
  EXPECT_EQ(s.capacity(), (before + 1) + (before + 1) / 2);
  EXPECT_EQ(text(s), u"hello");
  EXPECT_EQ(s.c_str()[5], u'\0');
}

TEST_F(TesselStringTest, FailedOrOversizedReserveChangesNothing) {
  TesselString s;
  ASSERT_EQ(s.assign(u"abc"), 0u);
  const char16_t* data = s.data();
  uint32_t capacity = s.capacity();

  struct Case {
    const char* what;
    uint32_t n;
    bool failHeap;
    uint32_t code;
  };
  // Only the first row depends on the armed heap; the others are refused for their size.
  // 0x60000000 units grow to 0x90000000, or 0x120000000 bytes, which would wrap to 0x20000000.
  // 0x7FFFFFFF units need 0xFFFFFFFE bytes, and the terminator brings that to exactly 2^32.
  const Case cases[] = {
      {"heap refuses", capacity + 1, true, 0x80000041},
      // n + n/2 would pass 32 bits of bytes: refused, never a wrapped short block.
      {"grown capacity too large", 0x60000000, false, 0x80000041},
      {"cannot fit at all", 0x7FFFFFFF, false, 0x80000041},
      {"largest count", 0xFFFFFFFF, false, 0x80000041},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.failHeap) tesselsim::failHeapAllocation(1);
    EXPECT_EQ(s.reserve(c.n), c.code);
    tesselsim::failHeapAllocation(0);
    EXPECT_EQ(s.data(), data);
    EXPECT_EQ(s.capacity(), capacity);
    EXPECT_EQ(text(s), u"abc");
  }
}

TEST_F(TesselStringTest, WithoutRootNothingIsAllocatedOrFreed) {
  // Raw storage allows the destructor to be called by hand and the words it leaves to be read
  // afterwards; an ordinary local would be destroyed a second time at the end of the test.
  alignas(TesselString) unsigned char storage[sizeof(TesselString)];
  auto* s = new (storage) TesselString;
  ASSERT_EQ(s->assign(u"kept"), 0u);
  uint32_t blocks = tesselsim::heapLiveBlocks();

  tessel::SetRoot(nullptr);
  TesselString empty;
  EXPECT_EQ(empty.reserve(4), 0x8000006Bu);
  EXPECT_EQ(empty.assign(u"x"), 0x8000006Bu);
  EXPECT_EQ(empty.assignCString("x"), 0x8000006Bu);
  // The text does match, but the comparison is a framework function that cannot be looked up
  // without a root, so the answer is false.
  EXPECT_FALSE(s->equals(u"kept", 4));
  EXPECT_EQ(s->reserve(s->capacity() + 1), 0x8000006Bu);
  EXPECT_EQ(s->reserve(2), 0u) << "within the capacity nothing is needed";
  TesselString copy(*s);
  EXPECT_EQ(copy.data(), nullptr) << "a copy without a root stays empty";
  s->~TesselString();  // does nothing: the buffer cannot be freed without a root
  auto* words = reinterpret_cast<tessel::TesselStringLayout*>(storage);
  EXPECT_NE(words->data, nullptr);
  EXPECT_EQ(words->length, 4u);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), blocks);

  // The block outlived the destructor, so the test frees it itself once the root is back;
  // otherwise it would stay live on the simulated heap.
  tessel::SetRoot(tesselsim::root());
  tesselsim::root()->second()->Free(words->data);
}

TEST_F(TesselStringTest, AssignFromStringCopiesOrClears) {
  TesselString target;
  ASSERT_EQ(target.assign(u"xyz"), 0u);
  const char16_t* buffer = target.data();
  uint32_t capacity = target.capacity();

  TesselString empty;
  EXPECT_EQ(target.assign(empty), 0u);
  EXPECT_EQ(target.length(), 0u);
  EXPECT_EQ(target.data(), buffer) << "an empty source keeps the buffer";
  EXPECT_EQ(target.capacity(), capacity);
  EXPECT_EQ(target.c_str()[0], u'\0');

  TesselString source;
  ASSERT_EQ(source.assign(u"a longer text than fifteen"), 0u);
  EXPECT_EQ(target.assign(source), 0u);
  EXPECT_EQ(text(target), u"a longer text than fifteen");
  EXPECT_NE(target.data(), source.data());

  // Source and target are one buffer here, so clearing or replacing the target before reading the
  // source would lose the text.
  EXPECT_EQ(target.assign(target), 0u);
  EXPECT_EQ(text(target), u"a longer text than fifteen");

  // A failed reserve leaves the target as it was.
  TesselString small;
  ASSERT_EQ(small.assign(u"ab"), 0u);
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(small.assign(source), 0x80000041u);
  EXPECT_EQ(text(small), u"ab");
}

TEST_F(TesselStringTest, CopiesAndRanges) {
  TesselString a;
  ASSERT_EQ(a.assign(u"first"), 0u);
  TesselString copy(a);
  EXPECT_EQ(text(copy), u"first");
  EXPECT_NE(copy.data(), a.data());

  alignas(TesselString) unsigned char raw[sizeof(TesselString)];
  // The filler stands for uninitialised memory: constructCopyAt must not take the old words for a
  // buffer to keep or free.
  std::memset(raw, 0xCD, sizeof(raw));
  auto* placed = reinterpret_cast<TesselString*>(raw);
  TesselString::constructCopyAt(placed, a);
  EXPECT_EQ(text(*placed), u"first");

  // The middle source is empty while its target holds text, which shows that copyRange carries
  // emptiness over too. Unlike constructCopyAt, it works here on targets that are already
  // constructed.
  TesselString sources[3];
  ASSERT_EQ(sources[0].assign(u"one"), 0u);
  ASSERT_EQ(sources[2].assign(u"three"), 0u);
  TesselString targets[3];
  ASSERT_EQ(targets[1].assign(u"old"), 0u);
  EXPECT_EQ(TesselString::copyRange(sources, sources + 3, targets), 0u);
  EXPECT_EQ(text(targets[0]), u"one");
  EXPECT_EQ(text(targets[1]), u"");
  EXPECT_EQ(text(targets[2]), u"three");

  // The array's own destructors run again at the end of the scope, so destroyRange has to leave
  // null pointers; a pointer left behind would be freed twice.
  TesselString::destroyRange(targets, targets + 3);
  for (auto& t : targets) {
    EXPECT_EQ(t.data(), nullptr);
    EXPECT_EQ(t.length(), 0u);
    EXPECT_EQ(t.capacity(), 0u);
  }
  placed->~TesselString();
}

TEST_F(TesselStringTest, AssignThroughTheFrameworkCopy) {
  TesselString s;
  EXPECT_EQ(s.c_str()[0], u'\0') << "never filled: the empty text";
  EXPECT_EQ(s.data(), nullptr);
  ASSERT_EQ(s.assign(u"C:\\Windows"), 0u);
  EXPECT_EQ(text(s), u"C:\\Windows");
  ASSERT_EQ(s.assign(u"D:"), 0u);
  EXPECT_EQ(text(s), u"D:") << "the whole content is replaced";
  // The cast selects the wide overload, as a bare nullptr would fit the 8-bit one equally well. A
  // null source counts as empty text and succeeds.
  EXPECT_EQ(s.assign(static_cast<const char16_t*>(nullptr)), 0u);
  EXPECT_EQ(s.length(), 0u);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleStrings, tessel::kFnStringCopy), 1u) << "resolved once";

  // A refused block: the framework leaves the string as it was.
  ASSERT_EQ(s.assign(u"short"), 0u);
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(s.assign(u"a text that needs a larger block"), 0x80000041u);
  EXPECT_EQ(text(s), u"short");
}

TEST_F(TesselStringTest, AssignCStringWidensEachByte) {
  struct Case {
    const char* source;
    std::u16string expected;
  };
  const Case cases[] = {
      {"vesktask", u"vesktask"},
      {"vesk", u"vesk"},
      {"", u""},
      {"caf\xE9", u"caf\u00E9"},  // 8-bit text: one unit per byte, no UTF-8 decoding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TesselString s;
    ASSERT_EQ(s.assignCString(c.source), 0u);
    EXPECT_EQ(text(s), c.expected);
    TesselString viaAssign;
    ASSERT_EQ(viaAssign.assign(c.source), 0u);
    EXPECT_EQ(text(viaAssign), c.expected);
  }
  TesselString s;
  ASSERT_EQ(s.assignCString("abc"), 0u);
  EXPECT_EQ(s.assignCString(nullptr), 0u);
  EXPECT_EQ(s.length(), 0u);
}

// An 8-bit assign empties the string before the copy: whatever stops the copy, the old
// text does not stay behind as if it were the new one.
TEST_F(TesselStringTest, AFailedCStringAssignLeavesTheStringEmpty) {
  enum class Failure { heap, noFunction, noRoot };
  struct Case {
    const char* name;
    Failure failure;
    uint32_t code;
  };
  const Case cases[] = {
      {"the heap refuses the larger block", Failure::heap, 0x80000041u},
      {"no string-copy function", Failure::noFunction, 0x80000057u},
      {"no root object", Failure::noRoot, 0x8000006Bu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tesselsim::reset();
    tessel::SetRoot(tesselsim::root());
    TesselString s;
    ASSERT_EQ(s.assign(u"short"), 0u);
    if (c.failure == Failure::heap) tesselsim::failHeapAllocation(1);
    if (c.failure == Failure::noFunction) {
      tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnStringCopy);
      // Setting the root again makes the cells resolve anew; the copy function found by the first
      // assign would otherwise still be used.
      tessel::SetRoot(tesselsim::root());
    }
    if (c.failure == Failure::noRoot) tessel::SetRoot(nullptr);

    // A refused wide assign keeps the old text, but this one has already emptied the string, so
    // the length is 0 for all three causes.
    EXPECT_EQ(s.assignCString("a text that needs a larger block"), c.code);
    EXPECT_EQ(s.length(), 0u);
    EXPECT_EQ(s.c_str()[0], u'\0');

    tesselsim::failHeapAllocation(0);
    tessel::SetRoot(tesselsim::root());  // the buffer goes back on the root heap
  }
}

TEST_F(TesselStringTest, EqualsIsExact) {
  TesselString s;
  ASSERT_EQ(s.assign(u"Explorer.exe"), 0u);
  struct Case {
    std::u16string other;
    bool equal;
  };
  // Case, a missing unit and an extra unit each make the texts differ. The last row is 12 equal
  // units, a zero and an x, 14 in all; a comparison that stopped at the zero would call it equal.
  const Case cases[] = {
      {u"Explorer.exe", true},  {u"explorer.exe", false}, {u"Explorer.ex", false},
      {u"Explorer.exe2", false}, {u"", false},
      {std::u16string(u"Explorer.exe\0x", 14), false},  // counted: the zero is a unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.other.begin(), c.other.end()));
    EXPECT_EQ(s.equals(c.other.data(), static_cast<uint32_t>(c.other.size())), c.equal);
  }
  // Only the given length counts, not a terminator.
  EXPECT_TRUE(s.equals(u"Explorer.exe and more", 12));
  TesselString empty;
  EXPECT_TRUE(empty.equals(u"", 0));
  EXPECT_TRUE(empty.equals(nullptr, 0));
  EXPECT_FALSE(empty.equals(u"a", 1));
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleStrings, tessel::kFnStringCompare), 1u);
}

TEST_F(TesselStringTest, MissingFrameworkFunctionsFailWithoutACall) {
  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnStringCopy);
  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnStringCompare);
  tessel::SetRoot(tesselsim::root());  // cells resolve again against the changed root
  TesselString s;
  EXPECT_EQ(s.assign(u"abc"), 0x80000057u);
  EXPECT_EQ(s.assignCString("abc"), 0x80000057u);
  EXPECT_EQ(s.length(), 0u);
  // Two empty texts are equal, yet the answer is false because the compare function is gone; false
  // alone does not prove a difference.
  EXPECT_FALSE(s.equals(u"", 0));
  // Growth and copies between strings need only the heap.
  TesselString other;
  ASSERT_EQ(other.reserve(3), 0u);
  EXPECT_EQ(other.capacity(), 3u);
}

// In place: the buffer and its capacity stay, the terminator moves.
TEST_F(TesselStringTest, TruncateKeepsTheBuffer) {
  TesselString s;
  s.truncate(0);
  EXPECT_EQ(s.data(), nullptr);
  ASSERT_EQ(s.assign(u"Contoso Inc"), 0u);
  const char16_t* data = s.data();
  const uint32_t capacity = s.capacity();
  const uint64_t allocations = tesselsim::heapAllocations();
  // A length beyond the 11 units, or equal to them, changes nothing; truncate shortens and does
  // not pad.
  s.truncate(20);
  EXPECT_EQ(text(s), u"Contoso Inc");
  s.truncate(11);
  EXPECT_EQ(text(s), u"Contoso Inc");
  s.truncate(7);
  EXPECT_EQ(text(s), u"Contoso");
  EXPECT_EQ(s.c_str()[7], u'\0');
  s.truncate(0);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.c_str()[0], u'\0');
  EXPECT_EQ(s.data(), data);
  EXPECT_EQ(s.capacity(), capacity);
  EXPECT_EQ(tesselsim::heapAllocations(), allocations);
}

TEST_F(TesselStringTest, HashOfTheUnits) {
  TesselString s;
  EXPECT_EQ(s.hash(), 0u) << "empty string";
  ASSERT_EQ(s.assign(u"a"), 0u);
  EXPECT_EQ(s.hash(), 0x9E3779B9u + 0x61);
  ASSERT_EQ(s.assign(u"ab"), 0u);
  // Each unit updates a running value h, starting at 0, as h ^= unit + 0x9E3779B9 + (h << 6) + (h
  // >> 2), with sums wrapping at 32 bits. After a, h is 0x9E377A1A; the b then turns it into
  // 0xCD94A53B. An empty string has no unit to mix in and stays 0.
  uint32_t h1 = 0x9E3779B9u + 0x61;
  EXPECT_EQ(s.hash(), h1 ^ (0x62 + 0x9E3779B9u + (h1 << 6) + (h1 >> 2)));
  TesselString ba;
  ASSERT_EQ(ba.assign(u"ba"), 0u);
  EXPECT_NE(ba.hash(), s.hash()) << "order matters";
  ASSERT_EQ(s.clear(), 0u);
  EXPECT_EQ(s.hash(), 0u);
}

}  // namespace
