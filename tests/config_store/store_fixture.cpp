#include "store_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "config/tree/CTreeBase.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "platform/tessel/control.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "support/settings_records.h"

namespace storetest {
namespace {

std::string hex(uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(value));
  return buffer;
}

template <class R>
const R& dataAs(const tessel::IRecord* data) {
  return *static_cast<const R*>(static_cast<const tessel::cRecord*>(data));
}

void resourceLinesOf(const cResource& record, int depth, std::vector<std::string>& out) {
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += hex(record.id) + " parent=" + hex(record.parentId) + " flags=" + hex(record.flags) + " name=\"" +
          vesktest::utf8(record.name) + "\"";
  const tessel::IRecord* data = record.data.get();
  if (data) {
    line += " data=" + hex(data->getIID());
    if (data->getIID() == solvik::vesk::cPrivilege::kIID)
      line += " type=" + std::to_string(dataAs<solvik::vesk::cPrivilege>(data).m_nType);
    else if (data->getIID() == solvik::vesk::cResourceData::kIID)
      line += " path=\"" + vesktest::utf8(dataAs<solvik::vesk::cResourceData>(data).Path) + "\"";
  }
  out.push_back(line);
  for (const cResource& child : record.children) resourceLinesOf(child, depth + 1, out);
}

}  // namespace

ResourceIds buildResources(cResource& root, const ResourceOptions& options) {
  ResourceIds ids;
  vesktest::ResourceRecordBuilder builder(u"Resources");
  const uint32_t top = solvik::vesk::kRootResourceId;
  if (options.processContainers) {
    ids.skeleton = vesktest::buildSkeleton(builder, {1, 2, 3, 7});
  } else {
    ids.skeleton.privileges = builder.addGroup(top, u"QXPrivileges");
    ids.skeleton.privilegeByType[1] = builder.addPrivilege(ids.skeleton.privileges, u"Privilege 1", 1);
    ids.skeleton.systemData = builder.addGroup(top, u"QXSystemData");
  }
  if (options.selfStart)
    ids.selfStart = builder.addPrivilege(ids.skeleton.privileges, u"QXSelfStart", CSolvikConfig::kSelfStartPrivilegeType);
  ids.files = builder.addGroup(top, u"Files");
  ids.saves = builder.addFile(ids.files, u"saves", u"C:\\Games\\saves", 1);
  ids.documents = builder.addGroup(ids.files, u"Documents");
  ids.letter = builder.addFile(ids.documents, u"letter.txt", u"C:\\Docs\\letter.txt");
  EXPECT_EQ(root.assign(&builder.root(), false, false), 0u);
  return ids;
}

ResourceIds fillSettings(CVeskSettings& settings, const ResourceOptions& options) {
  vesktest::buildAppSkeleton(settings.appRoot);
  return buildResources(settings.resourceRoot, options);
}

cAppRule ruleRecord(uint32_t id, uint32_t appId, uint32_t resId, uint32_t access, uint32_t flags, uint32_t type,
                    uint32_t resId2) {
  cAppRule rule;
  rule.id = id;
  rule.flags = flags;
  rule.type = type;
  rule.appId = appId;
  rule.resId = resId;
  rule.resId2 = resId2;
  rule.access = access;
  return rule;
}

void addRule(CVeskSettings& settings, const cAppRule& rule) { ASSERT_EQ(settings.rules.push_back(rule), 0u); }
void addDefaultRule(CVeskSettings& settings, const cAppRule& rule) {
  ASSERT_EQ(settings.defaultRules.push_back(rule), 0u);
}

std::string ruleLine(const solvik::vesk::AppRuleFields& r) {
  return "id=" + hex(r.id) + " flags=" + hex(r.flags) + " type=" + hex(r.type) + " app=" + hex(r.appId) +
         " res=" + hex(r.resId) + " res2=" + hex(r.resId2) + " access=" + hex(r.access);
}

std::vector<std::string> ruleLines(const solvik::vesk::cAppRuleVector& rules) {
  std::vector<std::string> out;
  for (const cAppRule& rule : rules) out.push_back(ruleLine(rule.fields()));
  return out;
}

std::vector<std::string> resourceLines(const cResource& root) {
  std::vector<std::string> out;
  resourceLinesOf(root, 0, out);
  return out;
}

std::vector<std::string> appLinesWithoutItems(const cApplication& root) {
  std::vector<std::string> out = vesktest::recordTreeLines(root);
  for (std::string& line : out) line = line.substr(0, line.find(" items="));
  return out;
}

Written writtenOf(const CVeskSettings& settings) {
  Written w;
  w.apps = vesktest::recordTreeLines(settings.appRoot);
  w.resources = resourceLines(settings.resourceRoot);
  w.rules = ruleLines(settings.rules);
  w.defaultRules = ruleLines(settings.defaultRules);
  return w;
}

Written readBack(const CSolvikConfig& store, tessel::result_t* code) {
  CVeskSettings out;
  tessel::result_t r = store.getConfig(out);
  if (code) *code = r;
  return writtenOf(out);
}

std::vector<std::string> currentRules(const CSolvikConfig& store) {
  std::vector<std::string> out;
  store.getRules()->forEachRule([&out](const CAppRulePtr& rule) { out.push_back(ruleLine(rule->fields())); });
  return out;
}

CAppRulePtr anyRule(const CSolvikConfig& store, uint32_t appId, uint32_t resId) {
  CAppRulePtr found;
  store.getRules()->forEachRule([&](const CAppRulePtr& rule) {
    if (!found && rule->appId == appId && rule->resId == resId) found = rule;
  });
  return found;
}

bool FakeExclusionChecker::IsExcluded(uint32_t pid, uint32_t parentPid, const char16_t* path) {
  calls.push_back(Call{pid, parentPid, path ? std::u16string(path) : std::u16string(u"<null>")});
#if VESK_CHECKED_BUILD
  if (solvik::spinLocksHeldByCurrentThread() != 0) ++callsUnderLock;
#endif
  if (watchedTree && watchedTree->lock().value() != 0) ++callsUnderLock;
  if (!path) return false;
  for (const std::u16string& text : excluded)
    if (text == path) return true;
  return false;
}

void StoreTest::SetUp() {
  VeskTest::SetUp();
  vesktest::registerSettingsRecordTypes();
#if VESK_CHECKED_BUILD
  m_nestingReports = solvik::lockNestingReports();
#endif
  m_store = std::make_unique<CSolvikConfig>();
}

void StoreTest::TearDown() {
  m_store.reset();
#if VESK_CHECKED_BUILD
  EXPECT_EQ(solvik::lockNestingReports(), m_nestingReports) << "a spin lock was taken twice on one thread";
#endif
  EXPECT_EQ(solvik::vesk::CTreeBase<CApplication>::liveNodes(), 0) << "application tree nodes left";
  EXPECT_EQ(solvik::vesk::CTreeBase<CResource>::liveNodes(), 0) << "resource tree nodes left";
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u) << "root heap blocks left";
  VeskTest::TearDown();
}

void StoreTest::load(const std::vector<cAppRule>& rules, const std::vector<cAppRule>& defaults,
                     const ResourceOptions& options) {
  CVeskSettings settings;
  m_ids = fillSettings(settings, options);
  for (const cAppRule& rule : rules) addRule(settings, rule);
  for (const cAppRule& rule : defaults) addDefaultRule(settings, rule);
  m_store->setConfig(settings);
}

}  // namespace storetest
