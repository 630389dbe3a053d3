#include "core/exclude_manager.h"

#include <utility>

#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/string.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

// Fixed source name of the matcher check (never __FILE__, which carries a build path).
constexpr const char kSource[] = "exclude_manager";
constexpr int32_t kMatchExcludeLine = 65;

constexpr const char kRestrictedByParentName[] = "solvik::vesk::ExcludeManager::IsProcessRestrictedByParent";

// The product reads our own string (and the query around it) through its header's
// layout of the same bytes; nothing is copied. The call crosses into the product's
// library, so only the layout has to agree.
using ModuleExclusionQuery = product::BasicExclusionQuery<oru::wstring_t>;
static_assert(sizeof(oru::wstring_t) == sizeof(product::FrameworkWideString));
static_assert(alignof(oru::wstring_t) == alignof(product::FrameworkWideString));
static_assert(sizeof(ModuleExclusionQuery) == sizeof(product::ExclusionQuery));

template <class ProductView, class Ours>
const ProductView& asProductView(const Ours& ours) {
  static_assert(sizeof(ProductView) == sizeof(Ours) && alignof(ProductView) == alignof(Ours));
  return *static_cast<const ProductView*>(static_cast<const void*>(&ours));
}

// A failed call is a no, whatever the service wrote.
bool saidYes(oru::result_t rc, bool answer) { return oru::succeeded(rc) && answer; }

}  // namespace

ExcludeManager::ExcludeManager(oru::IServiceLocator* locator, product::IProcessMonitor* processMonitor)
    : m_tracer(oru::GetRequiredInterface<oru::ITracer>(locator)),
      m_processMonitor(processMonitor),
      m_trustedProcesses(oru::GetRequiredInterface<product::ITrustedProcesses>(locator)),
      m_exclusionMatcher(oru::GetRequiredInterface<product::IExclusionMatcher>(locator)),
      m_trustedApplications(oru::GetRequiredInterface<product::ITrustedApplications>(locator)) {}

bool ExcludeManager::IsExcluded(uint32_t pid, uint32_t parentPid, const char16_t* path) {
  tessel::IRoot* root = tessel::GetRoot();
  if (pid != 0) {
    bool trusted = false;
    oru::result_t rc = m_trustedProcesses->IsTrustedProcess(pid, product::exclude::lBehavior, &trusted);
    if (saidYes(rc, trusted)) {
      tessel::Trace(root, 400, "vesk\tskipped by ITrustedProcesses 'exclude::lBehavior'");
      return true;
    }
  }
  if (parentPid != 0) {
    bool trusted = false;
    oru::result_t rc = m_trustedProcesses->IsTrustedProcess(parentPid, product::exclude::lChildBehavior, &trusted);
    if (saidYes(rc, trusted)) {
      tessel::Trace(root, 400, "vesk\tskipped by ITrustedProcesses 'exclude::lChildBehavior'");
      return true;
    }
  }
  if (!path) return false;
  oru::wstring_t pathText(path);
  if (pathText.empty()) return false;

  bool trusted = false;
  oru::result_t rc = m_trustedApplications->IsTrustedApplication(asProductView<product::FrameworkWideString>(pathText),
                                                                 product::exclude::lBehavior, &trusted);
  if (saidYes(rc, trusted)) {
    tessel::Trace(root, 400, "vesk\tskipped by ITrustedApplications 'exclude::lBehavior'");
    return true;
  }

  const ModuleExclusionQuery query{std::move(pathText), 0, u"*", 0, u"vesktask", 0};
  bool matched = false;
  rc = m_exclusionMatcher->MatchExclude(asProductView<product::ExclusionQuery>(query), &matched);
  if (oru::failed(rc)) throw oru::CheckResultFailedException(kSource, kMatchExcludeLine, rc);
  if (matched) {
    tessel::Trace(root, 400, "vesk\tskipped by MatchExclude 'exclude::lBehavior'");
    return true;
  }
  return false;
}

bool ExcludeManager::IsProcessRestrictedByParent(uint32_t pid) const {
  tessel::IRoot* root = tessel::GetRoot();
  bool trusted = false;
  const oru::result_t rc = m_trustedProcesses->IsTrustedProcess(pid, product::IsTrustedLocalActivity, &trusted);
  if (oru::succeeded(rc)) {
    tessel::Trace(root, 400, "vesk\t%s: needInherit = %d", kRestrictedByParentName, trusted ? 0 : 1);
  } else {
    tessel::Trace(root, 300, "vesk\t%s: failed IsTrustedLocalActivity, error = %08x, skip", kRestrictedByParentName,
                  rc);
    trusted = false;  // whatever the failing call wrote, the process stays restricted
  }
  tessel::Trace(root, 400, "vesk\trestrict by parent = %d", trusted ? 0 : 1);
  return !trusted;
}

}  // namespace solvik::vesk
