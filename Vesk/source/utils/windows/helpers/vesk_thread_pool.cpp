#include "solvik/common/helpers/thread_pool.h"

#include "solvik/common/oru/result_codes.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

using oru::failed;

uint32_t CVeskThreadPool::create(Holder& holder, uint32_t value1, uint32_t value2, uint32_t value3) {
  holder = nullptr;
  tessel::IRoot* root = tessel::GetRoot();
  if (!root) return oru::eNotInitialized;
  void* object = nullptr;
  uint32_t result = root->second()->CreateObject(&object, tessel::kIidThreadPool, tessel::kPluginThreadPool, 0);
  if (failed(result) || !object) return failed(result) ? result : oru::eUnexpected;
  holder = static_cast<tessel::IThreadPoolObject*>(object);

  const uint32_t three = 3;
  holder->SetPropertyU32(kPropertyValue1, value1);
  holder->SetPropertyBuffer(kPropertyFromBuffer, &three, sizeof three);
  holder->SetPropertyU32(kPropertyValue2, value2);
  holder->SetPropertyU32(kPropertyValue3, value3);
  holder->SetPropertyBool(kPropertyFlagSet, true);
  holder->SetPropertyBool(kPropertyFlagClear, false);
  holder->SetPropertyString(kPropertyName, "VESK", tessel::kCodePage8Bit);

  result = holder->FinishCreation();
  if (failed(result)) {
    holder->Close();
    holder = nullptr;
  }
  return result;
}

uint32_t CVeskThreadPool::AddTask(Holder& holder, Callback callback, const void* data) {
  if (!holder) return oru::eNotInitialized;
  uint32_t taskId = 0;  // the framework's; not needed afterwards
  uint32_t result = holder->AddTask(&taskId, callback, data, 4, 0);
  if (failed(result)) {
    tessel::Trace(tessel::GetRoot(), 300, "vesk\tCVeskThreadPool::AddTask: AddTask FAIL");
    return oru::eUnexpected;
  }
  return 0;
}

void CVeskThreadPool::destroy(Holder& holder) {
  if (!holder) return;
  holder->Close();
  holder = nullptr;
}
