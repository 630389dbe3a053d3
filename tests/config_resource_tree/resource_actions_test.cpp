/*
 * Checks how a resource's data maps to two numbers, an action code and a report object type. The
 * free functions getResourceAction and getResourceObjectType are tried on resources built by the
 * small factories below, and the counted-pointer forms GetResourceAction and GetReportObjectType
 * on null, shared, handed-over and tree-held resources. Trace output is compared along with the
 * results, because an existing resource without an action reports itself there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "config/resources/resource_actions.h"
#include "config_resource_tree/resource_tree_fixture.h"
#include "utils/windows/helpers/resource_report_codes.h"

namespace restreetest {
namespace {

using solvik::vesk::cPrivilege;
using solvik::vesk::cResourceData;
using solvik::vesk::DeviceInfo;
using solvik::vesk::getResourceAction;
using solvik::vesk::getResourceObjectType;
using solvik::vesk::RegKeyInfo;
using solvik::vesk::Severity;

// A resource named `name` with a copy of `data` (none for a group).
CResourcePtr makeResource(const tessel::IRecord* data, const char16_t* name = u"Res") {
  cResource record;
  record.id = 10;
  record.parentId = 1;
  // A result of 0 means the copy succeeded. EXPECT is used because gtest's ASSERT macros need a
  // function that returns void.
  EXPECT_EQ(record.name.assign(name), 0u);
  EXPECT_EQ(record.data.assign(data), 0u);
  return CResourcePtr(new CResource(record));
}

CResourcePtr fileResource(int32_t operation) {
  cResourceData data;
  // Only Operation varies between callers; Recursive stays 1, so a differing action can come from
  // Operation alone.
  data.Operation = operation;
  data.Recursive = 1;
  return makeResource(&data);
}

CResourcePtr privilegeResource(uint32_t type) {
  cPrivilege data(type);
  return makeResource(&data);
}

// Driver action and report object type of every privilege type (0: no action).
struct PrivilegeRow {
  uint32_t type, action, objectType;
};
// The two codes are independent: type 31 has no action but still object type 5, while type 5 has
// action 18 and object type 0. Types without an action also occur inside the range, for instance
// 44 and 51.
const PrivilegeRow kPrivilegeRows[] = {
    {1, 7, 5},    {2, 8, 5},    {3, 16, 5},   {4, 17, 5},   {5, 18, 0},   {6, 15, 3},   {7, 49, 1},
    {8, 20, 1},   {9, 21, 5},   {10, 22, 0},  {11, 23, 5},  {12, 24, 31}, {13, 48, 5},  {14, 26, 5},
    {15, 27, 0},  {16, 28, 1},  {17, 29, 1},  {18, 50, 5},  {19, 31, 41}, {20, 32, 5},  {21, 33, 0},
    {22, 34, 5},  {23, 35, 42}, {24, 36, 3},  {25, 37, 28}, {26, 38, 28}, {27, 39, 28}, {28, 41, 3},
    {29, 42, 0},  {30, 46, 0},  {31, 0, 5},   {32, 44, 28}, {33, 45, 5},  {34, 51, 5},  {35, 59, 51},
    {36, 58, 50}, {37, 57, 49}, {38, 56, 48}, {39, 55, 47}, {40, 54, 46}, {41, 53, 45}, {42, 52, 44},
    {43, 60, 52}, {44, 0, 5},   {45, 61, 57}, {46, 0, 5},   {47, 0, 5},   {48, 0, 5},   {49, 0, 5},
    {50, 64, 58}, {51, 0, 5},   {52, 65, 59},
    // Outside the table.
    {0, 0, 5},    {53, 0, 5},   {0xFFFFFFFF, 0, 5},
};

TEST_F(ResourceTreeTest, PrivilegeTypesGiveTheirActionAndObjectType) {
  for (const PrivilegeRow& row : kPrivilegeRows) {
    // Lines from the previous row would otherwise be counted against this one.
    tesselsim::clearTrace();
    CResourcePtr resource = privilegeResource(row.type);
    EXPECT_EQ(getResourceAction(*resource), row.action) << "type " << row.type;
    EXPECT_EQ(getResourceObjectType(*resource), row.objectType) << "type " << row.type;
    std::vector<std::string> expected;
    if (row.action == 0)
      expected.push_back("vesk\tCResource::getAction:: FAIL !!! (pPriv->m_nType = " +
                         std::to_string(static_cast<int32_t>(row.type)) + ")");
    EXPECT_EQ(traceTexts(300), expected) << "type " << row.type;
    // The count taken without a code must agree too, and the object type call has already run, so
    // it may not add a line of its own.
    EXPECT_EQ(traceTexts().size(), expected.size());
  }
}

TEST_F(ResourceTreeTest, OtherKindsGiveTheirActionAndObjectType) {
  DeviceInfo device;
  RegKeyInfo key;
  Severity severity;
  vesktest::UnknownDataRecord unknown;
  // The id goes through int32_t because the expected text is signed; an id with its top bit set
  // appears as a negative number.
  auto typeLine = [](uint32_t iid) {
    return "vesk\tCResource::getAction:: FAIL !!! (l_pRes->m_pData->getIID() = " +
           std::to_string(static_cast<int32_t>(iid)) + ")";
  };
  // For files, Operation 1 gives 6 and 2 gives 5, while 0, 7 and -1 share action 2 without a trace
  // line. A missing action does not imply a default object type: the device still gives 21 and the
  // registry key 3.
  struct Case {
    const char* what;
    CResourcePtr resource;
    uint32_t action;
    uint32_t objectType;
    std::vector<std::string> lines;
  } cases[] = {
      {"file, Operation 0", fileResource(0), 2, 1, {}},
      {"file, Operation 1", fileResource(1), 6, 1, {}},
      {"file, Operation 2", fileResource(2), 5, 1, {}},
      {"file, Operation 7", fileResource(7), 2, 1, {}},
      {"file, Operation -1", fileResource(-1), 2, 1, {}},
      {"group", makeResource(nullptr, u"QXSystemData"), 0, 1,
       {"vesk\tCResource::getAction:: FAIL !!! name: QXSystemData"}},
      {"device", makeResource(&device), 0, 21, {typeLine(DeviceInfo::kIID)}},
      {"registry key", makeResource(&key), 0, 3, {typeLine(RegKeyInfo::kIID)}},
      {"severity", makeResource(&severity), 0, 1, {typeLine(Severity::kIID)}},
      {"unknown data", makeResource(&unknown), 0, 1, {typeLine(vesktest::UnknownDataRecord::kIID)}},
  };
  for (const Case& c : cases) {
    tesselsim::clearTrace();
    EXPECT_EQ(getResourceAction(*c.resource), c.action) << c.what;
    EXPECT_EQ(getResourceObjectType(*c.resource), c.objectType) << c.what;
    EXPECT_EQ(traceTexts(300), c.lines) << c.what;
  }
}

TEST_F(ResourceTreeTest, ReportCodesOfACountedResource) {
  // A null pointer is valid input: it gives object type 1 and action 0, and unlike a group it
  // leaves no trace line.
  EXPECT_EQ(GetReportObjectType(CResourcePtr()), 1u);
  EXPECT_EQ(GetResourceAction(CResourcePtr()), 0u);
  EXPECT_TRUE(traceTexts().empty());

  CResourcePtr kept = privilegeResource(12);
  EXPECT_EQ(GetReportObjectType(kept), 31u);
  EXPECT_EQ(GetResourceAction(kept), 24u);
  EXPECT_EQ(kept->refCount(), 1u);  // the call's reference is gone again

  // Handed the last reference, the call destroys the resource.
  const uint32_t blocks = tesselsim::heapLiveBlocks();
  CResourcePtr last = fileResource(1);
  // Shows that the resource really occupies heap blocks, without which the equal count after the
  // call would prove nothing.
  ASSERT_GT(tesselsim::heapLiveBlocks(), blocks);
  EXPECT_EQ(GetResourceAction(std::move(last)), 6u);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), blocks);
  CResourcePtr group = makeResource(nullptr, u"Grp");
  // The group's name must be read for the trace line before the handed-over reference is released.
  EXPECT_EQ(GetResourceAction(std::move(group)), 0u);
  EXPECT_EQ(traceTexts(300), (std::vector<std::string>{"vesk\tCResource::getAction:: FAIL !!! name: Grp"}));
}

TEST_F(ResourceTreeTest, ActionsOfSkeletonResources) {
  vesktest::ResourceRecordBuilder b;
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(b, {1, 7, 31});
  auto tree = load(b.root());
  EXPECT_EQ(GetResourceAction(tree->getPrivilege(7)), 49u);
  EXPECT_EQ(GetReportObjectType(tree->getPrivilege(7)), 1u);
  EXPECT_EQ(GetResourceAction(tree->getPrivilege(31)), 0u);
  EXPECT_EQ(GetReportObjectType(tree->getAuxPrivilege()), 5u);
  EXPECT_EQ(GetResourceAction(tree->getItem(ids.systemData)), 0u);
  // One line for each of the two zero actions, in call order. The object type calls add nothing.
  EXPECT_EQ(traceTexts(300), (std::vector<std::string>{"vesk\tCResource::getAction:: FAIL !!! (pPriv->m_nType = 31)",
                                                       "vesk\tCResource::getAction:: FAIL !!! name: QXSystemData"}));
}

}  // namespace
}  // namespace restreetest
