/*
 * Fills one settings record from a seed: first the application tree, then the resource tree, then
 * rules that join leaves of the two, and last the probe pairs for lookups. The tree builders
 * return the leaf ids they handed out, and the rule loop and the probe picker draw from those
 * lists. A set of taken pairs, shared by both, keeps rule pairs unique and keeps far and miss
 * probes off pairs that have a rule. One random stream serves every draw, so the order of the
 * draws is part of the result.
 */
#include "settings_generator.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

#include "config/settings/CVeskSettingsBlocks.h"
#include "config/records/cAppRecordItem.h"
#include "config/records/cAppRule.h"
#include "config/records/cApplication.h"
#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/cResource.h"
#include "config/records/data/cResourceData.h"
#include "config/records/cTaskSettings.h"
#include "platform/tessel/control.h"
#include "solvik/common/tessel/descriptors.h"

namespace veskbench {
namespace {

using solvik::vesk::cApplication;
using solvik::vesk::cAppRule;
using solvik::vesk::cPrivilege;
using solvik::vesk::cResource;
using solvik::vesk::cResourceData;
using solvik::vesk::CVeskSettings;

constexpr uint32_t kAppRoot = solvik::vesk::kAppRootId;
constexpr uint32_t kTrustIds[4] = {0x80000003, 0x80000005, 0x80000006, 0x80000007};
const char16_t* const kTrustNames[4] = {u"QXAppTrusted", u"QXAppRestrictedLow", u"QXAppRestrictedHi",
                                        u"QXAppUntrusted"};
constexpr uint32_t kVendorsPerTrustGroup = 25;
// Vendor group ids run from here to 0x80000163 (100 groups), above the four trust ids and far
// above the leaf ids, which count up from 1.
constexpr uint32_t kFirstVendorId = 0x80000100;

constexpr uint32_t kResourceRoot = solvik::vesk::kRootResourceId;
constexpr uint32_t kPrivilegeTypes = 52;
constexpr uint32_t kSelfStartType = 15;
constexpr uint32_t kDataGroups = 10;
constexpr uint32_t kDataSubGroups = 10;  // per data group
constexpr uint32_t kFileFlags = 0x20 | solvik::vesk::kResourceKindFile;

// Both chains of a file resource and of an application are four long (item, group,
// group, root).
constexpr uint32_t kChainDepth = 4;

const tessel::FieldDescriptor kNoFields[] = {{0, nullptr, tessel::kFieldListEnd, 0, 0, 0, 0, nullptr, 0}};

// The statics exist once per record type, so a repeated call registers the same descriptor again,
// and the name given on the first call is the one that stays.
template <class T>
void registerType(const char* name) {
  // The stand-in keeps the pointers: both live for the process.
  static const tessel::FieldTypeOps* const cell = tessel::RecordTypeOps<T>::kCell;
  // The descriptor holds the address of the pointer `cell`, not its value, which is why `cell` has
  // to be static as well.
  static const tessel::FieldTypeDescriptor descriptor{T::kIID, name, sizeof(T), kNoFields, &cell};
  tesselsim::registerDescriptor(T::kIID, &descriptor);
}

// splitmix64: the same sequence on every machine and library.
class Random {
 public:
  explicit Random(uint64_t seed) : m_state(seed) {}
  uint64_t next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The result is 0 to n - 1. n must not be 0, since the remainder would then divide by zero;
  // generateSettings rejects empty lists before its first draw.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }

 private:
  uint64_t m_state;
};

// Any nonzero result counts as failure. The exception unwinds through generateSettings, whose
// local result owns the record and so frees the half-built tree.
void check(tessel::result_t r, const char* what) {
  if (r) throw std::runtime_error(std::string("settings generator: ") + what + " failed");
}

std::u16string widen(uint32_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The application id fills the upper 32 bits and the resource id the lower 32, so two different
// pairs can't share a key.
uint64_t pairKey(uint32_t appId, uint32_t resId) { return (uint64_t(appId) << 32) | resId; }

// ---- applications ----

void fillApp(cApplication& r, uint32_t id, uint32_t parentId, const std::u16string& name) {
  r.id = id;
  r.parentId = parentId;
  // The id in the low bits gives each application a different hash without a random draw.
  r.hash = 0x5EED000000000000ull + id;
  check(r.m_sName.assign(name.c_str()), "application name");
}

// Appends a copy of a record without children and gives back the appended record; the
// parent's vector was reserved, so nothing moves and the reference stays good.
cApplication& appendApp(cApplication& parent, const cApplication& child) {
  check(cApplication::appendChildRecord(parent, child), "application append");
  return parent.children.back();
}

// Application i (0-based) goes to vendor group i * groups / count: contiguous ids per
// group, every group used once the count reaches the group count.
void buildApplications(cApplication& root, uint32_t count, std::vector<uint32_t> (&byTrustLevel)[4]) {
  fillApp(root, kAppRoot, kAppRoot, u"Applications");
  const uint32_t groups = 4 * kVendorsPerTrustGroup;
  check(root.children.reserve(4), "application reserve");
  // Leaf ids are handed out without gaps from 1 to count. The rule loop relies on this when it
  // draws an application as 1 + below(count) instead of from a list.
  uint32_t nextApp = 1;
  for (uint32_t level = 0; level < 4; ++level) {
    cApplication trustRecord;
    fillApp(trustRecord, kTrustIds[level], kAppRoot, kTrustNames[level]);
    cApplication& trust = appendApp(root, trustRecord);
    check(trust.children.reserve(kVendorsPerTrustGroup), "application reserve");
    for (uint32_t v = 0; v < kVendorsPerTrustGroup; ++v) {
      const uint32_t group = level * kVendorsPerTrustGroup + v;
      // The product is taken in 64 bits so that a large count can't overflow. One group's end is
      // the next one's start, so no application is skipped or placed twice. With 1000
      // applications, group 99 gets indexes 990 to 999, which are ids 991 to 1000.
      const uint32_t first = uint32_t(uint64_t(group) * count / groups);
      const uint32_t last = uint32_t(uint64_t(group + 1) * count / groups);
      const std::u16string vendorName = u"Vendor " + widen(group);
      cApplication vendorRecord;
      fillApp(vendorRecord, kFirstVendorId + group, trust.id, vendorName);
      cApplication& vendor = appendApp(trust, vendorRecord);
      check(vendor.children.reserve(last - first), "application reserve");
      const std::u16string groupPath = std::u16string(kTrustNames[level]) + u"/" + vendorName;
      for (uint32_t i = first; i < last; ++i, ++nextApp) {
        cApplication app;
        fillApp(app, nextApp, vendor.id,
                u"C:\\Program Files\\" + vendorName + u"\\app" + widen(nextApp) + u".exe");
        check(app.groupPath.assign(groupPath.c_str()), "group path");
        appendApp(vendor, app);
        byTrustLevel[level].push_back(nextApp);
      }
    }
  }
}

// ---- resources ----

class ResourceBuilder {
 public:
  explicit ResourceBuilder(cResource& root) : m_root(root) {
    m_root.id = m_root.parentId = kResourceRoot;
    check(m_root.name.assign(u"Root"), "resource name");
  }
  // Appends a child to a parent whose vector was reserved; gives back the child.
  cResource& add(cResource& parent, const std::u16string& name, uint32_t flags, const tessel::IRecord* data) {
    cResource child;
    // Ids follow the order of the add calls. With all 52 privileges, QXPrivileges is 2, the
    // privileges are 3 to 54, the first data group is 55, its first folder 56 and the first file
    // 57. Reordering the calls renumbers the resources.
    child.id = m_nextId++;
    child.parentId = parent.id;
    child.flags = flags;
    check(child.name.assign(name.c_str()), "resource name");
    if (data) check(child.data.assign(data), "resource data");
    check(parent.appendChild(child), "resource append");
    // The reference holds only while the parent's children don't move, so callers reserve the full
    // child count before the first add.
    return parent.children.back();
  }
  cResource& root() { return m_root; }

 private:
  cResource& m_root;
  uint32_t m_nextId = 2;
};

// The privileges first, then the files spread over the data sub-groups in turn.
// `leaves` gets every leaf, `files` only the files (whose chains are four long).
void buildResources(cResource& root, uint32_t count, std::vector<uint32_t>& leaves, std::vector<uint32_t>& files) {
  ResourceBuilder b(root);
  // Privileges use up the count first, and the cap keeps the subtraction below from wrapping. A
  // count of 52 or less leaves no files, which generateSettings refuses.
  const uint32_t privileges = count < kPrivilegeTypes ? count : kPrivilegeTypes;
  const uint32_t fileCount = count - privileges;
  check(root.children.reserve(1 + kDataGroups), "resource reserve");
  cResource& privilegeGroup = b.add(root, u"QXPrivileges", 0x20, nullptr);
  check(privilegeGroup.children.reserve(privileges), "resource reserve");
  for (uint32_t type = 1; type <= privileges; ++type) {
    cPrivilege data(type);
    const std::u16string name = type == kSelfStartType ? u"QXSelfStart" : u"Privilege " + widen(type);
    leaves.push_back(b.add(privilegeGroup, name, 0x20, &data).id);
  }
  const uint32_t subGroups = kDataGroups * kDataSubGroups;
  for (uint32_t g = 0; g < kDataGroups; ++g) {
    cResource& group = b.add(root, u"Data " + widen(g), 0x20, nullptr);
    check(group.children.reserve(kDataSubGroups), "resource reserve");
    for (uint32_t s = 0; s < kDataSubGroups; ++s) {
      const uint32_t sub = g * kDataSubGroups + s;
      cResource& subGroup = b.add(group, u"Folder " + widen(sub), 0x20, nullptr);
      // The remainder goes one file each to the first sub-groups. For 200 resources there are 148
      // files over 100 sub-groups, so sub-groups 0 to 47 get two and the others one.
      const uint32_t here = fileCount / subGroups + (sub < fileCount % subGroups ? 1 : 0);
      check(subGroup.children.reserve(here), "resource reserve");
      for (uint32_t f = 0; f < here; ++f) {
        const std::u16string path = u"C:\\Data\\" + widen(g) + u"\\" + widen(sub) + u"\\file" + widen(f);
        cResourceData data;
        check(data.Path.assign(path.c_str()), "file path");
        data.Recursive = f & 1;
        const uint32_t id = b.add(subGroup, u"File " + widen(sub) + u"." + widen(f), kFileFlags, &data).id;
        leaves.push_back(id);
        files.push_back(id);
      }
    }
  }
}

// ---- rules ----

void addRule(CVeskSettings& s, uint32_t id, uint32_t flags, uint32_t appId, uint32_t resId, uint32_t access) {
  cAppRule r;
  r.id = id;
  r.flags = flags;
  r.type = solvik::vesk::kRuleTypeAccess;
  r.appId = appId;
  r.resId = resId;
  r.access = access;
  check(s.rules.push_back(r), "rule append");
}

}  // namespace

SettingsScale settingsScaleFromEnvironment() {
  // The comparison is exact and case-sensitive: "Full" still selects the tenth.
  const char* value = std::getenv("VESK_BENCH_SCALE");
  return value && std::strcmp(value, "full") == 0 ? kFullSettingsScale : kTenthSettingsScale;
}

void registerSettingsRecordTypes() {
  registerType<cResource>("cResource");
  registerType<cResourceData>("cResourceData");
  registerType<cPrivilege>("cPrivilege");
  registerType<solvik::vesk::RegKeyInfo>("RegKeyInfo");
  registerType<solvik::vesk::DeviceInfo>("DeviceInfo");
  registerType<cAppRule>("cAppRule");
  registerType<cApplication>("cApplication");
  registerType<solvik::vesk::cAppRecordItem>("cAppRecordItem");
  registerType<solvik::vesk::cTaskSettingsBase>("cTaskSettingsBase");
  registerType<solvik::vesk::cTaskSettings>("cTaskSettings");
  registerType<solvik::vesk::cVeskSettingsBlock0F>("cVeskSettingsBlock0F");
  registerType<solvik::vesk::cVeskSettingsBlock42>("cVeskSettingsBlock42");
  registerType<CVeskSettings>("CVeskSettings");
}

GeneratedSettings generateSettings(const SettingsScale& scale, uint64_t seed, uint32_t probesPerKind) {
  GeneratedSettings out;
  out.record = std::make_unique<CVeskSettings>();
  CVeskSettings& s = *out.record;
  Random random(seed);

  std::vector<uint32_t> appsByLevel[4];
  buildApplications(s.appRoot, scale.applications, appsByLevel);
  std::vector<uint32_t> leaves;
  std::vector<uint32_t> files;
  buildResources(s.resourceRoot, scale.resources, leaves, files);
  // This must come before the rule loop, because a zero count or an empty list would reach
  // below(0).
  if (scale.applications == 0 || leaves.empty() || files.empty())
    throw std::runtime_error("settings generator: too small a scale");

  // Leaf pairs drawn at random, each once; one rule in four keeps a preset id, one in
  // sixteen is inactive, one in eight was set by the user.
  std::unordered_set<uint64_t> taken;
  taken.reserve(scale.rules * 2);
  check(s.rules.reserve(scale.rules), "rule reserve");
  // One rule is kept back for the far rule added after the loop. The test for zero stops the
  // subtraction from wrapping.
  const uint32_t leafRules = scale.rules ? scale.rules - 1 : 0;
  const uint64_t pairs = uint64_t(scale.applications) * leaves.size();
  // The loop below redraws until it hits a free pair. With at most half of the pairs taken, a draw
  // succeeds at least every second time on average, so the loop stays short; near a full table it
  // would crawl.
  if (leafRules > pairs / 2) throw std::runtime_error("settings generator: too many rules for the pairs");
  for (uint32_t k = 1; k <= leafRules; ++k) {
    uint32_t appId, resId;
    do {
      appId = 1 + random.below(scale.applications);
      resId = leaves[random.below(static_cast<uint32_t>(leaves.size()))];
    } while (!taken.insert(pairKey(appId, resId)).second);
    const bool preset = k % 4 == 0;
    uint32_t flags = solvik::vesk::kRuleFlagActive;
    // Inactive rules (k = 5, 21, 37) and user-set ones (k = 3, 11, 19) never overlap, and both
    // have an odd k, so a preset rule, with k a multiple of 4, is always active and not user-set.
    if (k % 16 == 5) {
      flags = 0;
    } else if (k % 8 == 3) {
      flags |= solvik::vesk::kRuleFlagCustom;
    }
    // Since k differs for every rule, ids stay unique within each range. The far rule takes base +
    // scale.rules, one past the largest k here.
    const uint32_t id = preset ? k : solvik::vesk::kGeneratedRuleIdBase + k;
    // The mask keeps the low two bits of each of the four hex digits.
    addRule(s, id, flags, appId, resId, static_cast<uint32_t>(random.next()) & 0x3333);
    if (!preset && (flags & solvik::vesk::kRuleFlagActive) && out.firstPairHits.size() < probesPerKind)
      out.firstPairHits.push_back({appId, resId});
  }
  // This rule joins two group nodes, the resource root and the untrusted trust group, while all
  // the others join leaves. It therefore can't clash with a drawn pair, and it lies on the chains
  // of untrusted applications only.
  if (scale.rules)
    addRule(s, solvik::vesk::kGeneratedRuleIdBase + scale.rules, solvik::vesk::kRuleFlagActive, kTrustIds[3],
            kResourceRoot, 0x3333);

  // Applications of one trust level against files, drawn until enough pairs without a
  // rule of their own are found (nearly every pair has none).
  auto pick = [&](const std::vector<uint32_t>& apps, std::vector<ProbePair>& into) {
    // The cap on tries (6400 for 64 probes) ends the search when free pairs are rare, so a list
    // may come back short. It is empty when the trust level has no applications. The same pair may
    // be picked twice.
    for (uint32_t tries = 0; into.size() < probesPerKind && !apps.empty() && tries < 100 * probesPerKind; ++tries) {
      const uint32_t appId = apps[random.below(static_cast<uint32_t>(apps.size()))];
      const uint32_t resId = files[random.below(static_cast<uint32_t>(files.size()))];
      // Inactive rules are in the set too, so a pair with a switched-off rule is also passed over.
      if (!taken.count(pairKey(appId, resId))) into.push_back({appId, resId});
    }
  };
  pick(appsByLevel[3], out.farHits);
  pick(appsByLevel[0], out.misses);
  // Three resources (file, sub-group, group) against all four application nodes make 12 pairs. At
  // the resource root the application, its vendor and its trust group add 3, and the 15th pair is
  // the far rule. A miss goes through all 16. This holds for files only, as a privilege's chain
  // has just three nodes.
  out.farHitProbes = (kChainDepth - 1) * kChainDepth + 3;
  out.missProbes = kChainDepth * kChainDepth;
  return out;
}

}  // namespace veskbench
