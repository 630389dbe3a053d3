// The rule list of the settings: the application rules in insertion order with a
// unique index on (appId, resId), and the packet firewall rules (type 4, appId 0) kept
// apart in settings order for the firewall.
//
// One spin lock guards the list: searches take it shared, inserts and erasures
// exclusively. It is not re-entrant, so nothing that runs inside a hold (the
// consistency predicate, a walk's visitor, code inside a SharedHolder) may call an
// operation of this list that locks. Only a rule's access and flags are ever changed
// once it is indexed, so its key never moves under the index. The index itself is
// defined in CAppRules.cpp, the one unit that touches it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <type_traits>
#include <vector>

#include "config/rules/CAppRule.h"
#include "solvik/common/helpers/spin_rw_lock.h"

namespace solvik::vesk {

class CAppRules {
 public:
  using RuleDeque = std::deque<CAppRulePtr>;
  // Called under the list's exclusive lock: it must take neither this list's lock nor
  // the settings store's; it gets the trees it reads handed to it as snapshots.
  using Predicate = std::function<bool(const CAppRulePtr&)>;

  CAppRules();
  // Every record in order: packet firewall rules to their queue, the others into the
  // index (a repeated pair keeps the first rule), each logged at level 500.
  explicit CAppRules(const cAppRuleVector& rules);
  CAppRules(const CAppRules&) = delete;
  CAppRules& operator=(const CAppRules&) = delete;
  ~CAppRules();

  // One more than the largest id of the range over the application rules (self-start:
  // [0x20000000, 0x40000000); generated: 0x40000000 and up), or the range's start.
  // Takes no lock: the caller holds it.
  uint32_t getNextRuleId(bool selfStartRange) const;

  // The active rule of the pair takes the new access (with the custom bit set or
  // cleared as `custom` says) when its access differs; otherwise a new rule is made
  // with an id of the range and inserted. Search, id choice and insert are one
  // exclusive hold, so no id is handed out twice, and the rule returned is always in
  // the list: a pair held by an inactive rule gives that rule back unchanged.
  CAppRulePtr setRule(uint32_t type, uint32_t appId, uint32_t resId, uint32_t access, bool selfStartRange,
                      bool custom);
  // A custom rule with a generated id: deny gives type 3 and access 7, allow type 2
  // and access 0; an existing pair as setRule.
  CAppRulePtr setLaunchChainRule(uint32_t appId, uint32_t resId, bool deny);
  // Appends the rule unless its pair is present; true when it was added.
  bool insertRule(const CAppRulePtr& rule);

  // The active rule of the pair, else null.
  CAppRulePtr findRule(uint32_t appId, uint32_t resId) const;
  // The same for a caller that holds the lock (a SharedHolder).
  CAppRulePtr findRuleNoLock(uint32_t appId, uint32_t resId) const;
  // True and the access when the pair has an active rule with a generated id;
  // otherwise false and `access` untouched.
  bool getGeneratedRuleAccess(uint32_t appId, uint32_t resId, uint32_t& access) const;
  // Whether any application rule of the appId has the custom bit.
  bool hasCustomRule(uint32_t appId) const;
  // Empties `out`, then every application rule of the resId in insertion order.
  void getResourceRules(uint32_t resId, RuleDeque& out) const;

  // The first rule in insertion order with the id.
  bool eraseRuleById(uint32_t id);
  // The rule that holds `rule`'s pair.
  bool eraseRule(const CAppRulePtr& rule);
  // Every rule of the appId whose id has bit 0x40000000.
  bool eraseGeneratedRules(uint32_t appId);
  // For each resource: the application's active rule is erased when generated; a
  // custom preset rule takes the access of the default rule with its id (custom bit
  // cleared) or is erased when there is none; an untouched preset rule stays. True
  // when the application had an active rule on any of the resources. One exclusive
  // hold for the whole call.
  bool resetRulesForResources(uint32_t appId, std::span<const uint32_t> resIds,
                              const std::vector<CAppRule>& defaultRules);
  // Erases the application rules that fail the predicate (logged); true when any was.
  bool makeConsistent(const Predicate& isConsistent);

  // Empties `out` and writes the application rules, then the packet firewall rules,
  // each logged at level 500. A record that cannot be placed because the vector
  // cannot grow is skipped; the first such failure code is returned.
  tessel::result_t convert(cAppRuleVector& out) const;

  // Over the custom or generated application rules: 1 when one names ids[0], else 2
  // when one names another id of the deque, else 0. An empty deque gives 0.
  uint32_t getCustomRuleLevel(const std::deque<uint32_t>& ids) const;

  // Copies every application rule of `fromAppId` (all seven fields) to `toAppId` with
  // consecutive generated ids; a pair the target already has keeps its rule.
  void copyRulesFromTemplate(uint32_t fromAppId, uint32_t toAppId);

  // ---- outside readers ----

  // The list's lock held shared for a scope, for callers that look up many rules
  // with findRuleNoLock.
  class SharedHolder {
   public:
    explicit SharedHolder(const CAppRules& rules) : m_hold(rules.m_lock) {}

   private:
    SpinRwLock::SharedHolder m_hold;
  };

  // Calls `visit(const CAppRulePtr&)` on every application rule in insertion order
  // under the shared lock.
  template <class Visit>
  void forEachRule(Visit&& visit) const {
    using Callable = std::remove_reference_t<Visit>;
    visitRules([](void* context, const CAppRulePtr& rule) { (*static_cast<Callable*>(context))(rule); },
               const_cast<void*>(static_cast<const void*>(&visit)));
  }

  // The packet firewall rules in settings order, copied under the shared lock.
  RuleDeque copyPacketRules() const;

  // Number of application rules.
  uint32_t size() const;

 private:
  // The application rules in insertion order, with the unique (appId, resId) index.
  struct RuleIndex;

  // forEachRule's walk: `visit(context, rule)` on every application rule in insertion
  // order under the shared lock.
  void visitRules(void (*visit)(void* context, const CAppRulePtr& rule), void* context) const;

  CAppRulePtr setRuleNoLock(uint32_t type, uint32_t appId, uint32_t resId, uint32_t access, bool selfStartRange,
                            bool custom);

  mutable SpinRwLock m_lock;
  // Owned (made by the constructors, deleted by the destructor); a plain pointer keeps
  // <memory> out of this header.
  RuleIndex* const m_rules;
  RuleDeque m_packetRules;
};

}  // namespace solvik::vesk
