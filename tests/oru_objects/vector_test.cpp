#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "solvik/common/oru/string.h"
#include "solvik/common/oru/vector.h"
#include "support/vesk_test.h"

namespace {

using oru::vector_t;

struct Item3 {
  uint8_t b[3];
};
struct StatItem20 {
  uint32_t w[5];
};
struct ChainRecord24 {
  uint32_t app;
  uint32_t group;
  vector_t<uint64_t> ids;
};
static_assert(sizeof(Item3) == 3 && sizeof(StatItem20) == 20 && sizeof(ChainRecord24) == 24);

class VectorTest : public vesktest::VeskTest {
 protected:
  oru::IAllocator* alloc() { return &orusim::allocator(); }

  // What the allocator and the process heap have given out, to see that a path touched
  // neither.
  struct Accounts {
    uint32_t live;
    uint64_t allocations;
    uint32_t references;
    uint32_t heapLive;
    uint64_t heapAllocations;
    bool operator==(const Accounts&) const = default;
  };
  Accounts accounts() {
    return {orusim::allocator().liveBlocks(), orusim::allocator().allocations(), orusim::allocator().references(),
            winsim::heapLiveBlocks(), winsim::heapAllocations()};
  }
};

std::u16string text(const oru::wstring_t& s) { return std::u16string(s.data(), s.size()); }

// A text long enough to live on the heap, one per index.
std::u16string longText(int i) { return u"heap-allocated text number " + std::u16string(1, char16_t(u'A' + i)); }
std::u16string shortText(int i) { return std::u16string(u"s") + char16_t(u'a' + i); }

// ---- growth figures ----

struct GrowthCase {
  uint32_t size;  // capacity equals size
  uint32_t added;
  uint32_t capacity;
};

TEST_F(VectorTest, GrowthFiguresOfOneAndManyAppends) {
  const GrowthCase cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 4}, {4, 1, 8}, {3, 5, 8}, {3, 2, 6}, {0, 3, 3}, {10, 1, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " + " << c.added);
    EXPECT_EQ(vector_t<uint32_t>::grownCapacity(c.size, c.added), c.capacity);

    // The same figures on a real vector, full before the append.
    vector_t<uint32_t> v(c.size, alloc());
    std::vector<uint32_t> values(c.size + c.added);
    for (uint32_t i = 0; i < values.size(); ++i) values[i] = 100 + i;
    v.append(values.data(), values.data() + c.size);
    ASSERT_EQ(v.capacity(), c.size);
    if (c.added == 1)
      v.push_back(values[c.size]);
    else
      v.append(values.data() + c.size, values.data() + values.size());
    EXPECT_EQ(v.capacity(), c.capacity);
    ASSERT_EQ(v.size(), values.size());
    for (uint32_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], values[i]);
  }
}

TEST_F(VectorTest, PushBackFromEmptyDoublesTheCapacity) {
  vector_t<void*> v;
  std::vector<uint32_t> seen;
  int slots[9];
  for (int i = 0; i < 9; ++i) {
    void* p = &slots[i];
    v.push_back(p);
    seen.push_back(v.capacity());
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], &slots[i]);
}

// ---- limits and their texts, all checked before anything is allocated ----

template <class T>
void expectLimits(uint32_t limit) {
  SCOPED_TRACE(testing::Message() << "element size " << sizeof(T));
  EXPECT_EQ(vector_t<T>::limit, limit);
  auto lengthError = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const std::length_error& e) {
      return e.what();
    }
    return "no length error";
  };
  oru::IAllocator* a = &orusim::allocator();
  EXPECT_EQ(lengthError([&] { vector_t<T> v(limit + 1, a); }), "construct");
  EXPECT_EQ(lengthError([&] { vector_t<T> v(0xFFFFFFFFu, a); }), "construct");
  EXPECT_EQ(lengthError([&] { vector_t<T> v(a); v.reserve(limit + 1); }), "vector::reserve");
  EXPECT_EQ(lengthError([&] { vector_t<T>::grownCapacity(limit, 1); }), "vector::append");
  EXPECT_EQ(lengthError([&] { vector_t<T>::grownCapacity(limit - 3, 4); }), "vector::append");
  EXPECT_EQ(lengthError([&] { vector_t<T>::grownCapacity(0, limit + 1); }), "vector::append");
  // Up to the limit it fits; the doubled capacity is capped there.
  EXPECT_EQ(vector_t<T>::grownCapacity(limit - 1, 1), limit);
  EXPECT_EQ(vector_t<T>::grownCapacity(limit / 2 + 1, 1), limit);
  EXPECT_EQ(vector_t<T>::grownCapacity(0, limit), limit);
}

TEST_F(VectorTest, LimitsAndTextsPerElementType) {
  const uint32_t references = orusim::allocator().references();
  const auto before = accounts();
  expectLimits<uint32_t>(0x3FFFFFFF);
  expectLimits<void*>(0x3FFFFFFF);
  expectLimits<uint64_t>(0x1FFFFFFF);
  expectLimits<Item3>(0x55555555);
  expectLimits<StatItem20>(0x0CCCCCCC);
  expectLimits<ChainRecord24>(0x0AAAAAAA);
  expectLimits<oru::wstring_t>(0x07FFFFFF);
  expectLimits<oru::string_t>(0x07FFFFFF);
  EXPECT_EQ(accounts(), before) << "a limit test allocated";
  EXPECT_EQ(orusim::allocator().references(), references) << "a refused construction kept its reference";
}

TEST_F(VectorTest, ByteVectorGrowthDoesNotWrap) {
  EXPECT_EQ(vector_t<uint8_t>::limit, 0xFFFFFFFFu);
  EXPECT_EQ(vector_t<uint8_t>::grownCapacity(0x80000000u, 1), 0xFFFFFFFFu);
  EXPECT_EQ(vector_t<uint8_t>::grownCapacity(0xFFFFFFFEu, 1), 0xFFFFFFFFu);
  EXPECT_THROW(vector_t<uint8_t>::grownCapacity(0xFFFFFFFFu, 1), std::length_error);
}

TEST_F(VectorTest, AppendingPastTheLimitThrowsBeforeAllocating) {
  vector_t<uint32_t> v(alloc());
  v.push_back(7);
  const auto before = accounts();
  try {
    v.append_n(vector_t<uint32_t>::limit, 1);
    FAIL() << "no length error";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "vector::append");
  }
  EXPECT_EQ(accounts(), before);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], 7u);
}

TEST_F(VectorTest, ConstructWithCapacity) {
  const uint32_t references = orusim::allocator().references();
  const auto live = orusim::allocator().liveBlocks();
  {
    vector_t<uint32_t> none(0, alloc());
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.capacity(), 0u);
    EXPECT_EQ(orusim::allocator().liveBlocks(), live) << "n = 0 allocates nothing";
    EXPECT_EQ(orusim::allocator().references(), references + 1);

    vector_t<uint32_t> five(5, alloc());
    EXPECT_EQ(five.capacity(), 5u);
    EXPECT_EQ(five.size(), 0u);
    EXPECT_EQ(orusim::allocator().liveBlocks(), live + 1);
  }
  EXPECT_EQ(orusim::allocator().liveBlocks(), live);
  EXPECT_EQ(orusim::allocator().references(), references);
}

TEST_F(VectorTest, WithoutAllocatorTheProcessHeapIsUsed) {
  const auto before = accounts();
  {
    vector_t<void*> v;
    int x = 0;
    void* p = &x;
    v.push_back(p);
    v.push_back(p);
    EXPECT_EQ(winsim::heapLiveBlocks(), before.heapLive + 1);
    EXPECT_EQ(orusim::allocator().allocations(), before.allocations);
  }
  EXPECT_EQ(winsim::heapLiveBlocks(), before.heapLive);
}

TEST_F(VectorTest, PushBackOfItsOwnElementWhileFull) {
  vector_t<oru::wstring_t> v(alloc());
  v.push_back(oru::wstring_t(longText(0).c_str(), alloc()));
  v.push_back(oru::wstring_t(u"short", alloc()));
  ASSERT_EQ(v.size(), v.capacity());
  v.push_back(v[0]);  // the source lives in the storage being replaced
  v.push_back(v[1]);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(text(v[2]), longText(0));
  EXPECT_EQ(text(v[3]), u"short");

  vector_t<uint32_t> w(alloc());
  w.push_back(5);
  w.append_n(3, w[0]);
  EXPECT_EQ(w.size(), 4u);
  for (uint32_t x : w) EXPECT_EQ(x, 5u);
}

TEST_F(VectorTest, WideningAppendOfIds) {
  const uint32_t ids[] = {1, 2, 3, 0xFFFFFFFFu};
  vector_t<uint64_t> v(alloc());
  v.append(ids, ids + 4);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], 1u);
  EXPECT_EQ(v[1], 2u);
  EXPECT_EQ(v[2], 3u);
  EXPECT_EQ(v[3], 0x00000000FFFFFFFFull) << "the high half is 0";
}

TEST_F(VectorTest, ResizeReserveEraseInsert) {
  vector_t<StatItem20> v(alloc());
  v.resize(3);
  ASSERT_EQ(v.size(), 3u);
  for (auto& item : v)
    for (uint32_t w : item.w) EXPECT_EQ(w, 0u);
  v.resize(5, StatItem20{{9, 9, 9, 9, 9}});
  EXPECT_EQ(v[4].w[0], 9u);
  EXPECT_EQ(v.capacity(), 6u);  // max(2 * 3, 3 + 2)
  v.resize(1);
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(v.capacity(), 6u);
  v.reserve(4);
  EXPECT_EQ(v.capacity(), 6u) << "reserve below the capacity does nothing";
  v.reserve(11);
  EXPECT_EQ(v.capacity(), 11u) << "reserve allocates exactly n";

  vector_t<oru::wstring_t> s(alloc());
  for (int i = 0; i < 4; ++i) s.push_back(oru::wstring_t(longText(i).c_str(), alloc()));
  s.erase(s.begin() + 1);
  s.insert(s.begin(), oru::wstring_t(shortText(0).c_str(), alloc()));
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(text(s[0]), shortText(0));
  EXPECT_EQ(text(s[1]), longText(0));
  EXPECT_EQ(text(s[2]), longText(2));
  EXPECT_EQ(text(s[3]), longText(3));
}

// ---- strings through growth and move assignment ----

// Every string holds its own text, and an inline one points at its own buffer (a bytewise
// move would leave it pointing into the old storage).
void expectStrings(const vector_t<oru::wstring_t>& v, int count) {
  ASSERT_EQ(v.size(), static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const bool isShort = i % 2 == 0;
    EXPECT_EQ(text(v[i]), isShort ? shortText(i) : longText(i));
    EXPECT_EQ(v[i].isInline(), isShort);
    if (isShort) {
      const char* self = reinterpret_cast<const char*>(&v[i]);
      EXPECT_EQ(reinterpret_cast<const char*>(v[i].data()), self + 16);
    }
    EXPECT_EQ(v[i].c_str()[v[i].size()], u'\0');
  }
}

TEST_F(VectorTest, StringVectorsThroughGrowth) {
  const uint32_t references = orusim::allocator().references();
  {
    vector_t<oru::wstring_t> v(alloc());
    for (int i = 0; i < 20; ++i) {
      oru::wstring_t s((i % 2 == 0 ? shortText(i) : longText(i)).c_str(), alloc());
      if (i % 3 == 0)
        v.push_back(s);  // copied
      else
        v.push_back(std::move(s));
      expectStrings(v, i + 1);
    }
    v.reserve(100);  // one more move, into exact storage
    expectStrings(v, 20);

    vector_t<oru::wstring_t> copy(v);
    expectStrings(copy, 20);
  }
  EXPECT_EQ(orusim::allocator().references(), references);
}

TEST_F(VectorTest, NarrowStringVectorThroughGrowth) {
  vector_t<oru::string_t> v(alloc());
  const char* words[] = {"a", "token that is longer than fifteen", "bc", "another long token of text"};
  for (int round = 0; round < 3; ++round)
    for (const char* w : words) v.push_back(oru::string_t(w, alloc()));
  ASSERT_EQ(v.size(), 12u);
  for (uint32_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], words[i % 4]);
}

TEST_F(VectorTest, StringVectorMoveAssignment) {
  const uint32_t references = orusim::allocator().references();
  const uint32_t live = orusim::allocator().liveBlocks();
  {
    vector_t<oru::wstring_t> source(alloc());
    for (int i = 0; i < 6; ++i) source.push_back(oru::wstring_t((i % 2 == 0 ? shortText(i) : longText(i)).c_str(), alloc()));
    // The target's old strings and storage live on the process heap.
    vector_t<oru::wstring_t> target;
    for (int i = 0; i < 3; ++i) target.push_back(oru::wstring_t(longText(10 + i).c_str()));
    const uint32_t heapBefore = winsim::heapLiveBlocks();
    const uint32_t liveBefore = orusim::allocator().liveBlocks();

    target = std::move(source);
    EXPECT_EQ(winsim::heapLiveBlocks(), heapBefore - 4) << "old strings and storage go back to the heap";
    EXPECT_EQ(orusim::allocator().liveBlocks(), liveBefore) << "the moved storage stays where it was";
    expectStrings(target, 6);
    EXPECT_EQ(target.get_allocator(), alloc());
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.data(), nullptr);

    // A self-move changes nothing.
    auto& alias = target;
    target = std::move(alias);
    expectStrings(target, 6);

    // The emptied source is still usable.
    source.push_back(oru::wstring_t(u"again", alloc()));
    EXPECT_EQ(text(source[0]), u"again");
  }
  EXPECT_EQ(orusim::allocator().liveBlocks(), live);
  EXPECT_EQ(orusim::allocator().references(), references);
}

// ---- failures during growth change nothing ----

struct FailureCase {
  const char* name;
  uint32_t failAt;  // the allocation, counted once the sources exist, that is refused
  void (*run)(vector_t<oru::wstring_t>&, oru::IAllocator*, uint32_t failAt);
};

const char16_t* const kLong = u"a long text that needs a heap buffer";

void failFrom(uint32_t n) { orusim::allocator().failAllocation(n); }

const FailureCase kFailures[] = {
    {"push_back of an inline string, storage refused", 1,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator* a, uint32_t n) {
       oru::wstring_t s(u"x", a);
       failFrom(n);
       v.push_back(std::move(s));
     }},
    {"push_back copy, storage refused", 1,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator* a, uint32_t n) {
       oru::wstring_t s(kLong, a);
       failFrom(n);
       v.push_back(s);
     }},
    {"push_back copy, the copy refused after the storage", 2,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator* a, uint32_t n) {
       oru::wstring_t s(kLong, a);
       failFrom(n);
       v.push_back(s);
     }},
    {"append_n of two, a copy refused", 2,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator* a, uint32_t n) {
       oru::wstring_t s(kLong, a);
       failFrom(n);
       v.append_n(2, s);
     }},
    {"append_n of three, the second copy refused", 3,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator* a, uint32_t n) {
       oru::wstring_t s(kLong, a);
       failFrom(n);
       v.append_n(3, s);
     }},
    {"append range of three, the last copy refused", 4,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator* a, uint32_t n) {
       oru::wstring_t src[3] = {oru::wstring_t(longText(20).c_str(), a), oru::wstring_t(longText(21).c_str(), a),
                                oru::wstring_t(longText(22).c_str(), a)};
       failFrom(n);
       v.append(src, src + 3);
     }},
    {"resize, storage refused", 1,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator*, uint32_t n) {
       failFrom(n);
       v.resize(v.size() + 2);
     }},
    {"reserve, storage refused", 1,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator*, uint32_t n) {
       failFrom(n);
       v.reserve(50);
     }},
    {"copy construction, a string refused", 2,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator*, uint32_t n) {
       failFrom(n);
       vector_t<oru::wstring_t> copy(v);
     }},
    {"copy assignment, storage refused", 1,
     [](vector_t<oru::wstring_t>& v, oru::IAllocator*, uint32_t n) {
       vector_t<oru::wstring_t> other;
       failFrom(n);
       other = v;
     }},
};

TEST_F(VectorTest, InjectedFailureMidGrowthChangesNothing) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    for (bool roomLeft : {false, true}) {
      SCOPED_TRACE(roomLeft ? "with room" : "full");
      vector_t<oru::wstring_t> v(alloc());
      for (int i = 0; i < 4; ++i) v.push_back(oru::wstring_t((i % 2 == 0 ? shortText(i) : longText(i)).c_str(), alloc()));
      if (roomLeft) v.reserve(v.size() + 2);
      const auto* data = v.data();
      const uint32_t capacity = v.capacity();
      const uint32_t live = orusim::allocator().liveBlocks();
      const uint32_t references = orusim::allocator().references();

      bool threw = false;
      try {
        c.run(v, alloc(), c.failAt);
      } catch (const std::bad_alloc& e) {
        threw = true;
        EXPECT_STREQ(e.what(), "bad allocation");
      }
      orusim::allocator().failAllocation(0);
      // With room left, a one-element or storage-only path may succeed; then it must
      // not have touched the strings already there.
      if (threw) {
        EXPECT_EQ(v.data(), data);
        EXPECT_EQ(v.capacity(), capacity);
        EXPECT_EQ(orusim::allocator().liveBlocks(), live);
        EXPECT_EQ(orusim::allocator().references(), references);
        expectStrings(v, 4);
      } else {
        EXPECT_TRUE(roomLeft) << "a full vector had to allocate";
        ASSERT_GE(v.size(), 4u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(text(v[i]), i % 2 == 0 ? shortText(i) : longText(i));
      }
    }
  }
}

TEST_F(VectorTest, FailedPushBackOfPointerLeavesVectorUnchanged) {
  vector_t<void*> v;
  int slots[2];
  void* first = &slots[0];
  v.push_back(first);
  const auto* data = v.data();
  winsim::failHeapAllocation(1);
  void* p = &slots[1];
  EXPECT_THROW(v.push_back(p), std::bad_alloc);
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(v.data(), data);
  v.append(p);
  EXPECT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1], p);
}

TEST_F(VectorTest, ChainRecordsOwnTheirInnerVectors) {
  const uint32_t live = orusim::allocator().liveBlocks();
  {
    vector_t<ChainRecord24> chains(alloc());
    for (uint32_t i = 0; i < 5; ++i) {
      ChainRecord24 r{i, i * 10, vector_t<uint64_t>(alloc())};
      for (uint32_t k = 0; k <= i; ++k) r.ids.push_back(k + 1);
      chains.push_back(std::move(r));
    }
    chains.erase(chains.begin(), chains.begin() + 2);
    ASSERT_EQ(chains.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(chains[i].app, i + 2);
      ASSERT_EQ(chains[i].ids.size(), i + 3);
      EXPECT_EQ(chains[i].ids.back(), i + 3);
    }
  }
  EXPECT_EQ(orusim::allocator().liveBlocks(), live);
}

}  // namespace
