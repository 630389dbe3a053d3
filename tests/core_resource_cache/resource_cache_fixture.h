// Shared set-up of the resource cache tests: a settings store loaded from a JSON policy
// over the skeleton, the core's path converter, and two users of the simulated machine,
// each with a process whose identity a test thread can take on, its own hive values and
// its own environment variables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "config/resources/CResourceTree.h"
#include "config/store/CSolvikConfig.h"
#include "core/resource_info_cache.h"
#include "core/resource_item.h"
#include "platform/windows/wtext.h"
#include "utils/windows/helpers/file_path_converter.h"
#include "utils/windows/helpers/impersonation.h"
#include "utils/windows/helpers/token_holder.h"
#include "support/vesk_test.h"
#include "vesk_platform/win32.h"

namespace resourcecachetest {

using solvik::vesk::CResourcePtr;
using solvik::vesk::CSolvikConfig;
using solvik::vesk::FilePathConverter;
using solvik::vesk::ResourceInfoCache;
using solvik::vesk::ResourceItem;
using UserKey = ResourceInfoCache::UserKey;

// The two users: their SIDs as the machine knows them, the pid of a process of each,
// and the bytes the rule manager would pass as their keys (any bytes serve).
inline const std::u16string kAliceSid = u"S-1-5-21-9-1001";
inline const std::u16string kBobSid = u"S-1-5-21-9-1002";
inline constexpr DWORD kAlicePid = 1001;
inline constexpr DWORD kBobPid = 1002;
inline const UserKey kAliceKey = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 0xE9, 0x03};
inline const UserKey kBobKey = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 0xEA, 0x03};

void PrintTo(const ResourceItem& item, std::ostream* os);

class ResourceCacheTest : public vesktest::VeskTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The policy (a JSON text that may include skeleton.json) becomes the store's
  // settings.
  void load(const std::string& policy);
  CSolvikConfig& store() { return *m_store; }
  const std::shared_ptr<CSolvikConfig>& storePtr() { return m_store; }

  FilePathConverter& converter();
  // Made on first use over converter().
  ResourceInfoCache& cache();

  // Every resource below the root in pre-order, whatever it is.
  std::vector<CResourcePtr> allResources() const;
  // The first resource of that name (UTF-16) in pre-order; fails the test when absent.
  CResourcePtr resource(const std::u16string& name) const;
  uint32_t idOf(const std::u16string& name) const {
    CResourcePtr r = resource(name);
    return r ? r->id() : 0;
  }
  std::vector<CResourcePtr> resources(const std::vector<std::u16string>& names) const;

  // Runs `body` on the calling thread (any thread) as the user of process `pid`, then
  // gives the identity back.
  template <class F>
  static void asUser(DWORD pid, F&& body) {
    solvik::vesk::TokenHolder holder;
    ASSERT_TRUE(solvik::vesk::ImpersonateProcessByPid(pid, holder)) << "cannot take on the user of pid " << pid;
    body();
    solvik::vesk::RevertImpersonation(holder);
  }

  // The items the cache answers for one user and resource (empty when it answers false).
  std::vector<ResourceItem> itemsOf(const UserKey& user, uint32_t resId);

  // Texts of the trace lines at one level that start with `prefix`.
  std::vector<std::string> linesStartingWith(uint32_t level, const std::string& prefix) const;

 private:
  std::shared_ptr<CSolvikConfig> m_store;
  std::unique_ptr<FilePathConverter> m_converter;
  std::unique_ptr<ResourceInfoCache> m_cache;
  uint32_t m_nestingReports = 0;
};

}  // namespace resourcecachetest
