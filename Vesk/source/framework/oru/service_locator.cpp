#include "solvik/common/oru/service_locator.h"

#include "solvik/common/tessel/root.h"

namespace ts_oru {

oru::IServiceLocator* GetSL() {
  tessel::IRoot* root = tessel::GetRoot();
  if (!root) return nullptr;
  return static_cast<oru::IServiceLocator*>(root->second()->GetPointerProperty(tessel::kPropertyServiceLocator));
}

}  // namespace ts_oru
