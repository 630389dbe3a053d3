// The driver operations of the privilege resources: every privilege type against the
// product's table, the rebuild from a settings change, and a lock that cannot be made.
#include <map>
#include <string>
#include <vector>

#include "config/resources/CResourceTree.h"
#include "core/privilege_operation_table.h"
#include "core_resource_cache/resource_cache_fixture.h"
#include "platform/windows/control.h"
#include "solvik/common/oru/exceptions.h"

namespace resourcecachetest {
namespace {

using solvik::vesk::PrivilegeOperation;
using solvik::vesk::PrivilegeOperationList;
using solvik::vesk::PrivilegeOperationTable;

// The product's table by type, each list in the order the driver rules are loaded.
// Types not listed have no operations.
const std::map<uint32_t, PrivilegeOperationList> kExpected = {
    {2, {{3, 0}, {0, 0}, {50, 0}}},
    {3, {{16, 0}}},
    {4, {{11, 0}, {13, 0}, {50, 0}, {8, 0}}},
    {5, {{49, 0}}},
    {6, {{0, 0}}},
    {7, {{80, 0}}},
    {9, {{3, 0}, {50, 0}, {40, 0}}},
    {10, {{44, 0}, {47, 0}}},
    {11, {{23, 0}}},
    {13, {{51, 3}}},
    {14, {{21, 0}, {48, 0}}},
    {16, {{38, 0}}},
    {17, {{39, 0}, {71, 0}, {72, 0}, {73, 0}, {74, 0}}},
    {18, {{15, 0}, {81, 0}, {82, 0}}},
    {19, {{44, 0}, {47, 0}}},
    {22, {{3, 0}}},
    {23, {{49, 0}}},
    {24, {{20, 0}}},
    {26, {{17, 0}, {44, 0}, {47, 0}}},
    {27, {{45, 0}}},
    {32, {{44, 0}, {47, 0}}},
    {33, {{44, 0}, {47, 0}}},
    {34, {{61, 0}}},
    {35, {{66, 1}}},
    {36, {{66, 2}}},
    {37, {{66, 2}}},
    {38, {{66, 3}}},
    {39, {{66, 4}}},
    {40, {{66, 5}}},
    {41, {{66, 6}}},
    {43, {{63, 0}}},
    {45, {{3, 0}}},
};

constexpr const char* kPolicy = R"({ "include": "skeleton.json",
  "resources": [ { "name": "file", "file": { "Path": "C:\\a.exe" } } ] })";

class PrivilegeOperationTableTest : public ResourceCacheTest {
 protected:
  void SetUp() override {
    ResourceCacheTest::SetUp();
    load(kPolicy);
  }

  // The skeleton's privilege resources (one per type 1 to 52), as the rule manager
  // hands them over.
  std::vector<CResourcePtr> privileges() {
    std::vector<CResourcePtr> out;
    store().getResourceTree()->getPrivilegeResources(out);
    return out;
  }
  // The skeleton names its privileges "Privilege <type>", the self-start one QXSelfStart.
  uint32_t privilegeId(uint32_t type) {
    if (type == 15) return idOf(u"QXSelfStart");
    const std::string digits = std::to_string(type);
    return idOf(u"Privilege " + std::u16string(digits.begin(), digits.end()));
  }
};

TEST_F(PrivilegeOperationTableTest, EveryTypeGivesTheProductsOperationsInOrder) {
  PrivilegeOperationTable table;
  table.rebuild(privileges());
  for (uint32_t type = 1; type <= 52; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    PrivilegeOperationList out;
    auto expected = kExpected.find(type);
    const bool found = table.getPrivilegeOperations(privilegeId(type), out);
    if (expected == kExpected.end()) {
      EXPECT_FALSE(found);
      EXPECT_TRUE(out.empty());
    } else {
      EXPECT_TRUE(found);
      EXPECT_EQ(out, expected->second);
    }
  }
}

TEST_F(PrivilegeOperationTableTest, RebuildReplacesTheResourcesAndAnswersAppend) {
  PrivilegeOperationTable table;
  PrivilegeOperationList out;
  EXPECT_FALSE(table.getPrivilegeOperations(privilegeId(17), out)) << "no resource before the first rebuild";

  // A repeated resource adds its operations again; data that is no privilege gives none.
  const CResourcePtr seventeen = resource(u"Privilege 17");
  table.rebuild({seventeen, resource(u"file"), resource(u"Privilege 1"), seventeen, resource(u"QXPrivileges")});
  out = {{99, 99}};
  ASSERT_TRUE(table.getPrivilegeOperations(seventeen->id(), out));
  ASSERT_EQ(out.size(), 11u);
  EXPECT_EQ(out.front(), (PrivilegeOperation{99, 99})) << "the answer appends";
  EXPECT_EQ(out[1], (PrivilegeOperation{39, 0}));
  EXPECT_EQ(out[6], (PrivilegeOperation{39, 0}));
  for (const char16_t* none : {u"file", u"Privilege 1", u"QXPrivileges"}) {
    out.clear();
    EXPECT_FALSE(table.getPrivilegeOperations(idOf(none), out)) << winsim::detail::narrow(none);
  }

  table.rebuild({resource(u"Privilege 2")});
  out.clear();
  EXPECT_FALSE(table.getPrivilegeOperations(seventeen->id(), out)) << "the old resources are gone";
  EXPECT_TRUE(table.getPrivilegeOperations(privilegeId(2), out));
  EXPECT_EQ(out, kExpected.at(2));
}

struct LockFailureCase {
  const char* name;
  uint32_t failingCreation;  // 1 the reader semaphore, 2 the writer semaphore
  DWORD error;
  oru::result_t code;
};

void PrintTo(const LockFailureCase& c, std::ostream* os) { *os << c.name; }

class PrivilegeTableLockFailure : public vesktest::VeskTest, public ::testing::WithParamInterface<LockFailureCase> {};

INSTANTIATE_TEST_SUITE_P(
    Semaphores, PrivilegeTableLockFailure,
    ::testing::Values(LockFailureCase{"ReaderOutOfMemory", 1, ERROR_NOT_ENOUGH_MEMORY, 0x80000041},
                      LockFailureCase{"WriterAccessDenied", 2, ERROR_ACCESS_DENIED, 0x80000045}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(PrivilegeTableLockFailure, ThrowsTheCheckExceptionNamingTheCache) {
  const LockFailureCase& c = GetParam();
  winsim::failSemaphoreCreation(c.failingCreation, c.error);
  try {
    PrivilegeOperationTable table;
    FAIL() << "no exception";
  } catch (const oru::CheckResultFailedException& e) {
    EXPECT_STREQ(e.file(), "Vesk/source/core/resource_info_cache");
    EXPECT_EQ(e.line(), PrivilegeOperationTable::kLockFailureLine);
    EXPECT_EQ(e.code(), c.code);
  }
  // The fixture checks that no handle and no block was left behind.
}

}  // namespace
}  // namespace resourcecachetest
