/*
 * Sets up the simulated machine for the cache tests, fills a settings store from JSON and finds
 * resources in it by name. The settings store is made by the first load, the path converter and
 * the cache by their first use, with the cache built over the converter. Teardown releases them in
 * the opposite order and then checks that no reference, borrowed identity or nested spin lock
 * remains. Name lookups collect the whole resource tree afresh, so they follow the settings loaded
 * last.
 */
#include "core_resource_cache/resource_cache_fixture.h"

#include "host/settings_json.h"
#include "platform/oru/control.h"
#include "platform/product/control_files.h"
#include "platform/windows/process_control.h"
#include "platform/windows/registry_control.h"
#include "platform/windows/wtext.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "support/settings_records.h"

namespace resourcecachetest {

using solvik::vesk::CResourceTree;

// The stream is set back to decimal at the end, because std::hex would stay in force for whatever
// is printed next.
void PrintTo(const ResourceItem& item, std::ostream* os) {
  using winsim::detail::narrow;
  *os << "{resId " << item.resId << ", kind " << item.kind << ", name '" << narrow(item.name) << "', absent "
      << item.absent << ", native '" << narrow(item.nativeName) << "', name64 '" << narrow(item.name64)
      << "', value '" << narrow(item.valueName) << "', flags 0x" << std::hex << item.resFlags << std::dec << "}";
}

void ResourceCacheTest::SetUp() {
  VeskTest::SetUp();
  vesktest::registerSettingsRecordTypes();
#if VESK_CHECKED_BUILD
  m_nestingReports = solvik::lockNestingReports();
#endif
  // Each user has a process to borrow the identity from, a value in the own hive that
  // registry variables of HKCU read, and a profile folder in the own environment.
  winsim::addUser(kAliceSid, u"alice");
  winsim::addUser(kBobSid, u"bob");
  winsim::addProcess({kAlicePid, u"notepad.exe", u"C:\\Windows\\notepad.exe", 1, kAliceSid});
  winsim::addProcess({kBobPid, u"calc.exe", u"C:\\Windows\\calc.exe", 1, kBobSid});
  winsim::registry::setString(u"HKU\\" + kAliceSid + u"\\Software\\Vesk", u"Tools", u"C:\\Alice\\Tools");
  winsim::registry::setString(u"HKU\\" + kBobSid + u"\\Software\\Vesk", u"Tools", u"C:\\Bob\\Tools");
  productsim::environmentExpander().setUserVariable(kAliceSid, u"USERPROFILE", u"C:\\Users\\alice");
  productsim::environmentExpander().setUserVariable(kBobSid, u"USERPROFILE", u"C:\\Users\\bob");
}

void ResourceCacheTest::TearDown() {
  // The cache is built over the converter, so it goes first. Both must be gone before the
  // reference counts below are read.
  m_cache.reset();
  m_converter.reset();
  m_store.reset();
  EXPECT_EQ(productsim::fileNameMapper().references(), 0u);
  EXPECT_EQ(productsim::environmentExpander().references(), 0u);
  EXPECT_FALSE(winsim::threadHasToken()) << "the test thread kept a borrowed identity";
#if VESK_CHECKED_BUILD
  EXPECT_EQ(solvik::lockNestingReports(), m_nestingReports) << "a spin lock was taken twice on one thread";
#endif
  VeskTest::TearDown();
}

void ResourceCacheTest::load(const std::string& policy) {
  auto settings = veskjson::loadText(policy, std::string(VESK_TEST_DATA) + "/settings/policy.json");
  // A second load reuses the same store object, so pointers taken through storePtr() stay valid
  // and see the new settings. The lookups below dereference the store, so load() has to come
  // first.
  if (!m_store) m_store = std::make_shared<CSolvikConfig>();
  m_store->setConfig(*settings);
}

FilePathConverter& ResourceCacheTest::converter() {
  if (!m_converter)
    m_converter = std::make_unique<FilePathConverter>(&orusim::locator(), &productsim::environmentExpander());
  return *m_converter;
}

// The first call creates the object without a lock, so a test with several threads makes that call
// before it starts them.
ResourceInfoCache& ResourceCacheTest::cache() {
  if (!m_cache) m_cache = std::make_unique<ResourceInfoCache>(converter());
  return *m_cache;
}

std::vector<CResourcePtr> ResourceCacheTest::allResources() const {
  auto tree = m_store->getResourceTree();
  std::vector<CResourcePtr> out;
  // Held while the children are collected; the pointers in the result are used after the hold has
  // ended.
  CResourceTree::SharedHolder hold(*tree);
  tree->collectChildren(tree->begin().node(), true, out);
  return out;
}

CResourcePtr ResourceCacheTest::resource(const std::u16string& name) const {
  for (const CResourcePtr& r : allResources())
    if (r->getName().equals(name.c_str(), static_cast<uint32_t>(name.size()))) return r;
  ADD_FAILURE() << "no resource named " << winsim::detail::narrow(name);
  // ADD_FAILURE does not leave the function, so the caller goes on with a null pointer: idOf()
  // turns it into 0 and resources() puts it in the list.
  return CResourcePtr();
}

std::vector<CResourcePtr> ResourceCacheTest::resources(const std::vector<std::u16string>& names) const {
  std::vector<CResourcePtr> out;
  for (const auto& name : names) out.push_back(resource(name));
  return out;
}

std::vector<ResourceItem> ResourceCacheTest::itemsOf(const UserKey& user, uint32_t resId) {
  std::vector<ResourceItem> items;
  const bool found = cache().getResourceItems(user, resId, items);
  // The list starts empty and the cache appends to it, so a true answer must come with at least
  // one item and a false one with none.
  EXPECT_EQ(found, !items.empty()) << "the answer and the items disagree";
  return items;
}

std::vector<std::string> ResourceCacheTest::linesStartingWith(uint32_t level, const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : traceTexts(level))
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

}  // namespace resourcecachetest
