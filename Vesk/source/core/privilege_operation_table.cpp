#include "core/privilege_operation_table.h"

#include <array>

#include "config/records/data/cPrivilege.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/lock_traits.h"

namespace solvik::vesk {
namespace {

struct OperationRow {
  uint32_t type;
  uint32_t functionMajor;
  uint32_t functionMinor;
};

// The product's table, row by row; each type's operations keep the order of its rows.
// Types without a row have no operations.
constexpr std::array<OperationRow, 52> kOperationRows = {{
    {13, 51, 3}, {41, 66, 6}, {40, 66, 5}, {39, 66, 4}, {38, 66, 3}, {37, 66, 2}, {36, 66, 2},
    {35, 66, 1}, {7, 80, 0},  {23, 49, 0}, {5, 49, 0},  {18, 15, 0}, {18, 81, 0}, {18, 82, 0},
    {16, 38, 0}, {24, 20, 0}, {6, 0, 0},   {14, 21, 0}, {14, 48, 0}, {11, 23, 0}, {3, 16, 0},
    {9, 3, 0},   {9, 50, 0},  {9, 40, 0},  {4, 11, 0},  {4, 13, 0},  {4, 50, 0},  {4, 8, 0},
    {43, 63, 0}, {34, 61, 0}, {17, 39, 0}, {17, 71, 0}, {17, 72, 0}, {17, 73, 0}, {17, 74, 0},
    {27, 45, 0}, {32, 44, 0}, {32, 47, 0}, {33, 44, 0}, {33, 47, 0}, {19, 44, 0}, {19, 47, 0},
    {10, 44, 0}, {10, 47, 0}, {26, 17, 0}, {26, 44, 0}, {26, 47, 0}, {2, 3, 0},   {2, 0, 0},
    {2, 50, 0},  {45, 3, 0},  {22, 3, 0},
}};

}  // namespace

PrivilegeOperationTable::PrivilegeOperationTable() {
  for (const OperationRow& row : kOperationRows)
    m_byType[row.type].push_back(PrivilegeOperation{row.functionMajor, row.functionMinor});
  if (tessel::result_t r = m_lock.init()) throw oru::CheckResultFailedException(kSource, kLockFailureLine, r);
}

void PrivilegeOperationTable::rebuild(const std::vector<CResourcePtr>& privileges) {
  OperationMap built;
  for (const CResourcePtr& resource : privileges) {
    const tessel::IRecord* data = resource ? resource->data() : nullptr;
    // Only a privilege record has a type to read; any other data would be misread.
    if (!data || data->getIID() != cPrivilege::kIID) continue;
    auto operations = m_byType.find(static_cast<const cPrivilege&>(*data).m_nType);
    if (operations == m_byType.end()) continue;
    PrivilegeOperationList& entry = built[resource->id()];
    entry.insert(entry.end(), operations->second.begin(), operations->second.end());
  }
  {
    oru::RwLock::ExclusiveHolder hold(m_lock);
    m_byResource.swap(built);
  }
  // The replaced map goes here, outside the lock.
}

bool PrivilegeOperationTable::getPrivilegeOperations(uint32_t resId, PrivilegeOperationList& out) const {
  oru::RwLock::SharedHolder hold(m_lock);
  auto entry = m_byResource.find(resId);
  if (entry == m_byResource.end()) return false;
  out.insert(out.end(), entry->second.begin(), entry->second.end());
  return true;
}

}  // namespace solvik::vesk
