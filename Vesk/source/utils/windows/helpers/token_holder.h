// An impersonation token taken on by the calling thread. Releasing it puts the thread
// back to its own identity and closes the handle; the holder does that itself when its
// owner leaves, also when an exception passes, so no path keeps a borrowed identity.
#pragma once

#include "vesk_platform/win32.h"

namespace solvik::vesk {

class TokenHolder {
 public:
  TokenHolder() = default;
  ~TokenHolder();
  TokenHolder(const TokenHolder&) = delete;
  TokenHolder& operator=(const TokenHolder&) = delete;

  HANDLE token() const { return m_token; }
  bool empty() const { return m_token == nullptr; }

 private:
  friend void RevertImpersonation(TokenHolder& holder);
  friend bool ImpersonateProcessToken(HANDLE process, TokenHolder& holder);

  HANDLE m_token = nullptr;
};

// Nothing when the holder is empty. Otherwise the thread's token goes back to none
// (RevertToSelf when that fails), the handle is closed and the holder emptied. Must run
// on the thread that filled the holder.
void RevertImpersonation(TokenHolder& holder);

}  // namespace solvik::vesk
