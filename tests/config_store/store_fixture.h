// Shared set-up of the settings store tests: the record types registered, a small
// settings record (the standard application skeleton, a resource skeleton with the
// self-start privilege and a few files), rule records, line dumps of what getConfig
// writes, test fakes of the exclusion checker and the name callback, and a watchdog for
// the multi-threaded cases.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/store/CSolvikConfig.h"
#include "config/store/IExclusionChecker.h"
#include "support/app_records.h"
#include "support/resource_records.h"
#include "support/vesk_test.h"
#include "support/watchdog.h"

namespace storetest {

using solvik::vesk::cAppRule;
using solvik::vesk::cApplication;
using solvik::vesk::CAppRule;
using solvik::vesk::CAppRulePtr;
using solvik::vesk::CAppRules;
using solvik::vesk::CApplication;
using solvik::vesk::CApplicationPtr;
using solvik::vesk::CApplicationTree;
using solvik::vesk::cResource;
using solvik::vesk::CResource;
using solvik::vesk::CResourcePtr;
using solvik::vesk::CResourceTree;
using solvik::vesk::CSolvikConfig;
using solvik::vesk::CVeskSettings;
using solvik::vesk::IExclusionChecker;
using S = vesktest::AppSkeleton;

// Ids of the resource fixture beyond the skeleton's.
struct ResourceIds {
  vesktest::SkeletonIds skeleton;
  uint32_t selfStart = 0;  // the type-15 privilege "QXSelfStart" below QXPrivileges (0: none)
  uint32_t files = 0;      // group "Files" below the root
  uint32_t saves = 0;      // file C:\Games\saves below Files
  uint32_t documents = 0;  // group "Documents" below Files
  uint32_t letter = 0;     // file C:\Docs\letter.txt below Documents
};

struct ResourceOptions {
  bool selfStart = true;
  bool processContainers = true;
};

// Builds the resource fixture into `root`.
ResourceIds buildResources(cResource& root, const ResourceOptions& options = {});
// The application skeleton and the resource fixture, no rules.
ResourceIds fillSettings(CVeskSettings& settings, const ResourceOptions& options = {});

cAppRule ruleRecord(uint32_t id, uint32_t appId, uint32_t resId, uint32_t access, uint32_t flags = 1,
                    uint32_t type = 3, uint32_t resId2 = 0);
void addRule(CVeskSettings& settings, const cAppRule& rule);
void addDefaultRule(CVeskSettings& settings, const cAppRule& rule);

// One line per record or rule, for comparisons with readable differences.
std::string ruleLine(const solvik::vesk::AppRuleFields& rule);
std::vector<std::string> ruleLines(const solvik::vesk::cAppRuleVector& rules);
std::vector<std::string> resourceLines(const cResource& root);
// Application lines without the items part (the tree does not keep items).
std::vector<std::string> appLinesWithoutItems(const cApplication& root);

struct Written {
  std::vector<std::string> apps;  // with items
  std::vector<std::string> resources;
  std::vector<std::string> rules;
  std::vector<std::string> defaultRules;
  bool operator==(const Written&) const = default;
};
Written writtenOf(const CVeskSettings& settings);
// getConfig into a fresh record, read back; the result code goes to `code`.
Written readBack(const CSolvikConfig& store, tessel::result_t* code = nullptr);

// Every rule of the current list in order, as lines.
std::vector<std::string> currentRules(const CSolvikConfig& store);
// The current list's rule of the pair (active or not), or null.
CAppRulePtr anyRule(const CSolvikConfig& store, uint32_t appId, uint32_t resId);

// The exclusion checker's fake: records every call, excludes the listed paths, and
// notes whether a spin lock was held by the calling thread during a call (checked
// builds) or whether the watched tree's lock word was taken.
class FakeExclusionChecker : public IExclusionChecker {
 public:
  struct Call {
    uint32_t pid;
    uint32_t parentPid;
    std::u16string path;  // "<null>" for a null pointer
    bool operator==(const Call&) const = default;
  };

  bool IsExcluded(uint32_t pid, uint32_t parentPid, const char16_t* path) override;

  std::vector<std::u16string> excluded;
  const CApplicationTree* watchedTree = nullptr;
  std::vector<Call> calls;
  uint32_t callsUnderLock = 0;
};

// The name callback's fake: records the names it is called with.
struct NameRecorder {
  std::vector<std::u16string> names;
  CSolvikConfig::NameCallback callback() {
    return [this](const char16_t* name) { names.emplace_back(name ? name : u"<null>"); };
  }
};

using vesktest::Watchdog;

class StoreTest : public vesktest::VeskTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  CSolvikConfig& store() { return *m_store; }
  // A new store loaded with the fixture settings and the given rules.
  void load(const std::vector<cAppRule>& rules = {}, const std::vector<cAppRule>& defaults = {},
            const ResourceOptions& options = {});

  ResourceIds m_ids;
  std::unique_ptr<CSolvikConfig> m_store;

 private:
  uint32_t m_nestingReports = 0;
};

}  // namespace storetest
