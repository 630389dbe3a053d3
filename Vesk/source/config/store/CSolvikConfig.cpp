#include "config/store/CSolvikConfig.h"

#include <deque>
#include <utility>

#include "config/resources/WellKnownResources.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/lock_traits.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

using SharedHolder = oru::RwLock::SharedHolder;
using ExclusiveHolder = oru::RwLock::ExclusiveHolder;

// The first failure code of the write-back steps; later ones are dropped.
void keepFirst(tessel::result_t& first, tessel::result_t code) {
  if (!first && code) first = code;
}

// The default rules written back like the rule list: a full vector grows to twice its
// count plus 2, and a rule that cannot be placed is skipped.
tessel::result_t writeDefaultRules(const std::vector<CAppRule>& rules, cAppRuleVector& out) {
  tessel::result_t first = 0;
  out.clear();
  // Only a rule that cannot be placed counts as a failure: growth is tried again for
  // each rule.
  out.reserve(static_cast<uint32_t>(rules.size()));
  for (const CAppRule& rule : rules) {
    if (out.size() == out.capacity()) {
      uint64_t grown = uint64_t(out.size()) * 2 + 2;
      if (grown > cAppRuleVector::kMaxCount) grown = cAppRuleVector::kMaxCount;
      if (tessel::result_t r = out.reserve(static_cast<uint32_t>(grown))) {
        keepFirst(first, r);
        continue;
      }
    }
    cAppRule record;
    record.fields() = rule.fields();
    keepFirst(first, out.push_back(record));
  }
  return first;
}

// The group QXProcessContainers among the root's direct children, groups only, compared
// by its UTF-8 bytes. Nothing is converted or allocated, so a failure cannot pass for an
// absent group. The tree is still private to the load: no lock.
CResourceTree::iterator findProcessContainers(const CResourceTree& tree) {
  CResourceTree::iterator root = tree.begin();
  if (!tree.is_valid(root)) return CResourceTree::iterator();
  for (CResourceTree::Node* child = root.node()->first_child; child; child = child->next_sibling)
    if (child->data && CResource::isResourceNamed(child->data, kQXProcessContainers.utf8, true))
      return CResourceTree::iterator(child);
  return CResourceTree::iterator();
}

}  // namespace

CSolvikConfig::CSolvikConfig()
    : m_resourceTree(std::make_shared<CResourceTree>()),
      m_applicationTree(std::make_shared<CApplicationTree>()),
      m_rules(std::make_shared<CAppRules>()),
      m_defaultRules(std::make_shared<const std::vector<CAppRule>>()) {
  if (tessel::result_t r = m_lock.init()) throw oru::CheckResultFailedException(kSource, kLockFailureLine, r);
}

CSolvikConfig::~CSolvikConfig() = default;

// ---- snapshots ----

CSolvikConfig::ApplicationTreePtr CSolvikConfig::getApplicationTree() const {
  SharedHolder hold(m_lock);
  return m_applicationTree;
}

CSolvikConfig::ResourceTreePtr CSolvikConfig::getResourceTree() const {
  SharedHolder hold(m_lock);
  return m_resourceTree;
}

CSolvikConfig::RulesPtr CSolvikConfig::getRules() const {
  SharedHolder hold(m_lock);
  return m_rules;
}

CSolvikConfig::DefaultRulesPtr CSolvikConfig::getDefaultRules() const {
  SharedHolder hold(m_lock);
  return m_defaultRules;
}

// ---- loading and writing back ----

void CSolvikConfig::setConfig(const CVeskSettings& settings) {
  tessel::IRoot* root = tessel::GetRoot();
  tessel::Trace(root, 400, "vesk\tCSolvikConfig: set config...");

  // Everything is built before the lock, where no reader can see it: a build that
  // throws leaves the store as it was, and readers wait only for the swap.
  ApplicationTreePtr applications = std::make_shared<CApplicationTree>();
  ResourceTreePtr resources = std::make_shared<CResourceTree>();
  RulesPtr rules = std::make_shared<CAppRules>(settings.rules);
  applications->load(settings.appRoot);
  resources->buildFromRecord(settings.resourceRoot);
  resources->setProcessContainers(findProcessContainers(*resources));
  auto defaults = std::make_shared<std::vector<CAppRule>>();
  defaults->reserve(settings.defaultRules.size());
  for (uint32_t i = 0; i < settings.defaultRules.size(); ++i)
    defaults->emplace_back(settings.defaultRules[i].fields(), i);
  DefaultRulesPtr defaultRules = std::move(defaults);

  {
    ExclusiveHolder hold(m_lock);
    m_applicationTree.swap(applications);
    m_resourceTree.swap(resources);
    m_rules.swap(rules);
    m_defaultRules.swap(defaultRules);
    tessel::Trace(root, 400, "vesk\tCSolvikConfig: set config done.");
  }
  // The old objects go here, outside the lock (or later, with their last reader).
}

tessel::result_t CSolvikConfig::getConfig(CVeskSettings& settings) const {
  tessel::IRoot* root = tessel::GetRoot();
  tessel::Trace(root, 400, "vesk\tCSolvikConfig: get config...");
  tessel::result_t first = 0;
  {
    // The fields are read directly: a getter here would take the lock a second time.
    SharedHolder hold(m_lock);
    {
      CApplicationTree::SharedHolder tree(*m_applicationTree);
      keepFirst(first, m_applicationTree->convert(settings.appRoot));
    }
    {
      CResourceTree::SharedHolder tree(*m_resourceTree);
      keepFirst(first, m_resourceTree->convert(settings.resourceRoot));
    }
    keepFirst(first, m_rules->convert(settings.rules));
    keepFirst(first, writeDefaultRules(*m_defaultRules, settings.defaultRules));
    tessel::Trace(root, 400, "vesk\tCSolvikConfig: get config done.");
  }
  return first;
}

uint32_t CSolvikConfig::getNewRuleId(bool selfStartRange) const {
  RulesPtr rules = getRules();
  CAppRules::SharedHolder hold(*rules);
  return rules->getNextRuleId(selfStartRange);
}

void CSolvikConfig::getResourceChildIds(const ResourceTreePtr& tree, uint32_t resourceId, bool recursive,
                                        std::vector<uint32_t>& out) {
  out.clear();
  if (!tree) return;
  std::deque<CResourcePtr> children;
  tree->getChildren(resourceId, recursive, children);
  out.reserve(children.size());
  for (const CResourcePtr& child : children) out.push_back(child->id());
}

}  // namespace solvik::vesk
