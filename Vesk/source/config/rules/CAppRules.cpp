#include "config/rules/CAppRules.h"

#include <atomic>
#include <stdexcept>
#include <utility>

#include <boost/container_hash/hash.hpp>
#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

// Readers holding a counted pointer may read access and flags outside the list's
// lock, so the edits store them atomically.
void storeWord(uint32_t& word, uint32_t value) {
  std::atomic_ref<uint32_t>(word).store(value, std::memory_order_relaxed);
}

void traceRule(const char* format, const cAppRule& rule) {
  tessel::Trace(tessel::GetRoot(), 500, format, rule.id, rule.type, rule.resId, rule.resId2, rule.appId, rule.access);
}

struct PairOf {
  using result_type = std::pair<uint32_t, uint32_t>;
  result_type operator()(const CAppRulePtr& rule) const { return {rule->appId, rule->resId}; }
};
struct PairHash {
  std::size_t operator()(const std::pair<uint32_t, uint32_t>& key) const {
    std::size_t seed = 0;
    boost::hash_combine(seed, key.first);
    boost::hash_combine(seed, key.second);
    return seed;
  }
};
using RuleContainer = boost::multi_index_container<
    CAppRulePtr,
    boost::multi_index::indexed_by<boost::multi_index::sequenced<>, boost::multi_index::hashed_unique<PairOf, PairHash>>>;

}  // namespace

struct CAppRules::RuleIndex : RuleContainer {};

CAppRules::CAppRules() : m_rules(new RuleIndex) {}

CAppRules::~CAppRules() { delete m_rules; }

CAppRules::CAppRules(const cAppRuleVector& rules) : CAppRules() {
  for (uint32_t i = 0; i < rules.size(); ++i) {
    CAppRulePtr rule(new CAppRule(rules[i].fields(), i));
    if (rule->appId == 0 && rule->type == kRuleTypePacket) {
      m_packetRules.push_back(rule);
      traceRule(
          "vesk\tCAppRules::CAppRules(), packet firewall rule: id=%08X, type=%08X, resId=%08X, resId2=%08X, "
          "appId=%08X, access=%08X",
          *rule);
    } else {
      insertRule(rule);
      traceRule(
          "vesk\tCAppRules::CAppRules(), application rule: id=%08X, type=%08X, resId=%08X, resId2=%08X, "
          "appId=%08X, access=%08X",
          *rule);
    }
  }
}

uint32_t CAppRules::getNextRuleId(bool selfStartRange) const {
  uint32_t next = selfStartRange ? kSelfStartRuleIdBase : kGeneratedRuleIdBase;
  for (const CAppRulePtr& rule : *m_rules) {
    uint32_t id = rule->id;
    if (id >= next && (!selfStartRange || id < kGeneratedRuleIdBase)) next = id + 1;
  }
  return next;
}

CAppRulePtr CAppRules::findRuleNoLock(uint32_t appId, uint32_t resId) const {
#if VESK_CHECKED_BUILD
  if (!m_lock.heldByCurrentThread()) throw std::logic_error("CAppRules::findRuleNoLock without the list's lock");
#endif
  const auto& byPair = m_rules->get<1>();
  auto it = byPair.find(std::make_pair(appId, resId));
  if (it == byPair.end() || !(*it)->isActive()) return nullptr;
  return *it;
}

CAppRulePtr CAppRules::setRuleNoLock(uint32_t type, uint32_t appId, uint32_t resId, uint32_t access,
                                     bool selfStartRange, bool custom) {
  auto& byPair = m_rules->get<1>();
  auto it = byPair.find(std::make_pair(appId, resId));
  if (it != byPair.end()) {
    CAppRule& rule = **it;
    if (rule.isActive() && rule.access != access) {
      storeWord(rule.access, access);
      storeWord(rule.flags, custom ? rule.flags | kRuleFlagCustom : rule.flags & ~kRuleFlagCustom);
    }
    return *it;
  }
  AppRuleFields fields;
  fields.id = getNextRuleId(selfStartRange);
  fields.flags = kRuleFlagActive | (custom ? kRuleFlagCustom : 0);
  fields.type = type;
  fields.appId = appId;
  fields.resId = resId;
  fields.resId2 = 0;
  fields.access = access;
  CAppRulePtr rule(new CAppRule(fields));
  m_rules->push_back(rule);
  return rule;
}

CAppRulePtr CAppRules::setRule(uint32_t type, uint32_t appId, uint32_t resId, uint32_t access, bool selfStartRange,
                               bool custom) {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  return setRuleNoLock(type, appId, resId, access, selfStartRange, custom);
}

CAppRulePtr CAppRules::setLaunchChainRule(uint32_t appId, uint32_t resId, bool deny) {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  if (deny) return setRuleNoLock(kRuleTypeLaunchChainDeny, appId, resId, 7, false, true);
  return setRuleNoLock(kRuleTypeLaunchChainAllow, appId, resId, 0, false, true);
}

bool CAppRules::insertRule(const CAppRulePtr& rule) {
  if (!rule) return false;
  SpinRwLock::ExclusiveHolder hold(m_lock);
  return m_rules->push_back(rule).second;
}

CAppRulePtr CAppRules::findRule(uint32_t appId, uint32_t resId) const {
  SpinRwLock::SharedHolder hold(m_lock);
  return findRuleNoLock(appId, resId);
}

bool CAppRules::getGeneratedRuleAccess(uint32_t appId, uint32_t resId, uint32_t& access) const {
  SpinRwLock::SharedHolder hold(m_lock);
  CAppRulePtr rule = findRuleNoLock(appId, resId);
  if (!rule || !rule->isGenerated()) return false;
  access = rule->access;
  return true;
}

bool CAppRules::hasCustomRule(uint32_t appId) const {
  SpinRwLock::SharedHolder hold(m_lock);
  for (const CAppRulePtr& rule : *m_rules)
    if (rule->appId == appId && rule->isCustom()) return true;
  return false;
}

void CAppRules::getResourceRules(uint32_t resId, RuleDeque& out) const {
  out.clear();
  SpinRwLock::SharedHolder hold(m_lock);
  for (const CAppRulePtr& rule : *m_rules)
    if (rule->resId == resId) out.push_back(rule);
}

bool CAppRules::eraseRuleById(uint32_t id) {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  for (auto it = m_rules->begin(); it != m_rules->end(); ++it) {
    if ((*it)->id == id) {
      m_rules->erase(it);
      return true;
    }
  }
  return false;
}

bool CAppRules::eraseRule(const CAppRulePtr& rule) {
  if (!rule) return false;
  SpinRwLock::ExclusiveHolder hold(m_lock);
  return m_rules->get<1>().erase(std::make_pair(rule->appId, rule->resId)) != 0;
}

bool CAppRules::eraseGeneratedRules(uint32_t appId) {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  bool erased = false;
  for (auto it = m_rules->begin(); it != m_rules->end();) {
    if ((*it)->appId == appId && ((*it)->id & kGeneratedRuleIdBit)) {
      it = m_rules->erase(it);
      erased = true;
    } else {
      ++it;
    }
  }
  return erased;
}

bool CAppRules::resetRulesForResources(uint32_t appId, std::span<const uint32_t> resIds,
                                       const std::vector<CAppRule>& defaultRules) {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  bool found = false;
  for (uint32_t resId : resIds) {
    CAppRulePtr rule = findRuleNoLock(appId, resId);
    if (!rule) continue;
    found = true;
    if (rule->id & kGeneratedRuleIdBit) {
      m_rules->get<1>().erase(std::make_pair(appId, resId));
    } else if (rule->isCustom()) {
      const CAppRule* preset = nullptr;
      for (const CAppRule& candidate : defaultRules) {
        if (candidate.id == rule->id) {
          preset = &candidate;
          break;
        }
      }
      if (preset) {
        storeWord(rule->access, preset->access);
        storeWord(rule->flags, rule->flags & ~kRuleFlagCustom);
      } else {
        m_rules->get<1>().erase(std::make_pair(appId, resId));
      }
    }
  }
  return found;
}

bool CAppRules::makeConsistent(const Predicate& isConsistent) {
  tessel::IRoot* root = tessel::GetRoot();
  tessel::Trace(root, 500, "vesk\tmake rule list consistent...");
  bool changed = false;
  {
    SpinRwLock::ExclusiveHolder hold(m_lock);
    for (auto it = m_rules->begin(); it != m_rules->end();) {
      if (isConsistent(*it)) {
        ++it;
        continue;
      }
      const CAppRule& rule = **it;
      tessel::Trace(root, 500, "vesk\tdelete inconsistent rule (appId=%d, resId=%d, access=%08X)", rule.appId,
                    rule.resId, rule.access);
      it = m_rules->erase(it);
      changed = true;
    }
  }
  tessel::Trace(root, 500, "vesk\trule list is consistent now, changed=%d", changed ? 1 : 0);
  return changed;
}

tessel::result_t CAppRules::convert(cAppRuleVector& out) const {
  SpinRwLock::SharedHolder hold(m_lock);
  tessel::result_t result = 0;
  auto place = [&out, &result](const CAppRule& rule) {
    if (out.size() == out.capacity()) {
      uint64_t grown = uint64_t(out.size()) * 2 + 2;
      if (grown > cAppRuleVector::kMaxCount) grown = cAppRuleVector::kMaxCount;
      if (tessel::result_t r = out.reserve(static_cast<uint32_t>(grown))) {
        if (!result) result = r;
        return;
      }
    }
    cAppRule record;
    record.fields() = rule.fields();
    if (tessel::result_t r = out.push_back(record))
      if (!result) result = r;
  };
  out.clear();
  // Only a record that cannot be placed counts as a failure: growth is tried again
  // for each record.
  out.reserve(static_cast<uint32_t>(m_rules->size()));
  for (const CAppRulePtr& rule : *m_rules) {
    traceRule(
        "vesk\tCAppRules::convert(), application rule: id=%08X, type=%08X, resId=%08X, resId2=%08X, appId=%08X, "
        "access=%08X",
        *rule);
    place(*rule);
  }
  for (const CAppRulePtr& rule : m_packetRules) {
    traceRule(
        "vesk\tCAppRules::convert(), packet firewall rule: id=%08X, type=%08X, resId=%08X, resId2=%08X, "
        "appId=%08X, access=%08X",
        *rule);
    place(*rule);
  }
  return result;
}

uint32_t CAppRules::getCustomRuleLevel(const std::deque<uint32_t>& ids) const {
  if (ids.empty()) return 0;
  SpinRwLock::SharedHolder hold(m_lock);
  uint32_t level = 0;
  for (const CAppRulePtr& rule : *m_rules) {
    if (!rule->isCustom() && !rule->isGenerated()) continue;
    if (rule->appId == ids[0]) return 1;
    for (size_t i = 1; i < ids.size(); ++i) {
      if (rule->appId == ids[i]) {
        level = 2;
        break;
      }
    }
  }
  return level;
}

void CAppRules::copyRulesFromTemplate(uint32_t fromAppId, uint32_t toAppId) {
  tessel::IRoot* root = tessel::GetRoot();
  tessel::Trace(root, 400, "vesk\tcopy app rules from template: fromAppId=%d, toAppId=%d", fromAppId, toAppId);
  std::vector<CAppRulePtr> copies;
  {
    SpinRwLock::ExclusiveHolder hold(m_lock);
    uint32_t nextId = getNextRuleId(false);
    for (const CAppRulePtr& rule : *m_rules) {
      if (rule->appId != fromAppId) continue;
      CAppRulePtr copy(new CAppRule());
      copy->assign(rule.get(), false, false);
      copy->id = nextId++;
      copy->appId = toAppId;
      copies.push_back(copy);
    }
    // Inserted after the walk: the copies would otherwise join the walk.
    for (const CAppRulePtr& copy : copies) m_rules->push_back(copy);
  }
  // Logged once the lock is free again; the lines come in the same order.
  tessel::Trace(root, 400, "vesk\tcopy app rules: total=%d", static_cast<uint32_t>(copies.size()));
  for (const CAppRulePtr& copy : copies)
    tessel::Trace(root, 400, "vesk\tcopy app rule (appId=%d, resId=%d, access=%08X)", copy->appId, copy->resId,
                  copy->access);
  tessel::Trace(root, 400, "vesk\tcopy app rules from template is done.");
}

void CAppRules::visitRules(void (*visit)(void* context, const CAppRulePtr& rule), void* context) const {
  SpinRwLock::SharedHolder hold(m_lock);
  for (const CAppRulePtr& rule : *m_rules) visit(context, rule);
}

CAppRules::RuleDeque CAppRules::copyPacketRules() const {
  SpinRwLock::SharedHolder hold(m_lock);
  return m_packetRules;
}

uint32_t CAppRules::size() const {
  SpinRwLock::SharedHolder hold(m_lock);
  return static_cast<uint32_t>(m_rules->size());
}

}  // namespace solvik::vesk
