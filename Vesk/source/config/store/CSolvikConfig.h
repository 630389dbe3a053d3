// The component's settings store: the current application tree, resource tree, rule
// list and default rules, each behind a shared pointer. Every reader takes a shared copy
// of the object it needs and works on it without the store's lock; a new set of settings
// records replaces all four at once, and readers holding old copies keep the complete old
// objects.
//
// Locking. The store's reader/writer lock guards only the four pointers. It is not
// re-entrant and lets a waiting writer go first, so code that holds it (getConfig shared,
// deleteApplication exclusive, the swap in setConfig) reads the fields directly and never
// calls a getter. The trees and the list lock their contents with their own spin locks,
// which are taken inside the store's lock and never the other way round: no path waits
// for the store's lock while it holds a spin lock (the rule-list clean-up takes its tree
// snapshots before it locks the list). Code inside a spin-lock hold calls only no-lock
// variants of the same object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "config/rules/CAppRule.h"
#include "config/rules/CAppRules.h"
#include "config/apps/CApplication.h"
#include "config/apps/CApplicationTree.h"
#include "config/resources/CResource.h"
#include "config/resources/CResourceTree.h"
#include "config/settings/CVeskSettings.h"
#include "config/store/IExclusionChecker.h"
#include "solvik/common/oru/rw_lock.h"

namespace solvik::vesk {

class CSolvikConfig {
 public:
  using ApplicationTreePtr = std::shared_ptr<CApplicationTree>;
  using ResourceTreePtr = std::shared_ptr<CResourceTree>;
  using RulesPtr = std::shared_ptr<CAppRules>;
  // The preset rules of one settings load; never changed once loaded.
  using DefaultRulesPtr = std::shared_ptr<const std::vector<CAppRule>>;
  // Called with an application's name (UTF-16, never null) when it moves back to its
  // default group.
  using NameCallback = std::function<void(const char16_t* name)>;

  // The privilege type of the self-start resource below QXPrivileges.
  static constexpr uint32_t kSelfStartPrivilegeType = 15;
  // Source and line of the constructor's exception, fixed by the product.
  static constexpr const char* kSource = "Vesk/source/config/CSolvikConfig";
  static constexpr int32_t kLockFailureLine = 56;

  // Empty trees and rule list. Throws oru::CheckResultFailedException (the source and
  // line above, the lock's code) when the lock cannot be created.
  CSolvikConfig();
  ~CSolvikConfig();
  CSolvikConfig(const CSolvikConfig&) = delete;
  CSolvikConfig& operator=(const CSolvikConfig&) = delete;

  // ---- snapshots: one pointer copied under the shared lock, nothing allocated ----

  ApplicationTreePtr getApplicationTree() const;
  ResourceTreePtr getResourceTree() const;
  RulesPtr getRules() const;
  DefaultRulesPtr getDefaultRules() const;

  // ---- loading and writing back ----

  // Builds new trees, rule list and default rules from the record, then swaps all four
  // in under the exclusive lock. A build that throws changes nothing: the old settings
  // stay whole and the exception passes on.
  void setConfig(const CVeskSettings& settings);
  // Writes the trees, the rules (packet firewall rules last) and the default rules into
  // the record. Everything that can be written is; returns 0 or the first failure (the
  // heap's code, else 0x80000041).
  tessel::result_t getConfig(CVeskSettings& settings) const;

  // The current list's next free rule id of the range (self-start or generated).
  uint32_t getNewRuleId(bool selfStartRange) const;
  // `out` emptied, then the ids of the resource's children (all descendants in
  // pre-order when recursive) in `tree`.
  static void getResourceChildIds(const ResourceTreePtr& tree, uint32_t resourceId, bool recursive,
                                  std::vector<uint32_t>& out);

  // ---- effective rule lookup ----

  // The generated rule that governs the application's access to the resource: the
  // resource and its groups outside, the application and its groups inside, nearest
  // first, the first active rule with an id of 0x40000000 or more wins. `isOwnRule` stays
  // true only when that rule is the application's own on the resource itself (and on a
  // miss only when nothing was probed). Either out pointer may be null.
  bool findRuleAccess(CApplicationPtr application, CResourcePtr resource, bool* isOwnRule, uint32_t* access) const;
  // Whether the application or one of its groups has a custom rule.
  bool hasCustomRules(uint32_t appId) const;

  // ---- edits of the live settings ----

  // The application's rule on the self-start resource (type 3, access 3 for deny, else
  // 0, an id of the self-start range, not custom). Nothing without the resource.
  void createSelfStartRule(uint32_t appId, bool deny);
  // The application's self-start rule, unless the user set it.
  void deleteSelfStartRule(uint32_t appId);
  // Every self-start rule that the user did not set and that belongs to an application
  // (not a group) present in the tree.
  void deleteSelfStartRules();
  // Whether the rule's application (or template application) and resources exist in
  // the current trees.
  bool isRuleConsistent(const CAppRulePtr& rule) const;
  // Drops launch chains that name absent applications and the rules that fail the
  // consistency test; true when the rule list changed.
  bool makeConsistent();
  // The application's rules on every resource below the root go back to their preset
  // state. 0, or 0x8000004C when it had no active rule there.
  tessel::result_t resetApplicationRules(uint32_t appId);
  // Moves the application (or, when null, the one with `appId`) to trust group `group`
  // (0 to 3; anything above means 3), marking it as outside its default group unless
  // that is its default. 0, or 0x8000004C when no application is found.
  tessel::result_t moveApplicationToGroup(uint32_t appId, uint32_t group, CApplicationPtr application);
  // Back to the application's default group with its rules reset; the callback gets the
  // name of an application (not a group). Always 0.
  tessel::result_t moveApplicationToDefaultGroup(CApplicationPtr application, const NameCallback& callback);
  // The same for every descendant of the group in pre-order. Always 0.
  tessel::result_t moveApplicationToDefaultGroupRecursive(uint32_t groupId, const NameCallback& callback);
  // Removes the application with its subtree; `removed` becomes true when a node went
  // (it is never set false). With `eraseRules`, the application's generated rules go
  // too; its descendants' rules stay until makeConsistent.
  void deleteApplication(uint32_t appId, bool& removed, bool eraseRules);
  // Keeps the trusted-application resources in step with the applications below
  // QXAppTrusted that the checker does not exclude; true when they changed.
  bool updateTrustedAppResources(IExclusionChecker& checker);
  // A trusted-application resource for one path (null is the empty path) unless the
  // checker excludes it; true when exactly one resource was added.
  bool addTrustedAppResource(const char16_t* path, IExclusionChecker& checker);
  // Whether the checker leaves the application (by its name, as no particular process)
  // alone.
  static bool isNotExcluded(IExclusionChecker& checker, const CApplication& application);

 private:
  // The consistency test on given snapshots: it takes only their spin locks, so it can
  // run while the rule list is locked.
  static bool isRuleConsistent(const CAppRule& rule, const CApplicationTree& applications,
                               const CResourceTree& resources);
  CResourcePtr findSelfStartResource() const;

  mutable oru::RwLock m_lock;
  ResourceTreePtr m_resourceTree;
  ApplicationTreePtr m_applicationTree;
  RulesPtr m_rules;
  DefaultRulesPtr m_defaultRules;
};

}  // namespace solvik::vesk
