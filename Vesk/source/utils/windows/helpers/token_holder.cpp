#include "utils/windows/helpers/token_holder.h"

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {

TokenHolder::~TokenHolder() { RevertImpersonation(*this); }

void RevertImpersonation(TokenHolder& holder) {
  if (holder.m_token == nullptr) return;
  // A thread left with the user's identity would act as that user from then on, so a
  // failed reset of the thread token falls back to RevertToSelf.
  if (!SetThreadToken(nullptr, nullptr) && !RevertToSelf())
    tessel::Trace(tessel::GetRoot(), 300, "vesk\tRevertImpersonation failed, error = %d",
                  static_cast<int>(GetLastError()));
  CloseHandle(holder.m_token);
  holder.m_token = nullptr;
}

}  // namespace solvik::vesk
