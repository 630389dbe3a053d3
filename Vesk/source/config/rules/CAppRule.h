// The run-time rule: the rule record's fields, then an atomic reference count and the
// rule's position in the settings vector it was loaded from (0 for rules made at run
// time). Shared through counted pointers; the last release frees it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "config/records/cAppRule.h"

namespace solvik::vesk {

class CAppRule : public cAppRule {
 public:
  CAppRule() = default;
  // The record's seven fields (header word 1), count 0.
  explicit CAppRule(const AppRuleFields& fields, uint32_t index = 0) : m_index(index) { this->fields() = fields; }
  // A value copy for rule vectors (the default rules): fields and index, a count of 0.
  CAppRule(const CAppRule& other) : cAppRule(other), m_index(other.m_index) {}
  CAppRule& operator=(const CAppRule& other) {
    fields() = other.fields();
    m_index = other.m_index;
    return *this;
  }

  bool isActive() const { return (flags & kRuleFlagActive) != 0; }
  bool isCustom() const { return (flags & kRuleFlagCustom) != 0; }
  bool isGenerated() const { return id >= kGeneratedRuleIdBase; }

  uint32_t index() const { return m_index; }
  uint32_t refCount() const { return m_refCount.load(std::memory_order_relaxed); }

  friend void intrusive_ptr_add_ref(CAppRule* rule) { rule->m_refCount.fetch_add(1, std::memory_order_relaxed); }
  friend void intrusive_ptr_release(CAppRule* rule) {
    if (rule->m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rule;
  }

 private:
  friend struct CAppRuleLayout;

  std::atomic<uint32_t> m_refCount{0};  // 36
  uint32_t m_index = 0;                 // 40
};

using CAppRulePtr = boost::intrusive_ptr<CAppRule>;

struct CAppRuleLayout {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  static_assert(offsetof(CAppRule, m_refCount) == 36);
  static_assert(offsetof(CAppRule, m_index) == 40);
#pragma GCC diagnostic pop
  static_assert(sizeof(CAppRule) == 44);
};

}  // namespace solvik::vesk
