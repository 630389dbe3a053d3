#include "config/resources/resource_actions.h"

#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "config/resources/resource_action_table.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

// Driver actions of a file resource, by its Operation word.
constexpr uint32_t kFileActionOperation1 = 6;
constexpr uint32_t kFileActionOperation2 = 5;
constexpr uint32_t kFileActionDefault = 2;

template <class Record>
const Record& as(const tessel::IRecord* record) {
  return *static_cast<const Record*>(static_cast<const tessel::cRecord*>(record));
}

}  // namespace

uint32_t getResourceAction(const CResource& resource) {
  const tessel::IRecord* data = resource.data();
  if (!data) {
    // The line is written even when the name cannot be read: it then shows empty.
    tessel::TesselString name;
    resource.getName(name);
    tessel::Trace(tessel::GetRoot(), 300, "vesk\tCResource::getAction:: FAIL !!! name: %S", name.c_str());
    return kNoAction;
  }
  const uint32_t typeId = data->getIID();
  if (typeId == cResourceData::kIID) {
    switch (as<cResourceData>(data).Operation) {
      case 1:
        return kFileActionOperation1;
      case 2:
        return kFileActionOperation2;
      default:
        return kFileActionDefault;
    }
  }
  if (typeId == cPrivilege::kIID) {
    const uint32_t type = as<cPrivilege>(data).m_nType;
    const PrivilegeActionRow* row = findPrivilegeAction(type);
    if (row && row->action != kNoAction) return row->action;
    tessel::Trace(tessel::GetRoot(), 300, "vesk\tCResource::getAction:: FAIL !!! (pPriv->m_nType = %d)", type);
    return kNoAction;
  }
  tessel::Trace(tessel::GetRoot(), 300, "vesk\tCResource::getAction:: FAIL !!! (l_pRes->m_pData->getIID() = %d)",
                typeId);
  return kNoAction;
}

uint32_t getResourceObjectType(const CResource& resource) {
  const tessel::IRecord* data = resource.data();
  if (!data) return kObjectTypeFile;
  switch (data->getIID()) {
    case DeviceInfo::kIID:
      return kObjectTypeDevice;
    case RegKeyInfo::kIID:
      return kObjectTypeRegistryKey;
    case cResourceData::kIID:
      return kObjectTypeFile;
    case cPrivilege::kIID: {
      const PrivilegeActionRow* row = findPrivilegeAction(as<cPrivilege>(data).m_nType);
      return row ? row->objectType : kUnknownPrivilegeObjectType;
    }
    default:
      return kObjectTypeFile;
  }
}

}  // namespace solvik::vesk
