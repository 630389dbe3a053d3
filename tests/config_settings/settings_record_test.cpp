#include <algorithm>
#include <memory>

#include "config/records/data/cPrivilege.h"

#include "settings_fields.h"
#include "support/app_records.h"
#include "support/resource_records.h"

namespace {

using namespace settingstest;
using Fields = std::vector<std::string>;

class SettingsRecordTest : public SettingsTest {};

// Reads the new record by byte offset instead of by member, so a member that moves, changes size
// or gets another default is noticed even if code using its name still works.
TEST_F(SettingsRecordTest, FreshRecordByOffset) {
  auto s = std::make_unique<CVeskSettings>();
  EXPECT_EQ(s->getIID(), 0xBF8D5000u);
  EXPECT_EQ(s->getSize(), 400u);
  // Besides its own id the record answers to both task settings levels, 0x200 and 0x600, which is
  // what lets it be used wherever one of those is asked for.
  for (uint32_t id : {0xBF8D5000u, 0x200u, 0x600u, 0xFFFFFFFFu}) EXPECT_TRUE(s->isBasedOn(id)) << std::hex << id;
  // 0xBF8D0F00 and 0xBF8D4200 are the ids of the embedded blocks. Holding a block is not the same
  // as being based on it, so the settings record must not pass as one.
  for (uint32_t id : {0u, 0xBF8D0F00u, 0xBF8D4200u, 0xBF8D0B00u, 0xBF8D1300u, 0xF5100u})
    EXPECT_FALSE(s->isBasedOn(id)) << std::hex << id;

  // A 32-bit value expected at a byte offset. Words 228 and 336 are left out of the table: they
  // are the first words of the two blocks, which take 32 and 36 bytes and so end at 260 and 372.
  // Like word 0, they are where a polymorphic object usually keeps its vtable pointer, which has
  // no fixed value. The two roots, at 48 and 104, are compared as bytes further down.
  struct Word {
    uint32_t offset;
    uint32_t value;
  } words[] = {
      {4, 1},                                          // header
      {8, 0}, {12, 0}, {16, 0}, {20, 0}, {24, 0}, {28, 0}, {32, 0}, {36, 0}, {40, 0}, {44, 1},  // task settings
      {100, 0},                                        // alignment
      {216, 0}, {220, 0}, {224, 0},                    // rules
      {232, 1}, {236, 1}, {240, 0x70AEF}, {244, 0}, {248, 1}, {252, 3}, {256, 0},  // firewall block
      {260, 2}, {264, 2}, {268, 2}, {272, 50}, {276, 70}, {280, 15}, {284, 43200}, {288, 86400},
      {292, 0}, {296, 0}, {300, 0},                    // alignment, flags
      {304, 1}, {308, 0}, {312, 30}, {316, 7},
      {324, 0}, {328, 0}, {332, 0},                    // default rules
      {340, 1}, {344, 0}, {348, 0}, {352, 0}, {356, 0}, {360, 0}, {364, 0}, {368, 0},  // categorizer block
      {372, 0}, {376, 0x26020}, {380, 2}, {384, 1}, {388, 0}, {392, 2880}, {396, 5760},
  };
  for (const Word& w : words) EXPECT_EQ(u32At(s.get(), w.offset), w.value) << "offset " << w.offset;
  auto* bytes = reinterpret_cast<const unsigned char*>(s.get());
  // Only the first two bytes at offset 320 have an expected value. A 32-bit read would take in the
  // two bytes after them as well, so this offset is not in the table.
  EXPECT_EQ(bytes[320], 100u);
  EXPECT_EQ(bytes[321], 0u);

  // The embedded roots as their own constructors make them; the resource root with
  // flags 0x20.
  cResource freshResource;
  cApplication freshApp;
  // 52 bytes from 48 end exactly at the alignment word at 100, and 112 bytes from 104 end at 216,
  // where the rules begin.
  EXPECT_EQ(bytesOf(bytes + 48, 52), bytesOf(&freshResource, 52));
  EXPECT_EQ(u32At(s.get(), 80), 0x20u) << "resource root flags";
  EXPECT_EQ(bytesOf(bytes + 104, 112), bytesOf(&freshApp, 112));
  // The alignment words at 292 and 100 push these two members to 296 and 104, both multiples of 8.
  // Removing either word would shift everything behind it.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&s->flags) % 8, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&s->appRoot) % 8, 0u);
}

// Each block accepts its own type as a source and refuses the other. The refused and check-only
// calls all run first on the same two targets, so a single look afterwards proves that none of
// them copied anything.
TEST_F(SettingsRecordTest, BlocksAnswerTheirOwnType) {
  cVeskSettingsBlock0F firewall;
  cVeskSettingsBlock42 categorizer;
  EXPECT_EQ(firewall.getIID(), 0xBF8D0F00u);
  EXPECT_EQ(firewall.getSize(), 32u);
  EXPECT_EQ(categorizer.getIID(), 0xBF8D4200u);
  EXPECT_EQ(categorizer.getSize(), 36u);
  EXPECT_TRUE(firewall.isBasedOn(0xBF8D0F00) && firewall.isBasedOn(0xFFFFFFFF) && !firewall.isBasedOn(0xBF8D4200));
  EXPECT_TRUE(categorizer.isBasedOn(0xBF8D4200) && categorizer.isBasedOn(0xFFFFFFFF) &&
              !categorizer.isBasedOn(0xBF8D0F00));

  cVeskSettingsBlock0F marked;
  marked.state = 9;
  marked.askMode = 4;
  cVeskSettingsBlock42 paths;
  ASSERT_EQ(paths.indexPath.assign(u"C:\\index"), 0u);
  paths.configValue = 3;
  // For a source of the wrong type, strict changes the code from 0x8000005D to 0x800000C0; for the
  // right type it makes no difference. testOnly does not alter the code: the categorizer with a
  // firewall source answers 0x800000C0 under strict even when it is only asked to check.
  struct Case {
    tessel::IRecord* target;
    const tessel::IRecord* source;
    bool strict;
    bool testOnly;
    uint32_t code;
  } cases[] = {
      {&firewall, &paths, false, false, 0x8000005D}, {&firewall, &paths, true, false, 0x800000C0},
      {&firewall, &marked, false, true, 0},          {&categorizer, &marked, false, false, 0x8000005D},
      {&categorizer, &marked, true, true, 0x800000C0}, {&categorizer, &paths, true, true, 0},
      {&firewall, nullptr, false, false, 0x80000046},
  };
  for (const Case& c : cases) EXPECT_EQ(c.target->assign(c.source, c.strict, c.testOnly), c.code);
  // A fresh block has state 1 and the marked one 9, so a copy made by the check-only row would
  // show here.
  EXPECT_EQ(firewall.state, 1u) << "nothing copied so far";
  EXPECT_TRUE(categorizer.indexPath.empty());

  EXPECT_EQ(firewall.assign(&marked, true, false), 0u);
  EXPECT_EQ(firewall.state, 9u);
  EXPECT_EQ(firewall.flags, 0x70AEFu);
  EXPECT_EQ(firewall.askMode, 4u);

  // The target gets a cache path the source lacks. A copy that skipped empty strings would leave
  // it in place.
  ASSERT_EQ(categorizer.cachePath.assign(u"C:\\stale cache"), 0u);
  EXPECT_EQ(categorizer.assign(&paths, true, false), 0u);
  EXPECT_EQ(text(categorizer.indexPath), u"C:\\index");
  EXPECT_TRUE(categorizer.cachePath.empty()) << "an empty source path empties the path";
  EXPECT_EQ(categorizer.configValue, 3u);
}

// A path that cannot get memory keeps its text; the other path and the value are
// copied, and the heap's code comes back.
TEST_F(SettingsRecordTest, CategorizerBlockWithoutMemory) {
  cVeskSettingsBlock42 source;
  ASSERT_EQ(source.indexPath.assign(u"C:\\a much longer index path"), 0u);
  ASSERT_EQ(source.cachePath.assign(u"C:\\a much longer cache path"), 0u);
  source.configValue = 8;
  cVeskSettingsBlock42 target;
  ASSERT_EQ(target.indexPath.assign(u"old"), 0u);
  // Armed after both blocks are set up, so that the first request made by assign itself is the one
  // that fails. That is the index path's, which is why it keeps its old text while the cache path
  // arrives.
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(target.assign(&source, false, false), 0x80000041u);
  tesselsim::failHeapAllocation(0);
  EXPECT_EQ(text(target.indexPath), u"old");
  EXPECT_EQ(text(target.cachePath), u"C:\\a much longer cache path");
  EXPECT_EQ(target.configValue, 8u);
}

TEST_F(SettingsRecordTest, FullCopyFromAnotherSettingsRecord) {
  auto source = std::make_unique<CVeskSettings>();
  fillSettings(*source, 1);
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    auto target = std::make_unique<CVeskSettings>();
    fillSettings(*target, 2);
    // Gives the target's second alignment word a value of its own, so that a copy that moved the
    // whole record as one block of memory would be caught.
    target->m_pad292 = 0xCDCDCDCD;
    EXPECT_EQ(target->assign(source.get(), strict, false), 0u);
    EXPECT_EQ(differences(*target, *source), (Fields{"padding"})) << "alignment bytes are not copied";
    EXPECT_EQ(target->m_pad292, 0xCDCDCDCDu);
    EXPECT_EQ(target->m_pad100, 0xABABABABu);
    // Each record has to hold its own copy, because each releases the record it holds when it is
    // destroyed.
    EXPECT_NE(target->m_taskRecord.get(), source->m_taskRecord.get());
    EXPECT_TRUE(vesktest::wrongHolderLinks(target->appRoot).empty());
    EXPECT_TRUE(vesktest::holderLinksHold(target->resourceRoot));
  }
  // Into a fresh record, and through the copy constructor.
  auto fresh = std::make_unique<CVeskSettings>();
  EXPECT_EQ(fresh->assign(source.get(), false, false), 0u);
  EXPECT_EQ(differences(*fresh, *source), (Fields{"padding"}));
  CVeskSettings copy(*source);
  EXPECT_EQ(differences(copy, *source), (Fields{"padding"}));
  // The copy constructor starts with zeroed alignment words, whereas assign leaves whatever the
  // target had; hence 0 here and 0xABABABAB above.
  EXPECT_EQ(copy.m_pad100, 0u);
  EXPECT_EQ(source->assign(source.get(), false, false), 0u) << "itself";
}

// The rule vectors: the elements both hold are overwritten, further ones copied in,
// surplus ones ended; the count becomes the source's.
TEST_F(SettingsRecordTest, RuleVectorsTakeTheSourceCount) {
  // Element counts before the copy. {5, 3} overwrites three and ends two, {1, 3} overwrites one
  // and adds two, {0, 2} only adds, {4, 0} only ends and {3, 3} only overwrites.
  struct Case {
    uint32_t target;
    uint32_t source;
  } cases[] = {{5, 3}, {1, 3}, {0, 2}, {4, 0}, {3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " into " << c.source);
    auto source = std::make_unique<CVeskSettings>();
    auto target = std::make_unique<CVeskSettings>();
    for (uint32_t i = 0; i < c.source; ++i) {
      // The fields depend on i and the two vectors use different id ranges, so elements in the
      // wrong order or in the wrong vector are noticed.
      ASSERT_EQ(source->rules.push_back(rule(100 + i, i, 2 * i, 0x10 + i)), 0u);
      ASSERT_EQ(source->defaultRules.push_back(rule(200 + i, i, 3 * i, 0x20 + i)), 0u);
    }
    for (uint32_t i = 0; i < c.target; ++i) {
      ASSERT_EQ(target->rules.push_back(rule(900 + i, 9, 9, 9, 4)), 0u);
      ASSERT_EQ(target->defaultRules.push_back(rule(800 + i, 8, 8, 8, 4)), 0u);
    }
    EXPECT_EQ(target->assign(source.get(), false, false), 0u);
    EXPECT_EQ(target->rules.size(), c.source);
    EXPECT_EQ(ruleFields(target->rules), ruleFields(source->rules));
    EXPECT_EQ(ruleFields(target->defaultRules), ruleFields(source->defaultRules));
    for (const cAppRule& r : target->rules) EXPECT_EQ(r.header(), 1u);
  }
}

// A rule vector that cannot grow stays as it was and the copy goes on.
TEST_F(SettingsRecordTest, RuleVectorWithoutMemoryStaysAsItWas) {
  auto source = std::make_unique<CVeskSettings>();
  for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(source->rules.push_back(rule(100 + i, i, i, i)), 0u);
  ASSERT_EQ(source->defaultRules.push_back(rule(200, 2, 2, 2)), 0u);
  // This value and the default rule above are copied in spite of the failure, which leaves rules
  // as the one field that may differ.
  source->ClearExistingTempAppMin = 1;
  auto target = std::make_unique<CVeskSettings>();
  ASSERT_EQ(target->rules.push_back(rule(900, 9, 9, 9)), 0u);
  auto before = ruleFields(target->rules);

  // The rule vector's reservation is the first block this copy asks for.
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(target->assign(source.get(), false, false), 0x80000041u);
  tesselsim::failHeapAllocation(0);
  EXPECT_EQ(ruleFields(target->rules), before);
  EXPECT_EQ(differences(*target, *source), (Fields{"rules"}));
}

// Every block the copy asks for failing in turn: a non-zero code each time, every field
// that needs no memory copied all the same, nothing left on the heap.
TEST_F(SettingsRecordTest, EveryHeapFailureIsReported) {
  auto source = std::make_unique<CVeskSettings>();
  fillSettings(*source, 1);
  // Counted while the source is alive. Each target lives in an inner scope, so a higher count
  // after that scope means that the failed copy leaked a block.
  const uint32_t liveWithSource = tesselsim::heapLiveBlocks();
  uint32_t n = 1;
  // Fails request n for a growing n until the copy asks for fewer than n blocks, which means the
  // failure was never reached. If a full copy needed 25 blocks, the pass with n = 26 would see
  // asked = 25, expect code 0 and no differences, and end the loop.
  for (;; ++n) {
    SCOPED_TRACE(testing::Message() << "failing allocation " << n);
    uint64_t asked;
    tessel::result_t code;
    Fields diff;
    {
      auto target = std::make_unique<CVeskSettings>();
      uint64_t start = tesselsim::heapAllocations();
      tesselsim::failHeapAllocation(n);
      code = target->assign(source.get(), false, false);
      tesselsim::failHeapAllocation(0);
      asked = tesselsim::heapAllocations() - start;
      diff = without(differences(*target, *source), {"padding"});
    }
    EXPECT_EQ(tesselsim::heapLiveBlocks(), liveWithSource);
    if (asked < n) {
      EXPECT_EQ(code, 0u);
      EXPECT_EQ(diff, (Fields{}));
      break;
    }
    EXPECT_NE(code, 0u);
    EXPECT_FALSE(diff.empty());
    for (const std::string& field : diff)
      EXPECT_NE(std::find(kMemoryFields.begin(), kMemoryFields.end(), field), kMemoryFields.end()) << field;
  }
  // At least 20 different requests have been made to fail by now. Without this the test would also
  // pass for a copy that asked for nothing.
  EXPECT_GT(n, 20u) << "the marked record needs many blocks";
}

// A task settings record (or its base level) as the source: only those fields, and only
// without the flag; any other record: a type code and nothing copied.
TEST_F(SettingsRecordTest, OtherSourcesCopyAtMostTheTaskFields) {
  cTaskSettings task;
  for (uint32_t i = 0; i < 8; ++i) task.m_taskWords[i] = 0x500 + i;
  task.m_taskWord = 0x55;
  cAppRule held = rule(5, 5, 5, 5);
  ASSERT_EQ(task.m_taskRecord.assign(&held), 0u);
  auto taskBase = std::make_unique<cTaskSettingsBase>();
  for (uint32_t i = 0; i < 8; ++i) taskBase->m_taskWords[i] = 0x600 + i;
  cAppRule ruleRecord;
  cVeskSettingsBlock0F block;

  // changed names the fields that must differ from the target's old state. With strict even a real
  // task settings record is refused, as it is less than a whole settings record; cTaskSettings
  // itself, in contrast, accepts its base level with strict set.
  struct Case {
    const char* name;
    const tessel::IRecord* source;
    bool strict;
    bool testOnly;
    uint32_t code;
    Fields changed;
  } cases[] = {
      {"task settings", &task, false, false, 0, kTaskFields},
      {"task settings, flag", &task, true, false, 0x800000C0, {}},
      {"task settings, check only", &task, false, true, 0, {}},
      {"task settings base", taskBase.get(), false, false, 0, {"taskWords"}},
      {"task settings base, flag", taskBase.get(), true, false, 0x800000C0, {}},
      {"rule", &ruleRecord, false, false, 0x8000005D, {}},
      {"rule, flag", &ruleRecord, true, false, 0x800000C0, {}},
      {"rule, check only", &ruleRecord, false, true, 0x8000005D, {}},
      {"firewall block", &block, false, false, 0x8000005D, {}},
      {"firewall block, flag, check only", &block, true, true, 0x800000C0, {}},
      {"nothing", nullptr, false, false, 0x80000046, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = std::make_unique<CVeskSettings>();
    fillSettings(*target, 2);
    // assign works in place, so the old state has to be kept in a second record for the
    // comparison.
    CVeskSettings before(*target);
    size_t calls = tesselsim::recordCalls().size();
    EXPECT_EQ(target->assign(c.source, c.strict, c.testOnly), c.code);
    Fields changed = differences(*target, before);
    // the copy constructor leaves the padding at zero
    changed.erase(std::remove(changed.begin(), changed.end(), "padding"), changed.end());
    EXPECT_EQ(changed, c.changed);
    if (c.changed.empty()) {
      EXPECT_EQ(tesselsim::recordCalls().size(), calls) << "the held record was not touched";
    }
    // True for the first row only, the one that copies the whole task level.
    if (c.source == &task && c.code == 0 && !c.testOnly) {
      EXPECT_EQ(target->m_taskWord, 0x55u);
      EXPECT_NE(target->m_taskRecord.get(), task.m_taskRecord.get());
    }
  }
}

// Check only: the answer of a copy, and not one byte of the record changed.
TEST_F(SettingsRecordTest, CheckOnlyChangesNothing) {
  auto source = std::make_unique<CVeskSettings>();
  fillSettings(*source, 1);
  auto target = std::make_unique<CVeskSettings>();
  fillSettings(*target, 2);
  // All 400 bytes, so alignment words and pointers count too. The two counters below also rule out
  // a temporary copy that was made and thrown away.
  auto before = bytesOf(target.get(), 400);
  uint64_t allocations = tesselsim::heapAllocations();
  size_t calls = tesselsim::recordCalls().size();
  for (bool strict : {false, true}) EXPECT_EQ(target->assign(source.get(), strict, true), 0u);
  EXPECT_EQ(bytesOf(target.get(), 400), before);
  EXPECT_EQ(tesselsim::heapAllocations(), allocations);
  EXPECT_EQ(tesselsim::recordCalls().size(), calls);
}

// The root creates, copies, resets and releases settings records through the
// registered type; the shared record operations work on it.
TEST_F(SettingsRecordTest, RecordOperationsThroughTheRoot) {
  auto source = std::make_unique<CVeskSettings>();
  fillSettings(*source, 1);
  {
    tessel::cRecordPtr held;
    // An empty record pointer has the root create a record of the source's type, which is what
    // makes the cast to CVeskSettings below valid.
    ASSERT_EQ(held.assign(source.get()), 0u);
    ASSERT_TRUE(held);
    auto& copy = *static_cast<CVeskSettings*>(static_cast<tessel::cRecord*>(held.get()));
    EXPECT_EQ(differences(copy, *source), (Fields{"padding"}));

    // Any value but the constructor's 1 will do; otherwise a reset that rewrote the header would
    // go unnoticed.
    copy.setHeader(7);
    ASSERT_EQ(copy.reset(), 0u);
    CVeskSettings fresh;
    EXPECT_EQ(differences(copy, fresh), (Fields{"header"})) << "reset keeps the header word";
    EXPECT_EQ(copy.header(), 7u);

    EXPECT_EQ(source->assignTo(&copy, true), 0u);
    EXPECT_EQ(without(differences(copy, *source), {"header"}), (Fields{"padding"}));
    cAppRule ruleRecord;
    EXPECT_EQ(source->assignTo(&ruleRecord, false), 0x8000005Du);
  }
}

// The destructor frees every block and ends the task settings' held record after the
// trees (the members end in reverse order).
TEST_F(SettingsRecordTest, DestructionFreesEverything) {
  auto s = std::make_unique<CVeskSettings>();
  fillSettings(*s, 1);
  // Replaces the data set by fillSettings with a record whose address can be looked up in the call
  // log after the destruction.
  s->resourceRoot.data.release();
  cPrivilege privilege(3);
  ASSERT_EQ(s->resourceRoot.data.assign(&privilege), 0u);
  // These addresses serve as identities only. After s.reset() the records are gone and the
  // pointers may be compared but not followed.
  const tessel::IRecord* resourceData = s->resourceRoot.data.get();
  const tessel::IRecord* taskRecord = s->m_taskRecord.get();
  size_t calls = tesselsim::recordCalls().size();
  s.reset();

  auto all = tesselsim::recordCalls();
  // 0 stands for not found. It cannot be a real hit, because the search starts at calls and the
  // set-up has already logged record calls.
  size_t resourceAt = 0, taskAt = 0;
  for (size_t i = calls; i < all.size(); ++i) {
    if (all[i].kind != tesselsim::RecordCall::kRelease) continue;
    if (all[i].record == resourceData) resourceAt = i;
    if (all[i].record == taskRecord) taskAt = i;
  }
  ASSERT_NE(resourceAt, 0u);
  ASSERT_NE(taskAt, 0u);
  EXPECT_LT(resourceAt, taskAt);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u);
}

}  // namespace
