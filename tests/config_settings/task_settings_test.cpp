#include <memory>

#include "settings_test.h"

namespace {

using namespace settingstest;

class TaskSettingsTest : public SettingsTest {};

// Goes from the interface through the record base to the rule without checking the type. Both
// users of it compare the record's id with cAppRule::kIID first.
const cAppRule& asRule(const tessel::IRecord* record) {
  return *static_cast<const cAppRule*>(static_cast<const tessel::cRecord*>(record));
}

// Seed 0x100 gives 0x100 to 0x107. Seeds used together must lie at least 8 apart, or the runs
// would overlap.
void markWords(cTaskSettingsBase& t, uint32_t seed) {
  for (uint32_t i = 0; i < 8; ++i) t.m_taskWords[i] = seed + i;
}

// All eight words must fit, so a copy that stopped halfway matches neither the source's seed nor
// the target's.
bool wordsAre(const cTaskSettingsBase& t, uint32_t seed) {
  for (uint32_t i = 0; i < 8; ++i)
    if (t.m_taskWords[i] != seed + i) return false;
  return true;
}

TEST_F(TaskSettingsTest, FreshRecordsAndTheirLevels) {
  cTaskSettings t;
  EXPECT_EQ(u32At(&t, 4), 1u) << "header word";
  // The eight task words fill offsets 8 to 39, where the 40-byte base level ends. The last word
  // read here, at 40, already belongs to the upper level.
  for (uint32_t offset = 8; offset < 44; offset += 4) EXPECT_EQ(u32At(&t, offset), 0u) << "offset " << offset;
  EXPECT_EQ(u32At(&t, 44), 1u);
  EXPECT_EQ(t.getIID(), 0x200u);
  EXPECT_EQ(t.getSize(), 48u);

  cTaskSettingsBase b;
  EXPECT_EQ(u32At(&b, 4), 1u);
  EXPECT_EQ(b.getIID(), 0x600u);
  EXPECT_EQ(b.getSize(), 40u);

  for (uint32_t id : {0x200u, 0x600u, 0xFFFFFFFFu}) EXPECT_TRUE(t.isBasedOn(id)) << std::hex << id;
  for (uint32_t id : {0x600u, 0xFFFFFFFFu}) EXPECT_TRUE(b.isBasedOn(id)) << std::hex << id;
  for (uint32_t id : {0u, 0x400u, 0x201u, 0xBF8D5000u}) EXPECT_FALSE(t.isBasedOn(id)) << std::hex << id;
  // The relation holds one way only: a full record passes as its base level, but a base record
  // must not pass as a full one, since it ends 8 bytes earlier.
  EXPECT_FALSE(b.isBasedOn(0x200));
}

// Every kind of source against every flag combination: what comes back and which
// levels of the destination change.
TEST_F(TaskSettingsTest, AssignBySourceLevelAndFlags) {
  enum Source { kTask, kTaskBase, kOther };
  enum Copied { kNothing, kWordsOnly, kBothLevels };
  // The code follows from the source's type and, for a foreign type, from strict; testOnly stops
  // the copy but leaves the code alone. A base level source is accepted with strict too, and then
  // fills just the words.
  struct Case {
    Source source;
    bool strict;
    bool testOnly;
    uint32_t code;
    Copied copied;
  } cases[] = {
      {kTask, false, false, 0, kBothLevels},
      {kTask, true, false, 0, kBothLevels},
      {kTask, false, true, 0, kNothing},
      {kTask, true, true, 0, kNothing},
      {kTaskBase, false, false, 0, kWordsOnly},
      {kTaskBase, true, false, 0, kWordsOnly},
      {kTaskBase, false, true, 0, kNothing},
      {kTaskBase, true, true, 0, kNothing},
      {kOther, false, false, 0x8000005D, kNothing},
      {kOther, true, false, 0x800000C0, kNothing},
      {kOther, false, true, 0x8000005D, kNothing},
      {kOther, true, true, 0x800000C0, kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << c.source << " strict " << c.strict << " testOnly " << c.testOnly);
    cTaskSettings task;
    markWords(task, 0x100);
    task.m_taskWord = 0x2C;
    cAppRule held = rule(7, 1, 2, 3);
    ASSERT_EQ(task.m_taskRecord.assign(&held), 0u);
    // Exactly 40 bytes on the heap: ASan sees any read past the lower level.
    auto base = std::make_unique<cTaskSettingsBase>();
    markWords(*base, 0x600);
    cAppRule other = rule(9, 9, 9, 9);

    const tessel::IRecord* source = c.source == kTask ? static_cast<const tessel::IRecord*>(&task)
                                    : c.source == kTaskBase ? static_cast<const tessel::IRecord*>(base.get())
                                                            : static_cast<const tessel::IRecord*>(&other);
    cTaskSettings t;
    // The target's marks, 0x900 and 5, differ from those of both sources, so every outcome of the
    // switch below can be told apart.
    markWords(t, 0x900);
    t.m_taskWord = 5;
    EXPECT_EQ(t.assign(source, c.strict, c.testOnly), c.code);

    EXPECT_EQ(u32At(&t, 4), 1u) << "the header word stays";
    switch (c.copied) {
      case kNothing:
        EXPECT_TRUE(wordsAre(t, 0x900));
        EXPECT_EQ(t.m_taskWord, 5u);
        EXPECT_FALSE(t.m_taskRecord);
        break;
      case kWordsOnly:
        EXPECT_TRUE(wordsAre(t, 0x600));
        EXPECT_EQ(t.m_taskWord, 5u);
        EXPECT_FALSE(t.m_taskRecord);
        break;
      case kBothLevels:
        EXPECT_TRUE(wordsAre(t, 0x100));
        EXPECT_EQ(t.m_taskWord, 0x2Cu);
        ASSERT_TRUE(t.m_taskRecord);
        EXPECT_NE(t.m_taskRecord.get(), task.m_taskRecord.get()) << "a copy, not the source's record";
        EXPECT_EQ(t.m_taskRecord.get()->getIID(), cAppRule::kIID);
        EXPECT_EQ(asRule(t.m_taskRecord.get()).access, 3u);
        break;
    }
  }
  cTaskSettings t;
  EXPECT_EQ(t.assign(nullptr, false, false), 0x80000046u);
  EXPECT_EQ(t.assign(&t, true, false), 0u);
}

// The base level alone: its own record's assign.
TEST_F(TaskSettingsTest, BaseLevelAssign) {
  cTaskSettings task;
  markWords(task, 0x10);
  cAppRule other;
  cTaskSettingsBase b;
  markWords(b, 0x70);
  EXPECT_EQ(b.assign(&other, false, false), 0x8000005Du);
  EXPECT_EQ(b.assign(&other, true, false), 0x800000C0u);
  // A full task record is based on the base level and is therefore accepted. This call only
  // checks, so the target must still have its 0x70 run afterwards.
  EXPECT_EQ(b.assign(&task, false, true), 0u);
  EXPECT_TRUE(wordsAre(b, 0x70)) << "nothing copied by a refused source or with check only";
  EXPECT_EQ(b.assign(&task, true, false), 0u);
  EXPECT_TRUE(wordsAre(b, 0x10));
}

// The held record: released when the source holds none, made anew when the types
// differ, copied into when they are the same.
TEST_F(TaskSettingsTest, HeldRecordFollowsTheSource) {
  enum Held { kNone, kRule, kBlock };
  struct Case {
    Held target;
    Held source;
    bool released;  // the target's record went back to the root
    bool created;   // a new record was made for the target
  } cases[] = {
      {kNone, kNone, false, false}, {kNone, kRule, false, true},  {kRule, kNone, true, false},
      {kRule, kRule, false, false}, {kBlock, kRule, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target << " source " << c.source);
    cAppRule ruleRecord = rule(1, 2, 3, 4);
    cAppRule otherRule = rule(5, 6, 7, 8);
    cVeskSettingsBlock0F block;
    cTaskSettings source;
    cTaskSettings target;
    if (c.source == kRule) {
      ASSERT_EQ(source.m_taskRecord.assign(&ruleRecord), 0u);
    }
    if (c.target == kRule) {
      ASSERT_EQ(target.m_taskRecord.assign(&otherRule), 0u);
    }
    if (c.target == kBlock) {
      ASSERT_EQ(target.m_taskRecord.assign(&block), 0u);
    }
    // Kept as an identity. The copy may release this record, so the pointer is compared later and
    // never followed.
    const tessel::IRecord* before = target.m_taskRecord.get();
    size_t callsBefore = tesselsim::recordCalls().size();

    ASSERT_EQ(target.assign(&source, false, false), 0u);

    auto calls = tesselsim::recordCalls();
    bool released = false, created = false;
    // Looks only at the calls logged since the copy began. A kCopy entry counts as a new record
    // only with created set; without it the root copied into a record that was already there, as
    // for {kRule, kRule}.
    for (size_t i = callsBefore; i < calls.size(); ++i) {
      if (calls[i].kind == tesselsim::RecordCall::kRelease && calls[i].record == before) released = true;
      if (calls[i].kind == tesselsim::RecordCall::kCopy && calls[i].created) created = true;
    }
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(created, c.created);
    if (c.source == kNone) {
      EXPECT_FALSE(target.m_taskRecord);
    } else {
      ASSERT_TRUE(target.m_taskRecord);
      EXPECT_EQ(target.m_taskRecord.get()->getIID(), cAppRule::kIID);
      // 4 is the access of ruleRecord. An 8 would mean that the target still had the content of
      // otherRule.
      EXPECT_EQ(asRule(target.m_taskRecord.get()).access, 4u);
      if (c.target == kRule) {
        EXPECT_EQ(target.m_taskRecord.get(), before) << "same type: copied in place";
      }
    }
  }
}

// A held record that cannot be made: the root's code comes back, the words are copied
// all the same, and nothing is left on the heap.
TEST_F(TaskSettingsTest, HeldRecordWithoutMemory) {
  cTaskSettings source;
  markWords(source, 0x40);
  source.m_taskWord = 0x44;
  cAppRule held = rule(1, 2, 3, 4);
  ASSERT_EQ(source.m_taskRecord.assign(&held), 0u);

  cTaskSettings target;
  // Armed once the source holds its record, because making that one needs the heap as well. The
  // words need no memory and are copied regardless.
  tesselsim::failHeapAllocation(1);
  EXPECT_NE(target.assign(&source, false, false), 0u);
  tesselsim::failHeapAllocation(0);
  EXPECT_TRUE(wordsAre(target, 0x40));
  EXPECT_EQ(target.m_taskWord, 0x44u);
  EXPECT_FALSE(target.m_taskRecord);

  // Copies made by the record operations go the same way.
  tesselsim::failHeapAllocation(1);
  // A constructor has no way to return the root's code, so the failure shows only in the held
  // record being empty.
  cTaskSettings copy(source);
  tesselsim::failHeapAllocation(0);
  EXPECT_TRUE(wordsAre(copy, 0x40));
  EXPECT_FALSE(copy.m_taskRecord);
  EXPECT_EQ(u32At(&copy, 4), 1u);
}

}  // namespace
