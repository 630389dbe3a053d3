// The run-time edits of the settings store: self-start rules, the consistency clean-up,
// group moves with their rule resets, application removal and the trusted-application
// resources. Each works on the objects current when it runs and changes them in place.
#include <deque>
#include <string>
#include <utility>

#include "config/store/CSolvikConfig.h"
#include "config/records/text_views.h"
#include "config/apps/trust_groups.h"
#include "solvik/common/oru/lock_traits.h"
#include "solvik/common/oru/result_codes.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/CVeskUtils.h"

namespace solvik::vesk {
namespace {

bool isApplicationId(uint32_t id) { return static_cast<int32_t>(id) >= 0; }

// The trust level a group number stands for: 0 to 3, anything larger is the most
// restricted level.
int32_t trustLevelOfNumber(uint32_t group) {
  return group < static_cast<uint32_t>(kTrustGroupCount) ? static_cast<int32_t>(group) : kTrustGroupCount - 1;
}

}  // namespace

CResourcePtr CSolvikConfig::findSelfStartResource() const {
  return getResourceTree()->getPrivilege(kSelfStartPrivilegeType);
}

// ---- self-start rules ----

void CSolvikConfig::createSelfStartRule(uint32_t appId, bool deny) {
  CResourcePtr selfStart = findSelfStartResource();
  if (!selfStart) return;
  tessel::Trace(tessel::GetRoot(), 500, "vesk\tCreate %s self start rule for appId %d", deny ? "denied" : "allowed",
                appId);
  getRules()->setRule(kRuleTypeAccess, appId, selfStart->id(), deny ? 3 : 0, true, false);
}

void CSolvikConfig::deleteSelfStartRule(uint32_t appId) {
  CResourcePtr selfStart = findSelfStartResource();
  if (!selfStart) return;
  RulesPtr rules = getRules();
  CAppRulePtr rule = rules->findRule(appId, selfStart->id());
  if (!rule || rule->isCustom()) return;
  tessel::Trace(tessel::GetRoot(), 500, "vesk\tDelete self start rule for appId %d", appId);
  rules->eraseRuleById(rule->id);
}

void CSolvikConfig::deleteSelfStartRules() {
  CResourcePtr selfStart = findSelfStartResource();
  if (!selfStart) return;
  RulesPtr rules = getRules();
  CAppRules::RuleDeque selfStartRules;
  rules->getResourceRules(selfStart->id(), selfStartRules);
  ApplicationTreePtr applications = getApplicationTree();
  for (const CAppRulePtr& rule : selfStartRules) {
    if (rule->isCustom()) continue;
    CApplicationPtr item = applications->getItem(rule->appId);
    if (item && isApplicationId(item->getId())) rules->eraseRuleById(rule->id);
  }
}

// ---- consistency ----

bool CSolvikConfig::isRuleConsistent(const CAppRule& rule, const CApplicationTree& applications,
                                     const CResourceTree& resources) {
  if (rule.appId != 0 && !applications.getItem(rule.appId)) {
    // Rules of template applications stay whatever their resources.
    CApplicationPtr templateApp;
    return applications.findTemplateApplication(templateApp, rule.appId);
  }
  if (rule.resId == 0 || !resources.getItem(rule.resId)) return false;
  return rule.resId2 == 0 || resources.getItem(rule.resId2);
}

bool CSolvikConfig::isRuleConsistent(const CAppRulePtr& rule) const {
  if (!rule) return false;
  ApplicationTreePtr applications = getApplicationTree();
  ResourceTreePtr resources = getResourceTree();
  return isRuleConsistent(*rule, *applications, *resources);
}

bool CSolvikConfig::makeConsistent() {
  // The snapshots are taken before the list is locked: the predicate runs under the
  // list's exclusive lock and must not wait for the store's lock, which an application
  // removal may hold while it waits for the list.
  ApplicationTreePtr applications = getApplicationTree();
  ResourceTreePtr resources = getResourceTree();
  RulesPtr rules = getRules();
  applications->removeInvalidLaunchChains();
  const CApplicationTree& apps = *applications;
  const CResourceTree& res = *resources;
  return rules->makeConsistent(
      [&apps, &res](const CAppRulePtr& rule) { return rule && isRuleConsistent(*rule, apps, res); });
}

// ---- group moves ----

tessel::result_t CSolvikConfig::resetApplicationRules(uint32_t appId) {
  std::vector<uint32_t> resourceIds;
  getResourceChildIds(getResourceTree(), kRootResourceId, true, resourceIds);
  DefaultRulesPtr defaults = getDefaultRules();
  bool found = getRules()->resetRulesForResources(appId, resourceIds, *defaults);
  return found ? 0 : oru::eNotFound;
}

tessel::result_t CSolvikConfig::moveApplicationToGroup(uint32_t appId, uint32_t group, CApplicationPtr application) {
  ApplicationTreePtr applications = getApplicationTree();
  if (!application) {
    application = applications->getItem(appId);
    if (!application) return oru::eNotFound;
  }
  const int32_t level = trustLevelOfNumber(group);
  if (applications->hasAncestorNamed(application->getId(), getTrustGroupName(level))) return 0;
  // One atomic bit operation: the flags are a 64-bit word that other threads change too.
  if (application->getGroupInfo().level != level)
    application->addFlags(kAppFlagNotInDefaultGroup);
  else
    application->clearFlags(kAppFlagNotInDefaultGroup);
  // The default group stays as it is: it is where a revert takes the application back
  // to, and bit 0 says that the application stands elsewhere.
  bool erased = false;
  applications->changeApplicationParent(application, AppGroupInfo(level, oru::string_t()), false, erased);
  return 0;
}

tessel::result_t CSolvikConfig::moveApplicationToDefaultGroup(CApplicationPtr application,
                                                              const NameCallback& callback) {
  if (!application) return 0;
  application->clearFlags(kAppFlagNotInDefaultGroup);
  resetApplicationRules(application->getId());
  AppGroupInfo defaultGroup = application->getGroupInfo();
  // A template application is outside the tree's id index: the move would not find its
  // node and would put a second one into the tree.
  if (defaultGroup.level != kNoTrustGroup && !application->isTemplateApp()) {
    bool erased = false;
    getApplicationTree()->changeApplicationParent(application, defaultGroup, true, erased);
  }
  if (callback && isApplicationId(application->getId())) {
    oru::wstring_t name = toWide(application->getNameUtf8());
    callback(name.c_str());
  }
  return 0;
}

tessel::result_t CSolvikConfig::moveApplicationToDefaultGroupRecursive(uint32_t groupId,
                                                                       const NameCallback& callback) {
  std::deque<CApplicationPtr> descendants;
  getApplicationTree()->getChildren(groupId, descendants);
  for (const CApplicationPtr& item : descendants) moveApplicationToDefaultGroup(item, callback);
  return 0;
}

// ---- removal ----

void CSolvikConfig::deleteApplication(uint32_t appId, bool& removed, bool eraseRules) {
  // The fields are read directly under the store's lock: a getter would take it again.
  oru::RwLock::ExclusiveHolder hold(m_lock);
  {
    CApplicationTree::ExclusiveHolder tree(*m_applicationTree);
    m_applicationTree->eraseApplication(appId, removed);
  }
  if (eraseRules) m_rules->eraseGeneratedRules(appId);
}

// ---- trusted-application resources ----

bool CSolvikConfig::isNotExcluded(IExclusionChecker& checker, const CApplication& application) {
  oru::wstring_t name = toWide(application.getNameUtf8());
  return !checker.IsExcluded(0, 0, name.c_str());
}

bool CSolvikConfig::updateTrustedAppResources(IExclusionChecker& checker) {
  ApplicationTreePtr applications = getApplicationTree();
  std::vector<oru::string_t> names;
  {
    // Only the names are taken under the tree's lock; the checker is another
    // component and is asked once the lock is free.
    CApplicationTree::SharedHolder hold(*applications);
    const std::string_view trusted = getTrustGroupNameUtf8(0);
    const CApplicationTree::Node* group = nullptr;
    for (auto it = applications->begin(); applications->is_valid(it); ++it) {
      if (it->isNamedUtf8(trusted)) {
        group = it.node();
        break;
      }
    }
    if (group) {
      const CApplicationTree::Node* stop = CApplicationTree::followingSubtree(group);
      for (CApplicationTree::pre_order_iterator it(group->first_child); it.node() && it.node() != stop; ++it) {
        if (!isApplicationId(it->getId())) continue;
        oru::string_t name = it->getNameUtf8();
        if (!name.empty()) names.push_back(std::move(name));
      }
    }
  }
  std::vector<std::u16string> paths;
  paths.reserve(names.size());
  for (const oru::string_t& name : names) {
    std::u16string path = CVeskUtils::utf8ToWString(name);
    if (!checker.IsExcluded(0, 0, path.c_str())) paths.push_back(std::move(path));
  }
  bool changed = false;
  std::vector<CResourcePtr> added;
  if (!getResourceTree()->syncTrustedAppResources(paths, changed, added)) return false;
  return changed;
}

bool CSolvikConfig::addTrustedAppResource(const char16_t* path, IExclusionChecker& checker) {
  const char16_t* text = path ? path : u"";
  if (checker.IsExcluded(0, 0, text)) return false;
  std::vector<std::u16string> paths{std::u16string(text)};
  // Set on entry: one path is not the whole list, so nothing may be pruned.
  bool changed = true;
  std::vector<CResourcePtr> added;
  if (!getResourceTree()->syncTrustedAppResources(paths, changed, added)) return false;
  return added.size() == 1;
}

}  // namespace solvik::vesk
