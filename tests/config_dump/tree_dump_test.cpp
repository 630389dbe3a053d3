// The settings-tree dump: both trees written into one tracer record each, compared
// byte for byte with hand-written texts (tests/data/dump) and with the edge cases of the
// format: empty trees, depth by the links, every data kind, the stream's number bases,
// and the dump running against writers of the tree and of an item.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/apps/CApplicationTree.h"
#include "config/resources/CResourceTree.h"
#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "config/dump/tree_dump.h"
#include "locks/actor.h"
#include "locks/events.h"
#include "locks/lock_waits.h"
#include "platform/oru/control.h"
#include "platform/tessel/control.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/oru/trace_stream.h"
#include "support/app_records.h"
#include "support/resource_records.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::cApplication;
using solvik::vesk::CApplication;
using solvik::vesk::CApplicationTree;
using solvik::vesk::cResource;
using solvik::vesk::CResource;
using solvik::vesk::CResourcePtr;
using solvik::vesk::CResourceTree;
using solvik::vesk::CTreeBase;
using oru::TraceStream;
using S = vesktest::AppSkeleton;

const std::string kBanner = std::string(44, '_') + "TREE" + std::string(47, '_') + "\r\n";

class TreeDumpTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerAppRecordTypes();
    vesktest::registerResourceRecordTypes();
#if VESK_CHECKED_BUILD
    m_nestingReports = solvik::lockNestingReports();
#endif
  }

  void TearDown() override {
#if VESK_CHECKED_BUILD
    EXPECT_EQ(solvik::lockNestingReports(), m_nestingReports) << "a spin lock was taken twice on one thread";
#endif
    EXPECT_EQ(CTreeBase<CApplication>::liveNodes(), 0) << "application tree nodes left";
    EXPECT_EQ(CTreeBase<CResource>::liveNodes(), 0) << "resource tree nodes left";
    EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u) << "root heap blocks left";
    VeskTest::TearDown();
  }

  // One record at level 700 holding the tree's dump, written with the stream's base
  // bits replaced by `baseFlags` (0: the stream's own decimal).
  template <class Tree>
  static std::string dumpOf(const Tree& tree, uint32_t baseFlags = 0) {
    orusim::tracer().clearRecords();
    {
      oru::TraceLine line(&orusim::tracer(), 700);
      EXPECT_TRUE(line.active());
      if (baseFlags) line.stream().setf(baseFlags, TraceStream::kBaseField | TraceStream::kShowBase);
      solvik::vesk::printTree(line.stream(), tree);
      line.Commit();
    }
    std::vector<orusim::TraceRecord> records = orusim::tracer().records();
    EXPECT_EQ(records.size(), 1u);
    if (records.empty()) return {};
    EXPECT_EQ(records[0].level, 700u);
    return records[0].bytes;
  }

  // What one node writer puts into a fresh record.
  template <class Item, class Writer>
  static std::string nodeText(const Item& item, Writer writer) {
    orusim::tracer().clearRecords();
    {
      oru::TraceLine line(&orusim::tracer(), 700);
      writer(line.stream(), item);
      line.Commit();
    }
    std::vector<orusim::TraceRecord> records = orusim::tracer().records();
    return records.size() == 1 ? records[0].bytes : std::string("<no record>");
  }

  static std::string golden(const char* name) {
    std::ifstream in(std::string(VESK_TEST_DATA) + "/dump/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing golden " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Line by line first (readable failures), then the bytes as a whole.
  static void expectSameText(const std::string& got, const std::string& want) {
    std::vector<std::string> a = splitCrLf(got);
    std::vector<std::string> b = splitCrLf(want);
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) EXPECT_EQ(a[i], b[i]) << "line " << i;
    EXPECT_EQ(a.size(), b.size()) << "line count";
    EXPECT_EQ(got, want);
  }

  static std::vector<std::string> splitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back(text.substr(at) + "<no CR LF>");
    return lines;
  }

  // ---- trees ----

  // The standard application skeleton plus one application with a non-ASCII name and
  // default group below Games (after chess).
  static void buildApplications(cApplication& root) {
    vesktest::buildAppSkeleton(root);
    vesktest::AppRecordSpec spec = vesktest::appSpec(23, S::kGames, u"C:\\Spiele\\Gr\u00F6\u00DFe.exe");
    spec.hash = 0x2323;
    spec.groupPath = u"qxapprestrictedlow/Spiele Gr\u00F6\u00DFe/\U0001F600";
    cApplication record;
    ASSERT_EQ(vesktest::fillAppRecord(record, spec), 0u);
    cApplication* games = cApplication::findById(root, S::kGames);
    ASSERT_NE(games, nullptr);
    ASSERT_EQ(cApplication::appendChildRecord(*games, record), 0u);
  }

  // The resource skeleton with one privilege type, then a group holding every data kind,
  // a data record of a kind the dump does not know, a non-ASCII group with a chain of
  // groups below it, and a resource kept out of the items cache.
  static void buildResources(vesktest::ResourceRecordBuilder& b) {
    vesktest::SkeletonIds ids = vesktest::buildSkeleton(b, {15});
    ASSERT_EQ(ids.systemData, 14u) << "the golden text numbers the skeleton 2 to 14";
    const uint32_t samples = b.addGroup(solvik::vesk::kRootResourceId, u"Samples");
    ASSERT_EQ(samples, 15u);
    b.addFile(samples, u"Spiele", u"C:\\Spiele\\Gr\u00F6\u00DFe\\", 1, -2, 0x22);

    solvik::vesk::RegKeyInfo key;
    ASSERT_EQ(key.KeyPath.assign(u"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"), 0u);
    ASSERT_EQ(key.KeyValue.assign(u"Vesk"), 0u);
    key.Recursive = 1;
    key.EmptyValue = 1;
    b.addRecord(samples, u"Run key", &key, 0x20);

    solvik::vesk::DeviceInfo device;  // no type name: an absent string
    ASSERT_EQ(device.ClassGUID.assign(u"{4d36e967-e325-11ce-bfc1-08002be10318}"), 0u);
    b.addRecord(samples, u"Disk drives", &device, 0x20);

    solvik::vesk::Severity severity;
    severity.Type = 3;
    b.addRecord(samples, u"High severity", &severity, 0x20);

    solvik::vesk::VeskNetZone zone;
    zone.Id = 7;
    b.addRecord(samples, u"Local network", &zone, 0x20);

    vesktest::UnknownDataRecord other;
    other.word = 5;
    b.addRecord(samples, u"Other data", &other, 0x20);

    const uint32_t folder = b.addGroup(samples, u"Ordner \U0001F600 \u00DCbersicht");
    const uint32_t level2 = b.addGroup(folder, u"Ebene 2");
    const uint32_t level3 = b.addGroup(level2, u"Ebene 3");
    b.addPrivilege(level3, u"Tief", 52);
    const uint32_t hidden = b.addFile(samples, u"Hidden", u"", 0, 0, 0x10020);
    ASSERT_EQ(hidden, 26u);
  }

  static std::unique_ptr<CResourceTree> loadResources(const cResource& root) {
    auto tree = std::make_unique<CResourceTree>();
    tree->buildFromRecord(root);
    return tree;
  }

  static CResourcePtr makeResource(uint32_t id, uint32_t parentId, const char16_t* name,
                                   const tessel::IRecord* data = nullptr) {
    cResource record;
    record.id = id;
    record.parentId = parentId;
    record.flags = 0;
    EXPECT_EQ(record.name.assign(name), 0u);
    EXPECT_EQ(record.data.assign(data), 0u);
    return CResourcePtr(new CResource(record));
  }

  // Every spin lock of the tree and its items is free again.
  template <class Tree>
  static void expectLocksFree(const Tree& tree) {
    EXPECT_EQ(tree.lock().value(), 0u) << "tree lock";
#if VESK_CHECKED_BUILD
    EXPECT_EQ(solvik::spinLocksHeldByCurrentThread(), 0u);
#endif
  }

 private:
  uint32_t m_nestingReports = 0;
};

// ---- the golden texts ----

TEST_F(TreeDumpTest, ApplicationTreeMatchesGoldenText) {
  cApplication records;
  buildApplications(records);
  CApplicationTree tree;
  tree.load(records);

  expectSameText(dumpOf(tree), golden("app_skeleton.txt"));
  expectLocksFree(tree);
}

TEST_F(TreeDumpTest, ResourceTreeMatchesGoldenText) {
  vesktest::ResourceRecordBuilder b;
  buildResources(b);
  auto tree = loadResources(b.root());

  expectSameText(dumpOf(*tree), golden("resource_tree.txt"));
  expectLocksFree(*tree);
  for (auto it = tree->begin(); tree->is_valid(it); ++it) EXPECT_EQ(it->lock().value(), 0u) << it->id();
}

// ---- edge cases of the format ----

TEST_F(TreeDumpTest, EmptyTreesWriteTheBannerAndTwoLineEndsOnly) {
  const std::string want = kBanner + "\r\n";
  CApplicationTree applications;
  CResourceTree resources;
  EXPECT_EQ(dumpOf(applications), want);
  EXPECT_EQ(dumpOf(resources), want);

  // The form the core calls, with the item type named.
  orusim::tracer().clearRecords();
  {
    oru::TraceLine line(&orusim::tracer(), 700);
    solvik::vesk::printTree<CApplication>(line.stream(), applications);
    solvik::vesk::printTree<CResource>(line.stream(), resources);
    line.Commit();
  }
  ASSERT_EQ(orusim::tracer().records().size(), 1u);
  EXPECT_EQ(orusim::tracer().records()[0].bytes, want + want);
}

// Tabs follow the node's links, not the parent ids the items carry: here every parent id
// is wrong, and a second top-level node comes after the first one's subtree.
TEST_F(TreeDumpTest, DepthIsCountedOverParentLinks) {
  CResourceTree tree;
  auto a = tree.insertChild(nullptr, makeResource(100, 777, u"A"));
  auto b = tree.appendChild(a, makeResource(101, 0, u"B"));
  auto c = tree.appendChild(b, makeResource(102, 100, u"C"));
  tree.appendChild(c, makeResource(103, 103, u"D"));
  tree.insertChild(nullptr, makeResource(104, 1, u"E"));

  expectSameText(dumpOf(tree), kBanner +
                                   "Name = A, Id = 100, ParentId = 777, flags = 0.\r\n"
                                   "\tName = B, Id = 101, ParentId = 0, flags = 0.\r\n"
                                   "\t\tName = C, Id = 102, ParentId = 100, flags = 0.\r\n"
                                   "\t\t\tName = D, Id = 103, ParentId = 103, flags = 0.\r\n"
                                   "Name = E, Id = 104, ParentId = 1, flags = 0.\r\n"
                                   "\r\n");
}

// A chain of groups far deeper than any settings set: one more tab per level, and the
// record grows well past its first 512 bytes.
TEST_F(TreeDumpTest, DeepNestingIndentsEveryLevel) {
  constexpr uint32_t kDepth = 64;
  cApplication records;
  {
    vesktest::AppRecordTreeBuilder b(records, u"Root");
    uint32_t parent = S::kRoot;
    for (uint32_t i = 1; i <= kDepth; ++i) {
      const uint32_t id = 0x80000100 + i;
      b.group(id, parent, u"G" + std::u16string(1, char16_t(u'A' + i % 26)));
      parent = id;
    }
  }
  CApplicationTree tree;
  tree.load(records);

  std::vector<std::string> lines = splitCrLf(dumpOf(tree));
  ASSERT_EQ(lines.size(), 1 + 1 + kDepth + 1);
  EXPECT_EQ(lines.front() + "\r\n", kBanner);
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[1], "Name = Root, Id = 2147483649, ParentId = 2147483649, flags = 0., DefGrName = , Hash = 0, "
                      "IsLaunchChain = 0.");
  for (uint32_t i = 1; i <= kDepth; ++i) {
    const uint32_t id = 0x80000100 + i;
    const std::string want = std::string(i, '\t') + "Name = G" + char('A' + i % 26) + ", Id = " + std::to_string(id) +
                             ", ParentId = " + std::to_string(i == 1 ? S::kRoot : id - 1) +
                             ", flags = 0., DefGrName = , Hash = 0, IsLaunchChain = 0.";
    EXPECT_EQ(lines[1 + i], want) << "depth " << i;
  }
}

// Every number follows the stream's base and show-base flag, the 64-bit ones included;
// a signed word is the bit pattern outside decimal.
struct BaseCase {
  const char* what;
  uint32_t flags;
  const char* application;
  const char* resource;
};

const BaseCase kBaseCases[] = {
    {"decimal", 0,
     "Name = R, Id = 2147483649, ParentId = 2147483649, flags = 1234605616436508552., DefGrName = QXAppTrusted, "
     "Hash = 18364758544493064720, IsLaunchChain = 1.",
     "Name = R, Id = 1, ParentId = 1, flags = 34.FileInfo. Path = P, Recursive = 10, Operation = -5."},
    {"hexadecimal", TraceStream::kHex,
     "Name = R, Id = 80000001, ParentId = 80000001, flags = 1122334455667788., DefGrName = QXAppTrusted, "
     "Hash = fedcba9876543210, IsLaunchChain = 1.",
     "Name = R, Id = 1, ParentId = 1, flags = 22.FileInfo. Path = P, Recursive = a, Operation = fffffffb."},
    {"octal", TraceStream::kOct,
     "Name = R, Id = 20000000001, ParentId = 20000000001, flags = 104421464212531473610., DefGrName = QXAppTrusted, "
     "Hash = 1773345651416625031020, IsLaunchChain = 1.",
     "Name = R, Id = 1, ParentId = 1, flags = 42.FileInfo. Path = P, Recursive = 12, Operation = 37777777773."},
    {"hexadecimal with base", TraceStream::kHex | TraceStream::kShowBase,
     "Name = R, Id = 0x80000001, ParentId = 0x80000001, flags = 0x1122334455667788., DefGrName = QXAppTrusted, "
     "Hash = 0xfedcba9876543210, IsLaunchChain = 0x1.",
     "Name = R, Id = 0x1, ParentId = 0x1, flags = 0x22.FileInfo. Path = P, Recursive = 0xa, Operation = 0xfffffffb."},
};

TEST_F(TreeDumpTest, NumbersFollowTheStreamsBase) {
  cApplication appRoot;
  vesktest::AppRecordSpec spec = vesktest::appSpec(S::kRoot, S::kRoot, u"R", 0x1122334455667788ull);
  spec.hash = 0xFEDCBA9876543210ull;
  spec.groupPath = u"QXAppTrusted";
  ASSERT_EQ(vesktest::fillAppRecord(appRoot, spec), 0u);
  CApplicationTree applications;
  applications.load(appRoot);

  vesktest::ResourceRecordBuilder b(u"R", 0x22);
  solvik::vesk::cResourceData file;
  ASSERT_EQ(file.Path.assign(u"P"), 0u);
  file.Recursive = 10;
  file.Operation = -5;
  ASSERT_EQ(b.root().data.assign(&file), 0u);
  auto resources = loadResources(b.root());

  for (const BaseCase& c : kBaseCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dumpOf(applications, c.flags), kBanner + c.application + "\r\n\r\n");
    EXPECT_EQ(dumpOf(*resources, c.flags), kBanner + c.resource + "\r\n\r\n");
  }
}

// The node writers on their own: the common part ends in "." and the rest follows it
// directly; a group writes the common part only.
TEST_F(TreeDumpTest, NodeTextsStartWithTheirCommonPart) {
  cApplication record;
  ASSERT_EQ(vesktest::fillAppRecord(record, vesktest::appSpec(7, S::kLow, u"a.exe", 0x200000)), 0u);
  CApplication app(record);
  EXPECT_EQ(nodeText(app, solvik::vesk::printApplicationNodeBase),
            "Name = a.exe, Id = 7, ParentId = 2147483653, flags = 2097152.");
  EXPECT_EQ(nodeText(app, solvik::vesk::printApplicationNode),
            "Name = a.exe, Id = 7, ParentId = 2147483653, flags = 2097152., DefGrName = , Hash = 0, IsLaunchChain = 1.");

  solvik::vesk::cPrivilege privilege(15);
  CResourcePtr member = makeResource(3, 2, u"Self start", &privilege);
  EXPECT_EQ(nodeText(*member, solvik::vesk::printResourceNodeBase), "Name = Self start, Id = 3, ParentId = 2, flags = 0.");
  EXPECT_EQ(nodeText(*member, solvik::vesk::printResourceNode),
            "Name = Self start, Id = 3, ParentId = 2, flags = 0.PrivilegeInfo. Type = 15.");
  CResourcePtr group = makeResource(2, 1, u"");
  EXPECT_EQ(nodeText(*group, solvik::vesk::printResourceNode), "Name = , Id = 2, ParentId = 1, flags = 0.");
}

// A record the tracer refused: nothing is written and the tree is not even locked.
TEST_F(TreeDumpTest, RefusedRecordWritesNothing) {
  vesktest::ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  auto tree = loadResources(b.root());
  orusim::tracer().clearRecords();
  orusim::tracer().setLevelEnabled(700, false);
  {
    oru::TraceLine line(&orusim::tracer(), 700);
    ASSERT_FALSE(line.active());
    // An announced writer would make a dump that locks wait: the dump runs on a thread
    // of its own, and its first wait for the lock is seen at once.
    locktest::Actor dumper;
    locktest::LockWaits waits;
    tree->lock().word().fetch_add(solvik::SpinRwLock::kWriter);
    auto dump = waits.start(dumper, [&] { solvik::vesk::printTree(line.stream(), *tree); });
    const bool finished = locktest::isReady(dump);
    tree->lock().word().fetch_sub(solvik::SpinRwLock::kWriter);
    EXPECT_TRUE(locktest::finishes(dump));
    EXPECT_TRUE(finished) << "the dump of a refused record waited for the tree's lock";
    EXPECT_EQ(waits.yields(dumper.threadId()), 0u);
    line.Commit();
  }
  EXPECT_TRUE(orusim::tracer().records().empty());
  expectLocksFree(*tree);
}

// ---- against writers ----

// The tree of the writer cases: Root, Group, and below it the item that gets renamed;
// a writer of the tree adds "Extra" beside it and takes it out again.
class TreeDumpAgainstWritersTest : public TreeDumpTest {
 protected:
  enum State { kShort, kLong, kShortExtra, kLongExtra, kStates };

  void SetUp() override {
    TreeDumpTest::SetUp();
    vesktest::ResourceRecordBuilder b(u"Root");
    m_group = b.addGroup(solvik::vesk::kRootResourceId, u"Group");
    const uint32_t renamed = b.addGroup(m_group, u"Short");
    m_tree = loadResources(b.root());
    m_item = m_tree->getItem(renamed);
    ASSERT_TRUE(m_item);
    for (auto it = m_tree->begin(); m_tree->is_valid(it); ++it)
      if (it->id() == m_group) m_groupAt = it;
    m_names = std::make_unique<Names>();
    ASSERT_EQ(m_names->shortText.assign(u"Short"), 0u);
    ASSERT_EQ(m_names->longText.assign(std::u16string(300, u'\u00E9').c_str()), 0u);  // 600 bytes in UTF-8: it moves

    const std::string head = kBanner + "Name = Root, Id = 1, ParentId = 1, flags = 32.\r\n" +
                             "\tName = Group, Id = 2, ParentId = 1, flags = 32.\r\n";
    std::string longUtf8;
    for (int i = 0; i < 300; ++i) longUtf8 += "\xC3\xA9";
    auto renamedLine = [](const std::string& name) {
      return "\t\tName = " + name + ", Id = 3, ParentId = 2, flags = 32.\r\n";
    };
    const std::string extraLine = "\t\tName = Extra, Id = 4, ParentId = 2, flags = 0.\r\n";
    m_states[kShort] = head + renamedLine("Short") + "\r\n";
    m_states[kLong] = head + renamedLine(longUtf8) + "\r\n";
    m_states[kShortExtra] = head + renamedLine("Short") + extraLine + "\r\n";
    m_states[kLongExtra] = head + renamedLine(longUtf8) + extraLine + "\r\n";
  }

  void TearDown() override {
    m_item.reset();
    m_tree.reset();
    m_names.reset();
    TreeDumpTest::TearDown();
  }

  // The writer of the tree's two edits, each one exclusive hold; `inside` runs at the
  // end of the append's hold, Extra already in.
  void appendExtra(const std::function<void()>& inside = {}) {
    CResourceTree::ExclusiveHolder hold(*m_tree);
    m_extra = m_tree->appendChild(m_groupAt, makeResource(4, 2, u"Extra"));
    if (inside) inside();
  }
  void eraseExtra() {
    CResourceTree::ExclusiveHolder hold(*m_tree);
    m_tree->erase(m_extra);
  }

  // Which state a dump is, or kStates for none of them.
  State stateOf(const std::string& text) const {
    for (int i = 0; i < kStates; ++i)
      if (text == m_states[i]) return static_cast<State>(i);
    return kStates;
  }

  uint32_t m_group = 0;
  std::unique_ptr<CResourceTree> m_tree;
  CResourceTree::iterator m_groupAt;
  CResourceTree::iterator m_extra;
  CResourcePtr m_item;
  // On the root heap, so given back before the fixture counts its blocks.
  struct Names {
    tessel::TesselString shortText, longText;
  };
  std::unique_ptr<Names> m_names;
  std::string m_states[kStates];
};

// The dumps are driven into the writers' holds and the writers into the dumps' walks,
// one step at a time: a dump waits for a tree writer inside its hold and shows its
// whole edit; a tree writer waits for a dump inside its walk; a rename that comes while
// a dump waits for the item shows whole in that dump. Every dump is the one state its
// place in the sequence allows, and each of the four states is reached.
TEST_F(TreeDumpAgainstWritersTest, DumpsStayWholeAgainstWriters) {
  // Declared before the actors: their steps use them until the actors are stopped.
  locktest::Event appended, leaveHold;
  locktest::Actor structure, renamer, dumper;
  locktest::LockWaits waits;  // destroyed first: lets a parked dumper go
  using locktest::finishes;
  using locktest::isReady;
  bool seen[kStates] = {};
  auto expectDump = [&](std::future<std::string>& dump, State want, const char* when) {
    ASSERT_TRUE(finishes(dump)) << when;
    const std::string text = dump.get();
    const State got = stateOf(text);
    if (got != kStates) seen[got] = true;
    EXPECT_EQ(got, want) << when << ":\n" << text;
  };
  auto dump = [&] { return dumpOf(*m_tree); };

  std::future<std::string> first = dumper.post(dump);
  expectDump(first, kShort, "no writer");

  // A dump that comes while the tree's writer is inside its hold, Extra already in:
  // it waits, and it shows the edit once the hold ends.
  std::future<void> edit = structure.post([&] {
    appendExtra([&] {
      appended.set();
      EXPECT_TRUE(leaveHold.wait());
    });
  });
  ASSERT_TRUE(appended.wait());
  std::future<std::string> intoHold = waits.start(dumper, dump);
  EXPECT_FALSE(isReady(intoHold)) << "a dump ran into a tree writer's hold";
  leaveHold.set();
  ASSERT_TRUE(finishes(edit));
  expectDump(intoHold, kShortExtra, "a dump that waited for the tree's writer");

  // A dump inside its walk, held up at the item whose writer is inside its own hold:
  // the tree's writer waits for the walk to end, and the walk still shows Extra.
  m_item->lock().lockExclusive();
  std::future<std::string> walking = waits.start(dumper, dump);
  EXPECT_FALSE(isReady(walking)) << "a dump ran into an item writer's hold";
  std::future<void> erase = waits.start(structure, [&] { eraseExtra(); });
  EXPECT_FALSE(isReady(erase)) << "the tree's writer ran into a dump's walk";
  m_item->lock().unlockExclusive();
  expectDump(walking, kShortExtra, "a dump the tree's writer waited for");
  ASSERT_TRUE(finishes(erase));

  // A rename that comes while a dump waits for the item: the dump is parked in its
  // wait, out of the lock word, the rename goes through, and the dump copies the new
  // name whole.
  m_item->lock().lockExclusive();
  waits.parkAtNextYield(dumper.threadId());
  std::future<std::string> parked = dumper.post(dump);
  const bool dumperParked = waits.waitUntilParked(dumper.threadId());
  EXPECT_TRUE(dumperParked) << "the dump did not wait for the item";
  std::future<void> rename = waits.start(renamer, [&] { m_item->setName(m_names->longText); });
  EXPECT_FALSE(isReady(rename)) << "a rename ran into an item writer's hold";
  m_item->lock().unlockExclusive();
  EXPECT_TRUE(finishes(rename));
  EXPECT_FALSE(isReady(parked));
  waits.unpark(dumper.threadId());
  expectDump(parked, kLong, "a dump that waited through a rename");

  // Extra again, beside the long name.
  std::future<void> again = structure.post([&] { appendExtra(); });
  ASSERT_TRUE(finishes(again));
  std::future<std::string> last = dumper.post(dump);
  expectDump(last, kLongExtra, "both edits in");

  for (int i = 0; i < kStates; ++i) EXPECT_TRUE(seen[i]) << "state " << i << " never dumped";
  expectLocksFree(*m_tree);
  EXPECT_EQ(m_item->lock().value(), 0u);
}

// The same writers and dumps on their own threads for a fixed number of rounds, for the
// sanitizer build: whatever the interleaving, every dump is one of the four states.
TEST_F(TreeDumpAgainstWritersTest, DumpsStayWholeInABoundedStressRun) {
  constexpr int kRounds = 200;
  locktest::StartLine start(3);
  std::atomic<int> late{0};
  std::thread structure([&] {
    if (!start.arrive()) late.fetch_add(1);
    for (int i = 0; i < kRounds; ++i) {
      appendExtra();
      eraseExtra();
    }
  });
  std::thread names([&] {
    if (!start.arrive()) late.fetch_add(1);
    for (int i = 0; i < kRounds; ++i) m_item->setName(i % 2 ? m_names->shortText : m_names->longText);
    m_item->setName(m_names->shortText);
  });
  int mismatches = 0;
  if (!start.arrive()) late.fetch_add(1);
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = dumpOf(*m_tree);
    if (stateOf(text) == kStates && ++mismatches <= 3) ADD_FAILURE() << "round " << round << ":\n" << text;
  }
  structure.join();
  names.join();
  EXPECT_EQ(late.load(), 0);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(dumpOf(*m_tree), m_states[kShort]);
  expectLocksFree(*m_tree);
  EXPECT_EQ(m_item->lock().value(), 0u);
}

}  // namespace
