/*
 * Checks how the report records copy themselves from one another when source and target share only
 * some of their levels of fields. Each level has a mark function that sets its fields to known
 * values and a state function that tells whether they are all marked, all fresh or mixed. The run
 * template fills a source through markAll, assigns it to a new target and asks copiedUpTo for the
 * deepest level that arrived, once leniently and once strictly. The tests after the tables cover
 * what levels cannot show: aliasing, ownership of buffers and held records, and heap failures.
 */
#include <memory>
#include <type_traits>

#include "report_test.h"

namespace {

using namespace reporttest;

// Records of other components that share only the lower levels' layout.
class ObjectInfoOnly : public tessel::cRecord, public ReportBaseFields, public ObjectInfoFields {
 public:
  static constexpr uint32_t kIID = 0x7E570401;
  ObjectInfoOnly() { setHeader(1); }
  uint32_t getIID() const override { return kIID; }
  // The ids answered here must match the field structs this class really has. Claiming the id of a
  // deeper level would let an assign read fields past the 0x58 bytes of the object.
  bool isBasedOn(uint32_t id) const override { return id == kIID || id == 0xF0400 || id == 0x161600 || id == ~0u; }
  uint32_t getSize() const override { return 0x58; }
};
// Ties the size reported by getSize to the real layout; a field added to one of the bases stops
// the build here.
static_assert(sizeof(ObjectInfoOnly) == 0x58);

class TaskSettingsOnly : public tessel::cRecord, public TaskSettingsWordsFields, public TaskSettingsHeldFields {
 public:
  static constexpr uint32_t kIID = 0x7E570200;
  TaskSettingsOnly() { setHeader(1); }
  uint32_t getIID() const override { return kIID; }
  // Answers for 0x200 and for the 0x600 level below it, but not for 0xF5200, so a lenient assign
  // to cEventTaskSettings must leave the fields of that upper level alone.
  bool isBasedOn(uint32_t id) const override { return id == kIID || id == 0x200 || id == 0x600 || id == ~0u; }
  uint32_t getSize() const override { return 48; }
};
static_assert(sizeof(TaskSettingsOnly) == 48);

class TaskSettingsBaseOnly : public tessel::cRecord, public TaskSettingsWordsFields {
 public:
  static constexpr uint32_t kIID = 0x7E570600;
  TaskSettingsBaseOnly() { setHeader(1); }
  uint32_t getIID() const override { return kIID; }
  // Answers for 0x600 alone, the level that holds just the eight task words.
  bool isBasedOn(uint32_t id) const override { return id == kIID || id == 0x600 || id == ~0u; }
  uint32_t getSize() const override { return 40; }
};
static_assert(sizeof(TaskSettingsBaseOnly) == 40);

// ---- one mark per level: every kind of field the level has ----
enum Level { kNone, kBase, kObjectInfo, kEventObjectInfo, kEventInfo, kAskAction, kVesk };

// Each mark differs from the default of its field, since a field whose mark equals its default
// could not show whether it was copied. A failing ASSERT here only leaves this function, but it
// still fails the test.
void mark(ReportBaseFields& f) {
  f.m_pid = 0x00000000000004D2ull;
  f.m_reserved18 = 0x18;
  ASSERT_EQ(f.m_sourceTask.assignCString("vesktask"), 0u);
  ASSERT_EQ(f.m_reserved28.assign(u"r28"), 0u);
  f.m_reserved34 = 0x34;
}
// Returns 1 when every field is marked, 0 when every field still has its default, and -1 for a
// mixture. The other state overloads answer in the same way.
int state(const ReportBaseFields& f) {
  int marked = (f.m_pid == 0x4D2) + (f.m_reserved18 == 0x18) + (text(f.m_sourceTask) == u"vesktask") +
               (text(f.m_reserved28) == u"r28") + (f.m_reserved34 == 0x34);
  // Defaults are not all zero: the process id and m_reserved18 start with all bits set.
  int fresh = (f.m_pid == ~0ull) + (f.m_reserved18 == ~0u) + f.m_sourceTask.empty() + f.m_reserved28.empty() +
              (f.m_reserved34 == 0);
  // If only m_pid had been copied, marked would be 1 and fresh 4, so neither reaches 5 and the
  // answer is -1.
  return marked == 5 ? 1 : fresh == 5 ? 0 : -1;
}

void mark(ObjectInfoFields& f) {
  f.m_objectType = 0x22;
  f.m_objectStatus = 34;
  ASSERT_EQ(f.m_objectName.assign(u"C:\\app.exe"), 0u);
  f.m_reserved54 = 0x54;
}
int state(const ObjectInfoFields& f) {
  int marked = (f.m_objectType == 0x22) + (f.m_objectStatus == 34) + (text(f.m_objectName) == u"C:\\app.exe") +
               (f.m_reserved54 == 0x54);
  int fresh = (f.m_objectType == 0) + (f.m_objectStatus == 1) + f.m_objectName.empty() + (f.m_reserved54 == 0);
  return marked == 4 ? 1 : fresh == 4 ? 0 : -1;
}

void mark(EventObjectInfoFields& f) {
  ASSERT_EQ(f.m_detectName.assign(u"Set.Hook"), 0u);
  f.m_danger = 4;
  f.m_time = 1234;
  f.m_reservedA0 = 0xA0A0A0A0B0B0B0B0ull;
  // An element far into the array is marked, so that a copy which stops after the first few
  // elements is noticed.
  f.m_bytesA8[15] = 0xA8;
  f.m_reservedD0[3] = 0xD3;
  ASSERT_EQ(f.m_wordsF0.push_back(0xF0), 0u);
  ASSERT_EQ(f.m_bytes120.push_back(0x12), 0u);
}
int state(const EventObjectInfoFields& f) {
  int marked = (text(f.m_detectName) == u"Set.Hook") + (f.m_danger == 4) + (f.m_time == 1234) +
               (f.m_reservedA0 == 0xA0A0A0A0B0B0B0B0ull) + (f.m_bytesA8[15] == 0xA8) + (f.m_reservedD0[3] == 0xD3) +
               (f.m_wordsF0.size() == 1 && f.m_wordsF0[0] == 0xF0) +
               (f.m_bytes120.size() == 1 && f.m_bytes120[0] == 0x12);
  int fresh = f.m_detectName.empty() + (f.m_danger == 0) + (f.m_time == 0) + (f.m_reservedA0 == 0) +
              (f.m_bytesA8[15] == 0) + (f.m_reservedD0[3] == 0) + f.m_wordsF0.empty() + f.m_bytes120.empty();
  return marked == 8 ? 1 : fresh == 8 ? 0 : -1;
}

void mark(EventInfoFields& f) {
  f.m_eventState = 4;
  ASSERT_EQ(f.m_eventInfoText.assign(u"info"), 0u);
  f.m_reserved150[1] = 0x151;
  ASSERT_EQ(f.m_bytes160.push_back(0x60), 0u);
  f.m_reserved2E4 = 0x2E4;
  // The task settings are a whole record embedded in this level, so their marks check that the
  // assign goes down into it: plain words, a string and a vector.
  f.m_taskSettings.m_taskWords[0] = 7;
  f.m_taskSettings.m_words108[12] = 16;
  ASSERT_EQ(f.m_taskSettings.m_textFC.assign(u"ts"), 0u);
  // The item owns a string of its own, so a copy of the vector has to copy the text inside each
  // item as well as the number.
  cNamedValueItem value;
  value.m_value = 9;
  ASSERT_EQ(value.m_name.assign(u"nine"), 0u);
  ASSERT_EQ(f.m_taskSettings.m_valuesA0.push_back(value), 0u);
}
int state(const EventInfoFields& f) {
  const cEventTaskSettings& t = f.m_taskSettings;
  int marked = (f.m_eventState == 4) + (text(f.m_eventInfoText) == u"info") + (f.m_reserved150[1] == 0x151) +
               (f.m_bytes160.size() == 1) + (f.m_reserved2E4 == 0x2E4) + (t.m_taskWords[0] == 7) +
               (t.m_words108[12] == 16) + (text(t.m_textFC) == u"ts") +
               (t.m_valuesA0.size() == 1 && t.m_valuesA0[0].m_value == 9 && text(t.m_valuesA0[0].m_name) == u"nine");
  int fresh = (f.m_eventState == 1) + f.m_eventInfoText.empty() + (f.m_reserved150[1] == 0) + f.m_bytes160.empty() +
              (f.m_reserved2E4 == ~0u) + (t.m_taskWords[0] == 0) + (t.m_words108[12] == 15) + t.m_textFC.empty() +
              t.m_valuesA0.empty();
  // Checked whether the level turns out fresh or marked, as copying the embedded fields must not
  // disturb the header word in front of them.
  EXPECT_EQ(t.header(), 1u) << "the embedded record keeps its header";
  return marked == 9 ? 1 : fresh == 9 ? 0 : -1;
}

void mark(AskActionFields& f) {
  f.m_nDefaultAction = 2;
  f.m_nActionsMask = 0x16;
  f.m_nActionsMaskCopy = 0x16;
  f.m_nResultAction = 4;
  f.m_nTimeout = 480000;
  f.m_reserved308 = 9;
}
int state(const AskActionFields& f) {
  int marked = (f.m_nDefaultAction == 2) + (f.m_nActionsMask == 0x16) + (f.m_nActionsMaskCopy == 0x16) +
               (f.m_nResultAction == 4) + (f.m_nTimeout == 480000) + (f.m_reserved308 == 9);
  // Fresh question fields have 0x200 for both actions, a timeout of 10000 and 1 in m_reserved308,
  // so a level zeroed by mistake counts as mixed, not as fresh.
  int fresh = (f.m_nDefaultAction == 0x200) + (f.m_nActionsMask == 0) + (f.m_nActionsMaskCopy == 0) +
              (f.m_nResultAction == 0x200) + (f.m_nTimeout == 10000) + (f.m_reserved308 == 1);
  return marked == 6 ? 1 : fresh == 6 ? 0 : -1;
}

void mark(VeskEventReportFields& f) {
  f.m_subjectId = 0x1001;
  f.m_eventCode = 0x28;
  fillPath(f.m_path, {{1, "QXApplications"}, {0x80000010, "Games"}});
  fillPath(f.m_sourcePath, {{3, "src"}});
  // A local that is gone when this function returns. The field must therefore hold a record of its
  // own, which state later reads the id 77 from.
  cVeskPathItem attached;
  attached.m_id = 77;
  ASSERT_EQ(f.m_attached.assign(&attached), 0u);
  f.m_destinationPid = 0x55;
  f.m_flags = kReportRestrictedByLaunchChain;
  f.m_uniquePid = 0x1122334455667788ull;
}
int state(const VeskEventReportFields& f) {
  // The cast does not check the type. It holds because mark attaches nothing but a cVeskPathItem,
  // and a field without a record gives null, which is tested before m_id is read.
  auto* attached = static_cast<const cVeskPathItem*>(static_cast<const tessel::cRecord*>(f.m_attached.get()));
  // The flags are compared with the number 2 rather than the constant used in mark, so a changed
  // value of that constant is noticed here.
  int marked = (f.m_subjectId == 0x1001) + (f.m_eventCode == 0x28) +
               (items(f.m_path) == decltype(items(f.m_path)){{1, u"QXApplications"}, {0x80000010, u"Games"}}) +
               (f.m_sourcePath.size() == 1) + (attached && attached->m_id == 77) + (f.m_destinationPid == 0x55) +
               (f.m_flags == 2) + (f.m_uniquePid == 0x1122334455667788ull);
  int fresh = (f.m_subjectId == 0) + (f.m_eventCode == 0) + f.m_path.empty() + f.m_sourcePath.empty() + !f.m_attached +
              (f.m_destinationPid == 0) + (f.m_flags == 0) + (f.m_uniquePid == 0);
  return marked == 8 ? 1 : fresh == 8 ? 0 : -1;
}

// Marks every level the record has.
template <class R>
void markAll(R& r) {
  // The cast picks the overload for one level. A record derived from several field structs would
  // otherwise match several mark overloads equally well, and the call would not compile.
  if constexpr (std::is_base_of_v<ReportBaseFields, R>) mark(static_cast<ReportBaseFields&>(r));
  if constexpr (std::is_base_of_v<ObjectInfoFields, R>) mark(static_cast<ObjectInfoFields&>(r));
  if constexpr (std::is_base_of_v<EventObjectInfoFields, R>) mark(static_cast<EventObjectInfoFields&>(r));
  if constexpr (std::is_base_of_v<EventInfoFields, R>) mark(static_cast<EventInfoFields&>(r));
  if constexpr (std::is_base_of_v<AskActionFields, R>) mark(static_cast<AskActionFields&>(r));
  if constexpr (std::is_base_of_v<VeskEventReportFields, R>) mark(static_cast<VeskEventReportFields&>(r));
}

// The deepest level copied into a target: every level up to it marked, every level
// above it fresh (a level neither fresh nor marked fails the test).
template <class R>
Level copiedUpTo(const R& r) {
  // The states must be pushed in the order of the Level enum, because the position in this vector
  // is turned into a level below.
  std::vector<int> states;
  if constexpr (std::is_base_of_v<ReportBaseFields, R>)
    states.push_back(state(static_cast<const ReportBaseFields&>(r)));
  if constexpr (std::is_base_of_v<ObjectInfoFields, R>)
    states.push_back(state(static_cast<const ObjectInfoFields&>(r)));
  if constexpr (std::is_base_of_v<EventObjectInfoFields, R>)
    states.push_back(state(static_cast<const EventObjectInfoFields&>(r)));
  if constexpr (std::is_base_of_v<EventInfoFields, R>) states.push_back(state(static_cast<const EventInfoFields&>(r)));
  if constexpr (std::is_base_of_v<AskActionFields, R>) states.push_back(state(static_cast<const AskActionFields&>(r)));
  if constexpr (std::is_base_of_v<VeskEventReportFields, R>)
    states.push_back(state(static_cast<const VeskEventReportFields&>(r)));
  // Counts the marked levels from the bottom up. A cVeskEventReport filled from a cEventInfo gives
  // 1, 1, 1, 1, 0, 0, so depth stops at 4, which is kEventInfo.
  size_t depth = 0;
  while (depth < states.size() && states[depth] == 1) ++depth;
  // Levels above the first unmarked one must all be fresh. This catches a level copied in part,
  // with -1, and also one copied over a gap, with 1.
  for (size_t i = depth; i < states.size(); ++i) EXPECT_EQ(states[i], 0) << "level " << i + 1 << " is half copied";
  return static_cast<Level>(depth);
}

class ReportAssignTest : public ReportTest {};

struct AssignCase {
  const char* what;
  uint32_t result;
  Level copied;  // deepest level copied into the target
};

// One target type against every source type, lenient and strict, real and test-only.
template <class Target, class Source>
void runCase(const AssignCase& c, bool strict) {
  SCOPED_TRACE(std::string(c.what) + (strict ? " (strict)" : ""));
  auto source = std::make_unique<Source>();
  markAll(*source);
  auto target = std::make_unique<Target>();
  // A snapshot of the raw object, pointers included. Comparing it later also catches a string or
  // vector that was reallocated with equal contents.
  std::vector<unsigned char> before = bytesOf(target.get(), sizeof(Target));

  // A test-only call must give the same code as the real one, so that a caller can ask first
  // whether an assign would be accepted.
  EXPECT_EQ(target->assign(source.get(), strict, true), c.result) << "test only";
  EXPECT_EQ(bytesOf(target.get(), sizeof(Target)), before) << "a test-only assign changes nothing";

  EXPECT_EQ(target->assign(source.get(), strict, false), c.result);
  // The failures in these tables are refusals of the source type, found before anything is copied.
  // A heap failure during the copy behaves differently and leaves a partly filled target.
  if (c.result != 0) {
    EXPECT_EQ(bytesOf(target.get(), sizeof(Target)), before) << "a failed assign changes nothing";
  } else {
    EXPECT_EQ(copiedUpTo(*target), c.copied);
  }
  EXPECT_EQ(target->header(), 1u) << "the header word is not copied";
  source.reset();  // the copy owns its own buffers: it outlives the source
  if (c.result == 0) {
    // Reading the fields again after the source is gone lets a string, vector or record that still
    // points into it show up, most clearly under ASan.
    EXPECT_EQ(copiedUpTo(*target), c.copied);
  }
}

// Lenient first, then strict: a strict assign copies only a source of the target's
// own type and otherwise fails with 0x800000C0.
template <class Target, class Source>
void run(const char* what, uint32_t lenientResult, Level lenientCopied) {
  // is_base_of is also true when both are the same class, so a report from a report passes
  // strictly up to kVesk. In the other cases the strict code replaces the lenient one: an
  // unrelated record gives 0x8000005D leniently but 0x800000C0 strictly.
  constexpr bool sameLevel = std::is_base_of_v<Target, Source>;
  runCase<Target, Source>({what, lenientResult, lenientCopied}, false);
  runCase<Target, Source>({what, sameLevel ? lenientResult : 0x800000C0u, sameLevel ? lenientCopied : kNone}, true);
}

// The target here is the richest record, so the source decides how far the copy goes. A source
// that shares no level with it, not even the base, is refused with 0x8000005D.
TEST_F(ReportAssignTest, EventReportTakesTheDeepestSharedLevel) {
  run<cVeskEventReport, cVeskEventReport>("report from report", 0, kVesk);
  run<cVeskEventReport, cAskAction>("report from question", 0, kAskAction);
  run<cVeskEventReport, cEventInfo>("report from event: up to 0x2e7", 0, kEventInfo);
  run<cVeskEventReport, cEventObjectInfo>("report from object info", 0, kEventObjectInfo);
  run<cVeskEventReport, ObjectInfoOnly>("report from a 0xF0400 record", 0, kObjectInfo);
  run<cVeskEventReport, cProgressReport>("report from progress: the base only", 0, kBase);
  run<cVeskEventReport, cVeskPathItem>("report from an unrelated record", 0x8000005D, kNone);
  run<cVeskEventReport, cEventTaskSettings>("report from task settings", 0x8000005D, kNone);
}

// The other direction: the source may hold more levels than the target, and the copy has to end at
// the target's last one, as going on would write past the object.
TEST_F(ReportAssignTest, LowerRecordsTakeTheirOwnLevelsOfRicherSources) {
  run<cAskAction, cVeskEventReport>("question from report", 0, kAskAction);
  run<cAskAction, cEventInfo>("question from event", 0, kEventInfo);
  run<cEventInfo, cVeskEventReport>("event from report", 0, kEventInfo);
  run<cEventInfo, ObjectInfoOnly>("event from a 0xF0400 record", 0, kObjectInfo);
  run<cEventObjectInfo, cAskAction>("object info from question", 0, kEventObjectInfo);
  run<cEventObjectInfo, cProgressReport>("object info from progress", 0, kBase);
  run<cProgressReport, cVeskEventReport>("progress from report", 0, kBase);
  run<cProgressReport, cProgressReport>("progress from progress", 0, kBase);
  run<cProgressReport, cNamedIdItem>("progress from an unrelated record", 0x8000005D, kNone);
}

// The tables see only the base level of a progress report, so the words it adds to the base are
// checked here, with a strict assign between two records of the same type.
TEST_F(ReportAssignTest, ProgressWordsFollowTheBase) {
  cProgressReport source, target;
  source.m_state = 3;
  source.m_reserved60 = 0x60;
  ASSERT_EQ(source.m_sourceTask.assignCString("vesk"), 0u);
  ASSERT_EQ(target.assign(&source, true, false), 0u);
  EXPECT_EQ(target.m_state, 3u);
  EXPECT_EQ(target.m_reserved60, 0x60u);
  EXPECT_EQ(target.m_reserved44, 0x200u);
  EXPECT_EQ(text(target.m_sourceTask), u"vesk");
}

// A null source gives its own code, 0x80000046, distinct from that of an unrelated record.
// Assigning a record to itself succeeds and must leave all its levels marked.
TEST_F(ReportAssignTest, NoSourceAndItself) {
  cVeskEventReport r;
  markAll(r);
  EXPECT_EQ(r.assign(nullptr, false, false), 0x80000046u);
  // An equal count afterwards shows that assigning to itself returns without copying. A real copy
  // could free the very strings it was about to read.
  uint64_t allocations = tesselsim::heapAllocations();
  EXPECT_EQ(r.assign(&r, true, false), 0u);
  EXPECT_EQ(tesselsim::heapAllocations(), allocations);
  EXPECT_EQ(copiedUpTo(r), kVesk);
  EXPECT_EQ(r.assignTo(&r, false), 0u);
}

TEST_F(ReportAssignTest, AssignToIsTheTargetsAssign) {
  cEventInfo source;
  markAll(source);
  cVeskEventReport target;
  // The second argument asks for a strict assign, which refuses the event for a report target. The
  // same target is then still usable for the lenient call.
  EXPECT_EQ(source.assignTo(&target, true), 0x800000C0u);
  EXPECT_EQ(source.assignTo(&target, false), 0u);
  EXPECT_EQ(copiedUpTo(target), kEventInfo);
}

// The attached record is the root's copy, and the path items are copied one by one over
// the target's own items: surplus items go, missing ones are made.
TEST_F(ReportAssignTest, PathsAndAttachedRecordAreCopiedNotShared) {
  cVeskEventReport source;
  markAll(source);
  cVeskEventReport target;
  // Five items against the two in the source, so three have to go; the source path below starts
  // empty and has to gain one.
  fillPath(target.m_path, {{9, "a"}, {8, "b"}, {7, "c"}, {6, "d"}, {5, "e"}});
  fillPath(target.m_sourcePath, {});
  ASSERT_EQ(target.assign(&source, false, false), 0u);
  EXPECT_EQ(items(target.m_path), items(source.m_path));
  // The item arrays and the text inside the items must both be separate, otherwise changing or
  // destroying one report would affect the other.
  EXPECT_NE(target.m_path.data(), source.m_path.data());
  EXPECT_NE(target.m_path[0].m_name.data(), source.m_path[0].m_name.data());
  EXPECT_NE(target.m_attached.get(), source.m_attached.get());
  auto calls = tesselsim::recordCalls();
  ASSERT_FALSE(calls.empty());
  // Relies on the copy of the attached record being the last record call of the assign; a step
  // added after it that also copies or releases a record would change what back returns.
  EXPECT_EQ(calls.back().kind, tesselsim::RecordCall::kCopy);
  EXPECT_TRUE(calls.back().created);

  // This report has no attached record, so the assign must clear the field in the target instead
  // of keeping the earlier one.
  cVeskEventReport shorter;
  fillPath(shorter.m_path, {{1, "x"}});
  ASSERT_EQ(target.assign(&shorter, false, false), 0u);
  EXPECT_EQ(items(target.m_path), items(shorter.m_path));
  EXPECT_FALSE(target.m_attached) << "a source without a record releases the target's";
}

TEST_F(ReportAssignTest, TaskSettingsLevelsFromOtherComponentsRecords) {
  // Sets something in each of the three levels, so the strict copy shows that all of them are
  // taken when the source is of the target's own type.
  cEventTaskSettings full;
  full.m_taskWords[7] = 0x77;
  full.m_taskWord = 5;
  full.m_baseWords[8] = 0x50;
  full.m_words54[18] = 0x9C;
  ASSERT_EQ(full.m_textFC.assign(u"full"), 0u);
  cNamedIdItem id;
  id.m_id = 3;
  ASSERT_EQ(full.m_idsC0.push_back(id), 0u);
  ASSERT_EQ(full.m_recordD8.assign(&id), 0u);

  TaskSettingsOnly task;
  task.m_taskWords[0] = 0x10;
  task.m_taskWord = 0x2C;
  cNamedIdItem held;
  held.m_id = 44;
  ASSERT_EQ(task.m_taskRecord.assign(&held), 0u);

  // Exactly 40 bytes on the heap: ASan sees any read past the 0x600 level.
  auto base = std::make_unique<TaskSettingsBaseOnly>();
  base->m_taskWords[3] = 0x33;

  {
    cEventTaskSettings t;
    ASSERT_EQ(t.assign(&full, true, false), 0u);
    EXPECT_EQ(t.m_taskWords[7], 0x77u);
    EXPECT_EQ(t.m_taskWord, 5u);
    EXPECT_EQ(t.m_baseWords[8], 0x50u);
    EXPECT_EQ(t.m_words54[18], 0x9Cu);
    EXPECT_EQ(text(t.m_textFC), u"full");
    ASSERT_EQ(t.m_idsC0.size(), 1u);
    EXPECT_EQ(t.m_idsC0[0].m_id, 3u);
    ASSERT_TRUE(t.m_recordD8);
    EXPECT_NE(t.m_recordD8.get(), full.m_recordD8.get());
  }
  {
    // The strict attempt fails first on a fresh record, and the lenient one then copies the two
    // lower levels from the same source.
    cEventTaskSettings t;
    EXPECT_EQ(t.assign(&task, true, false), 0x800000C0u);
    ASSERT_EQ(t.assign(&task, false, false), 0u);
    EXPECT_EQ(t.m_taskWords[0], 0x10u);
    EXPECT_EQ(t.m_taskWord, 0x2Cu);
    ASSERT_TRUE(t.m_taskRecord);
    EXPECT_EQ(t.m_taskRecord.get()->getIID(), cNamedIdItem::kIID);
    EXPECT_EQ(static_cast<const cNamedIdItem*>(static_cast<const tessel::cRecord*>(t.m_taskRecord.get()))->m_id, 44u);
    // These are defaults that differ from zero, so they show that the upper level was left as
    // constructed and not cleared.
    EXPECT_EQ(t.m_baseWords[0], 1u) << "the 0xF5200 level stays";
    EXPECT_EQ(t.m_words54[0], 4u);

    // The target still holds the values from the previous assign. Word 0 goes from 0x10 back to 0
    // because all eight words are overwritten, while m_taskWord and the held record belong to the
    // next level and stay.
    ASSERT_EQ(t.assign(base.get(), false, false), 0u);
    EXPECT_EQ(t.m_taskWords[0], 0u);
    EXPECT_EQ(t.m_taskWords[3], 0x33u);
    EXPECT_EQ(t.m_taskWord, 0x2Cu) << "a 0x600 source copies the eight words only";
    EXPECT_TRUE(t.m_taskRecord);

    EXPECT_EQ(t.assign(&id, false, false), 0x8000005Du);
  }
}

// Every allocation of a full copy failing in turn: the failure comes back as a code,
// the rest of the record is still copied, nothing leaks.
TEST_F(ReportAssignTest, RootHeapFailureGivesTheCodeAndLeaksNothing) {
  cVeskEventReport source;
  markAll(source);
  uint32_t failures = 0;
  for (uint32_t nth = 1; nth < 200; ++nth) {
    // A new target in each round, so that no buffer left by an earlier, partly finished copy can
    // be reused and change the number of allocations.
    cVeskEventReport target;
    // Armed only after the target is built, so that the count starts with the assign, and disarmed
    // right after it, so that the checks and the clean-up run with a working heap.
    tesselsim::failHeapAllocation(nth);
    result_t r = target.assign(&source, false, false);
    tesselsim::failHeapAllocation(0);
    // Success means that nth lies beyond the last allocation of the copy, so each allocation has
    // failed once and the loop can end.
    if (r == 0) {
      EXPECT_EQ(copiedUpTo(target), kVesk);
      break;
    }
    ++failures;
    EXPECT_EQ(r, 0x80000041u) << "allocation " << nth;
    // The timeout and the process id belong to two different levels above the base, so they show
    // that the copy goes on after the failure instead of stopping at the first error.
    EXPECT_EQ(target.m_nTimeout, 480000u) << "the other fields are still copied";
    EXPECT_EQ(target.m_uniquePid, 0x1122334455667788ull);
  }
  // Guards against a loop that passes because the injected failures hardly reached the assign.
  EXPECT_GT(failures, 10u) << "strings, vectors, items and the attached record all allocate";
}

TEST_F(ReportAssignTest, RootCreatesAndCopiesHeldReports) {
  cVeskEventReport source;
  markAll(source);
  {
    // The inner block ends the life of both pointers before the calls are counted; inside it the
    // releases would not have happened yet.
    tessel::cRecordPtr held;
    ASSERT_EQ(held.assign(&source), 0u);
    ASSERT_EQ(held.get()->getIID(), cVeskEventReport::kIID);
    // The type id is asserted first, which makes this cast valid. The level check then shows that
    // a copy made through the root carries the whole report, not just the part known to tessel.
    EXPECT_EQ(copiedUpTo(*static_cast<const cVeskEventReport*>(static_cast<const tessel::cRecord*>(held.get()))),
              kVesk);
    tessel::cRecordPtr copy(held);
    ASSERT_TRUE(copy);
  }
  auto calls = tesselsim::recordCalls();
  size_t releases = 0;
  for (auto& c : calls) releases += c.kind == tesselsim::RecordCall::kRelease;
  EXPECT_GE(releases, 2u) << "both held reports, and the records they hold, go back to the root";
}

}  // namespace
