#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/module_count.h"
#include "solvik/common/oru/object.h"
#include "solvik/common/oru/service_locator.h"
#include "solvik/common/oru/thread_pool_creator.h"
#include "solvik/common/oru/tracer_holder.h"
#include "solvik/common/tessel/root.h"
#include "support/vesk_test.h"

namespace {

using oru::iid_t;
using oru::result_t;

class IFoo : public oru::IObject {
 public:
  static constexpr iid_t iid = 0x1F00F00D;
  virtual uint32_t Foo() = 0;  // place 3

 protected:
  ~IFoo() = default;
};

class IBar : public oru::IObject {
 public:
  static constexpr iid_t iid = 0x2BA2BA20;
  VESK_ORU_UNUSED_PLACE(3)
  virtual uint32_t Bar() = 0;  // place 4

 protected:
  ~IBar() = default;
};

constexpr iid_t kUnknownIid = 0x33333333;

// Observations of the widgets' lives.
struct Lives {
  int destroyed = 0;
  uint32_t blocksAtDestruction = 0;
};

// A framework-style class with two interfaces and the usual members.
class Widget : public IFoo, public IBar {
 public:
  using Interfaces = oru::InterfaceList<IFoo, IBar>;

  explicit Widget(oru::IServiceLocator* locator, Lives* lives = nullptr) : m_members(locator), m_lives(lives) {}
  ~Widget() {
    if (!m_lives) return;
    ++m_lives->destroyed;
    m_lives->blocksAtDestruction = orusim::allocator().liveBlocks();
  }

  uint32_t Foo() override { return 0xF00; }
  uint32_t Bar() override { return 0xBA2; }
  oru::IServiceLocator* locator() const { return m_members.GetServiceLocator(); }

 private:
  oru::FrameworkMembers m_members;
  Lives* m_lives;
};

// Constructors and start-ups that fail in the ways a real object can.
class ThrowsCheckFailure : public IFoo {
 public:
  using Interfaces = oru::InterfaceList<IFoo>;
  ThrowsCheckFailure(oru::IServiceLocator* locator, result_t code) : m_members(locator) {
    throw oru::CheckResultFailedException("widget", 12, code);
  }
  uint32_t Foo() override { return 0; }

 private:
  oru::FrameworkMembers m_members;
};

class ThrowsBadAlloc : public IFoo {
 public:
  using Interfaces = oru::InterfaceList<IFoo>;
  explicit ThrowsBadAlloc(oru::IServiceLocator*) { oru::ThrowBadAllocation(); }
  uint32_t Foo() override { return 0; }
};

class FailsToFinish : public IFoo {
 public:
  using Interfaces = oru::InterfaceList<IFoo>;
  FailsToFinish(oru::IServiceLocator* locator, Lives* lives) : m_members(locator), m_lives(lives) {}
  ~FailsToFinish() { ++m_lives->destroyed; }
  result_t finishConstruction() { return oru::eInvalidState; }
  uint32_t Foo() override { return 0; }

 private:
  oru::FrameworkMembers m_members;
  Lives* m_lives;
};

// Answers its ids itself (internalQueryInterface, no interface list), as an object does
// that also answers an id it does not derive from.
class OwnQuery : public IFoo {
 public:
  explicit OwnQuery(oru::IServiceLocator*) {}
  void* internalQueryInterface(iid_t iid) {
    return iid == 0 || iid == IFoo::iid || iid == 0x0C996BDF ? static_cast<IFoo*>(this) : nullptr;
  }
  uint32_t Foo() override { return 7; }
};

uint32_t refsOf(oru::IObject* p) {
  p->AddRef();
  return p->Release();
}

class ObjectTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    m_objects = oru::ModuleObjectCount();
    m_blocks = orusim::allocator().liveBlocks();
    m_allocatorRefs = orusim::allocator().references();
    m_tracerRefs = orusim::tracer().references();
    m_locatorRefs = orusim::locator().references();
  }
  oru::IServiceLocator* sl() { return &orusim::locator(); }

  // Nothing of a created-and-gone object is left: count, memory, references.
  void expectNothingLeft() {
    EXPECT_EQ(oru::ModuleObjectCount(), m_objects);
    EXPECT_EQ(orusim::allocator().liveBlocks(), m_blocks);
    EXPECT_EQ(orusim::allocator().references(), m_allocatorRefs);
    EXPECT_EQ(orusim::tracer().references(), m_tracerRefs);
    EXPECT_EQ(orusim::locator().references(), m_locatorRefs);
  }

  uint32_t m_objects = 0, m_blocks = 0, m_allocatorRefs = 0, m_tracerRefs = 0, m_locatorRefs = 0;
};

// ---- QueryInterface ----

struct QueryCase {
  const char* through;
  iid_t iid;
  result_t rc;
  const char* expect;  // "foo", "bar" or "untouched"
};

TEST_F(ObjectTest, QueryInterfaceTable) {
  IFoo* foo = nullptr;
  ASSERT_EQ(oru::CreateInstance<Widget>(sl(), &foo), oru::sOk);
  IBar* bar = nullptr;
  ASSERT_EQ(foo->QueryInterface(IBar::iid, reinterpret_cast<void**>(&bar)), oru::sOk);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(static_cast<void*>(bar), static_cast<void*>(foo)) << "one table per interface";

  const QueryCase cases[] = {
      {"foo", 0, oru::sOk, "foo"},           {"foo", IFoo::iid, oru::sOk, "foo"},
      {"foo", IBar::iid, oru::sOk, "bar"},   {"foo", kUnknownIid, oru::eNoInterface, "untouched"},
      {"bar", 0, oru::sOk, "foo"},           {"bar", IFoo::iid, oru::sOk, "foo"},
      {"bar", IBar::iid, oru::sOk, "bar"},   {"bar", kUnknownIid, oru::eNoInterface, "untouched"},
      {"bar", oru::IAllocator::iid, oru::eNoInterface, "untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "through " << c.through << ", iid 0x" << std::hex << c.iid);
    oru::IObject* via = std::string(c.through) == "foo" ? static_cast<oru::IObject*>(foo) : bar;
    const uint32_t before = refsOf(via);
    int sentinel = 0;
    void* out = &sentinel;
    EXPECT_EQ(via->QueryInterface(c.iid, &out), c.rc);
    const std::string e = c.expect;
    void* want = e == "foo" ? static_cast<void*>(foo) : e == "bar" ? static_cast<void*>(bar) : &sentinel;
    EXPECT_EQ(out, want) << "an unknown id leaves the out pointer as it was";
    EXPECT_EQ(refsOf(via), before + (c.rc == oru::sOk ? 1 : 0));
    if (c.rc == oru::sOk) static_cast<oru::IObject*>(via)->Release();
  }
  EXPECT_EQ(foo->QueryInterface(0, nullptr), oru::eInvalidArgument);
  bar->Release();
  foo->Release();
  expectNothingLeft();
}

// An object that is not an oru::Object follows the same rules through QueryInterfaceOf.
class PlainCounted : public IFoo, public IBar {
 public:
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  result_t QueryInterface(iid_t iid, void** out) override {
    return oru::QueryInterfaceOf<IFoo, IBar>(this, iid, out);
  }
  uint32_t Foo() override { return 1; }
  uint32_t Bar() override { return 2; }
  uint32_t refs = 1;
};

TEST_F(ObjectTest, QueryInterfaceRulesOfOtherObjects) {
  PlainCounted plain;
  int sentinel = 0;
  void* out = &sentinel;
  EXPECT_EQ(plain.QueryInterface(kUnknownIid, &out), oru::eNoInterface);
  EXPECT_EQ(out, &sentinel) << "left untouched";
  EXPECT_EQ(plain.refs, 1u);
  EXPECT_EQ(plain.QueryInterface(0, &out), oru::sOk);
  EXPECT_EQ(out, static_cast<IFoo*>(&plain));
  EXPECT_EQ(plain.QueryInterface(IBar::iid, &out), oru::sOk);
  EXPECT_EQ(out, static_cast<IBar*>(&plain));
  EXPECT_EQ(plain.refs, 3u);
}

TEST_F(ObjectTest, HandWrittenQueryMap) {
  IFoo* foo = nullptr;
  ASSERT_EQ(oru::CreateInstance<OwnQuery>(sl(), &foo), oru::sOk);
  void* out = nullptr;
  EXPECT_EQ(foo->QueryInterface(0x0C996BDF, &out), oru::sOk);
  EXPECT_EQ(out, foo);
  EXPECT_EQ(foo->QueryInterface(kUnknownIid, &out), oru::eNoInterface);
  EXPECT_EQ(out, foo) << "left as it was";
  EXPECT_EQ(foo->Release(), 1u);
  EXPECT_EQ(foo->Release(), 0u);
  expectNothingLeft();
}

// Every table begins with the one object's AddRef, Release and QueryInterface; the
// interface's own operations follow at their places; an unused place answers 0x80000043.
TEST_F(ObjectTest, EveryInterfaceTableStartsWithTheObjectsThreeOperations) {
  IBar* bar = nullptr;
  ASSERT_EQ(oru::CreateInstance<Widget>(sl(), &bar), oru::sOk);
  IFoo* foo = nullptr;
  ASSERT_EQ(bar->QueryInterface(IFoo::iid, reinterpret_cast<void**>(&foo)), oru::sOk);

  using CountFn = uint32_t (*)(void*);
  using QueryFn = result_t (*)(void*, iid_t, void**);
  void** barTable = *reinterpret_cast<void***>(bar);
  void** fooTable = *reinterpret_cast<void***>(foo);
  // Place 0 through either table counts on the one object (2 now: creator + query).
  EXPECT_EQ(reinterpret_cast<CountFn>(barTable[0])(bar), 3u);
  EXPECT_EQ(reinterpret_cast<CountFn>(fooTable[0])(foo), 4u);
  EXPECT_EQ(reinterpret_cast<CountFn>(barTable[1])(bar), 3u);
  EXPECT_EQ(reinterpret_cast<CountFn>(fooTable[1])(foo), 2u);
  void* out = nullptr;
  EXPECT_EQ(reinterpret_cast<QueryFn>(barTable[2])(bar, 0, &out), oru::sOk);
  EXPECT_EQ(out, foo);
  static_cast<IFoo*>(out)->Release();
  EXPECT_EQ(reinterpret_cast<CountFn>(fooTable[3])(foo), 0xF00u);
  EXPECT_EQ(reinterpret_cast<CountFn>(barTable[3])(bar), oru::eNotImplemented);
  EXPECT_EQ(reinterpret_cast<CountFn>(barTable[4])(bar), 0xBA2u);

  // The last release may come through any interface.
  EXPECT_EQ(bar->Release(), 1u);
  EXPECT_EQ(foo->Release(), 0u);
  expectNothingLeft();
}

// ---- creation, release and the module object count ----

TEST_F(ObjectTest, ModuleObjectCountThroughCreationAndRelease) {
  IFoo* a = nullptr;
  IFoo* b = nullptr;
  ASSERT_EQ(oru::CreateInstance<Widget>(sl(), &a), oru::sOk);
  EXPECT_EQ(oru::ModuleObjectCount(), m_objects + 1);
  ASSERT_EQ(oru::CreateInstance<Widget>(sl(), &b), oru::sOk);
  EXPECT_EQ(oru::ModuleObjectCount(), m_objects + 2);
  EXPECT_EQ(orusim::allocator().liveBlocks(), m_blocks + 2) << "memory from the locator's allocator";
  EXPECT_EQ(a->Release(), 0u);
  EXPECT_EQ(oru::ModuleObjectCount(), m_objects + 1);
  EXPECT_EQ(b->Release(), 0u);
  expectNothingLeft();
}

TEST_F(ObjectTest, LastReleaseDestroysThenFrees) {
  Lives lives;
  oru::ObjectPtr<IFoo> foo;
  ASSERT_EQ(oru::CreateInstance<Widget>(sl(), foo, &lives), oru::sOk);
  // The object and its own allocator reference, plus the members' allocator, tracer
  // and locator references.
  EXPECT_EQ(orusim::allocator().references(), m_allocatorRefs + 2);
  EXPECT_EQ(orusim::tracer().references(), m_tracerRefs + 1);
  EXPECT_EQ(orusim::locator().references(), m_locatorRefs + 1);
  oru::ObjectPtr<IFoo> second(foo.get());
  foo.reset();
  EXPECT_EQ(lives.destroyed, 0);
  second.reset();
  EXPECT_EQ(lives.destroyed, 1);
  EXPECT_EQ(lives.blocksAtDestruction, m_blocks + 1) << "T is destroyed before its memory goes back";
  expectNothingLeft();
}

using CreateFn = result_t (*)(oru::IServiceLocator*, void** out, Lives*);

struct FailedCreation {
  const char* name;
  void (*setUp)();
  CreateFn create;
  result_t rc;
  bool logged;  // a constructor exception reaches the tracer
};

const FailedCreation kFailedCreations[] = {
    {"allocator refused", [] { orusim::locator().failService(oru::IAllocator::iid, 0x8000004C); },
     [](oru::IServiceLocator* sl, void** out, Lives* l) {
       return oru::CreateInstance<Widget>(sl, reinterpret_cast<IFoo**>(out), l);
     },
     0x8000004C, false},
    {"null block", [] { orusim::allocator().failAllocation(1); },
     [](oru::IServiceLocator* sl, void** out, Lives* l) {
       return oru::CreateInstance<Widget>(sl, reinterpret_cast<IFoo**>(out), l);
     },
     oru::eOutOfMemory, false},
    {"tracer refused to the constructor", [] { orusim::locator().failService(oru::ITracer::iid, 0x8000004C); },
     [](oru::IServiceLocator* sl, void** out, Lives* l) {
       return oru::CreateInstance<Widget>(sl, reinterpret_cast<IFoo**>(out), l);
     },
     0x8000004C, false},
    {"constructor throws a check failure", [] {},
     [](oru::IServiceLocator* sl, void** out, Lives*) {
       return oru::CreateInstance<ThrowsCheckFailure>(sl, reinterpret_cast<IFoo**>(out), oru::eInvalidArgument);
     },
     oru::eInvalidArgument, true},
    {"constructor out of memory", [] {},
     [](oru::IServiceLocator* sl, void** out, Lives*) {
       return oru::CreateInstance<ThrowsBadAlloc>(sl, reinterpret_cast<IFoo**>(out));
     },
     oru::eOutOfMemory, true},
    {"start-up fails", [] {},
     [](oru::IServiceLocator* sl, void** out, Lives* l) {
       return oru::CreateInstance<FailsToFinish>(sl, reinterpret_cast<IFoo**>(out), l);
     },
     oru::eInvalidState, false},
    {"factory form, id not offered", [] {},
     [](oru::IServiceLocator* sl, void** out, Lives* l) { return oru::CreateInstance<Widget>(sl, kUnknownIid, out, l); },
     oru::eNoInterface, false},
};

TEST_F(ObjectTest, FailedCreationsLeaveNothing) {
  for (const auto& c : kFailedCreations) {
    SCOPED_TRACE(c.name);
    orusim::tracer().clearRecords();
    c.setUp();
    Lives lives;
    int sentinel = 0;
    void* out = &sentinel;
    EXPECT_EQ(c.create(sl(), &out, &lives), c.rc);
    EXPECT_EQ(out, nullptr);
    orusim::locator().failService(oru::IAllocator::iid, 0);
    orusim::locator().failService(oru::ITracer::iid, 0);
    orusim::allocator().failAllocation(0);
    expectNothingLeft();
    auto records = orusim::tracer().records();
    if (c.logged) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].level, 300u);
      EXPECT_EQ(records[0].bytes.rfind("Exception during object construction: ", 0), 0u) << records[0].bytes;
    } else {
      EXPECT_TRUE(records.empty());
    }
  }
}

TEST_F(ObjectTest, FactoryFormHandsOutTheAskedInterface) {
  Lives lives;
  void* out = nullptr;
  ASSERT_EQ(oru::CreateInstance<Widget>(sl(), IBar::iid, &out, &lives), oru::sOk);
  auto* bar = static_cast<IBar*>(out);
  EXPECT_EQ(bar->Bar(), 0xBA2u);
  EXPECT_EQ(oru::ModuleObjectCount(), m_objects + 1);
  EXPECT_EQ(bar->Release(), 0u) << "the creation reference was dropped";
  EXPECT_EQ(lives.destroyed, 1);
  expectNothingLeft();
}

// ---- services: GetInterface, TracerHolder, GetSL ----

TEST_F(ObjectTest, GetInterfaceTakesOneReferenceOrThrows) {
  oru::ITracer* tracer = reinterpret_cast<oru::ITracer*>(0x1);
  oru::GetInterface(sl(), &tracer);
  EXPECT_EQ(tracer, &orusim::tracer());
  EXPECT_EQ(orusim::tracer().references(), m_tracerRefs + 1);
  tracer->Release();

  orusim::locator().failService(oru::IAllocator::iid, 0x80000045);
  oru::IAllocator* allocator = reinterpret_cast<oru::IAllocator*>(0x1);
  try {
    oru::GetInterface(sl(), &allocator);
    FAIL() << "no exception";
  } catch (const oru::GetInterfaceException& e) {
    EXPECT_EQ(e.iid(), oru::IAllocator::iid);
    EXPECT_EQ(e.code(), 0x80000045u);
  }
  EXPECT_EQ(allocator, nullptr);
  EXPECT_THROW(oru::GetInterface<oru::ITracer>(nullptr), oru::GetInterfaceException);
  expectNothingLeft();
}

TEST_F(ObjectTest, TracerHolderRefusedTracerDescribesTheId) {
  orusim::locator().failService(oru::ITracer::iid, 0x8000004C);
  try {
    oru::TracerHolder holder(sl());
    FAIL() << "no exception";
  } catch (const oru::GetInterfaceException& e) {
    EXPECT_EQ(e.iid(), 0x6EF3329Bu);
    EXPECT_EQ(e.code(), 0x8000004Cu);
    const auto description = e.description();
    const std::u16string d(description.data(), description.size());
    EXPECT_EQ(d, u"0x8000004c (Not found): iid = 0x6ef3329b");
    const std::u16string tail = u": iid = 0x6ef3329b";
    ASSERT_GE(d.size(), tail.size());
    EXPECT_EQ(d.substr(d.size() - tail.size()), tail);
  }
  expectNothingLeft();
}

// A locator whose services record their releases, to see the order.
struct ReleaseLog {
  std::vector<std::string> entries;
};

template <class I>
class Logged : public I {
 public:
  Logged(const char* name, ReleaseLog& log) : m_name(name), m_log(log) {}
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override {
    m_log.entries.push_back(m_name);
    return --refs;
  }
  result_t QueryInterface(iid_t, void**) override { return oru::eNoInterface; }
  uint32_t refs = 0;

 private:
  const char* m_name;
  ReleaseLog& m_log;
};

class LoggedTracer : public Logged<oru::ITracer> {
 public:
  using Logged::Logged;
  result_t GetRecordBuffer(uint32_t, char** buffer, uint32_t) override {
    *buffer = nullptr;
    return 1;
  }
  result_t Commit(char*, uint32_t) override { return 0; }
};

class LoggedAllocator : public Logged<oru::IAllocator> {
 public:
  using Logged::Logged;
  void* Allocate(uint32_t) override { return nullptr; }
  void* Reallocate(void*, uint32_t) override { return nullptr; }
  void Free(void*) override {}
};

class LoggedLocator : public Logged<oru::IServiceLocator> {
 public:
  LoggedLocator(ReleaseLog& log) : Logged("locator", log), tracer("tracer", log), allocator("allocator", log) {}
  result_t GetInterface(iid_t iid, uint32_t, void** out) override {
    *out = nullptr;
    if (iid == oru::ITracer::iid && !refuseTracer) {
      tracer.AddRef();
      *out = static_cast<oru::ITracer*>(&tracer);
      return 0;
    }
    if (iid == oru::IAllocator::iid) {
      allocator.AddRef();
      *out = static_cast<oru::IAllocator*>(&allocator);
      return 0;
    }
    return 0x8000004C;
  }
  LoggedTracer tracer;
  LoggedAllocator allocator;
  bool refuseTracer = false;
};

TEST_F(ObjectTest, FrameworkMembersAreReleasedInReverseOrder) {
  ReleaseLog log;
  LoggedLocator locator(log);
  {
    oru::FrameworkMembers members(&locator);
    EXPECT_EQ(members.GetServiceLocator(), &locator);
    EXPECT_EQ(members.GetTracer(), &locator.tracer);
    EXPECT_EQ(members.GetAllocator(), &locator.allocator);
    EXPECT_EQ(locator.refs + locator.tracer.refs + locator.allocator.refs, 3u);
  }
  EXPECT_EQ(log.entries, (std::vector<std::string>{"locator", "tracer", "allocator"}));
  EXPECT_EQ(locator.refs + locator.tracer.refs + locator.allocator.refs, 0u);

  // A refused tracer gives the allocator back and takes no locator reference.
  log.entries.clear();
  locator.refuseTracer = true;
  EXPECT_THROW(oru::FrameworkMembers members(&locator), oru::GetInterfaceException);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"allocator"}));
  EXPECT_EQ(locator.refs + locator.tracer.refs + locator.allocator.refs, 0u);
}

TEST_F(ObjectTest, GetSLReadsTheRootPropertyWithoutAReference) {
  EXPECT_EQ(ts_oru::GetSL(), static_cast<oru::IServiceLocator*>(&orusim::locator()));
  EXPECT_EQ(orusim::locator().references(), m_locatorRefs);
  tessel::SetRoot(nullptr);
  EXPECT_EQ(ts_oru::GetSL(), nullptr);
  tessel::SetRoot(tesselsim::root());
}

// ---- ObjectPtr ----

TEST_F(ObjectTest, ObjectPtrSwapKeepsOneReferenceEach) {
  PlainCounted a, b;
  {
    oru::ObjectPtr<IFoo> pa(static_cast<IFoo*>(&a));
    oru::ObjectPtr<IFoo> pb(static_cast<IFoo*>(&b));
    EXPECT_EQ(a.refs, 2u);
    EXPECT_EQ(b.refs, 2u);
    pa.swap(pb);
    EXPECT_EQ(pa.get(), static_cast<IFoo*>(&b));
    EXPECT_EQ(pb.get(), static_cast<IFoo*>(&a));
    EXPECT_EQ(a.refs, 2u);
    EXPECT_EQ(b.refs, 2u);
    pa.swap(pa);
    EXPECT_EQ(pa.get(), static_cast<IFoo*>(&b));
    EXPECT_EQ(b.refs, 2u);
    oru::ObjectPtr<IFoo> none;
    swap(none, pb);
    EXPECT_EQ(none.get(), static_cast<IFoo*>(&a));
    EXPECT_FALSE(pb);
    EXPECT_EQ(a.refs, 2u);
  }
  EXPECT_EQ(a.refs, 1u);
  EXPECT_EQ(b.refs, 1u);
}

// ---- thread pools ----

TEST_F(ObjectTest, CreateThreadPoolPassesTheFixedConfiguration) {
  const uint32_t factoryRefs = orusim::threadPools().references();
  {
    oru::ObjectPtr<oru::IThreadPool> pool = CreateThreadPool(sl());
    ASSERT_TRUE(pool);
    auto pools = orusim::threadPools().pools();
    ASSERT_FALSE(pools.empty());
    EXPECT_EQ(pool.get(), pools.back());
    const oru::ThreadPoolConfig& c = pools.back()->config();
    EXPECT_EQ(c.minThreads, 1u);
    EXPECT_EQ(c.maxThreads, 1u);
    EXPECT_EQ(c.idleTimeout, -1);
    EXPECT_EQ(c.stackOrQueue, 2000u);
    EXPECT_EQ(c.flags, 0u);
    EXPECT_EQ(pools.back()->references(), 1u);
    EXPECT_EQ(orusim::threadPools().references(), factoryRefs);
  }
  EXPECT_EQ(orusim::threadPools().pools().back()->references(), 0u);
}

TEST_F(ObjectTest, CreateThreadPoolFailures) {
  const uint32_t factoryRefs = orusim::threadPools().references();
  orusim::threadPools().failNextCreate(0x80000040);
  try {
    CreateThreadPool(sl());
    FAIL() << "no exception";
  } catch (const oru::CheckResultFailedException& e) {
    EXPECT_STREQ(e.file(), "include/solvik/common/oru/thread_pool_creator");
    EXPECT_EQ(e.line(), 23);
    EXPECT_EQ(e.code(), 0x80000040u);
  }
  EXPECT_EQ(orusim::threadPools().references(), factoryRefs);

  orusim::locator().failService(oru::IThreadPoolFactory::iid, 0x8000004C);
  try {
    CreateThreadPool(sl());
    FAIL() << "no exception";
  } catch (const oru::GetInterfaceException& e) {
    EXPECT_EQ(e.iid(), 0xFE5341D4u);
    EXPECT_EQ(e.code(), 0x8000004Cu);
  }
}

}  // namespace
