// Taking on the identity of another process's user on the calling thread. The token
// goes into a TokenHolder, which gives it back when its owner leaves.
#pragma once

#include <cstdint>

#include "utils/windows/helpers/token_holder.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {

// The thread impersonates the user of `process` (opened with at least
// PROCESS_QUERY_INFORMATION). Callers pass an empty holder.
bool ImpersonateProcessToken(HANDLE process, TokenHolder& holder);

// Releases what the holder holds, then impersonates the user of process `pid`.
bool ImpersonateProcessByPid(uint32_t pid, TokenHolder& holder);

// Releases what the holder holds, then impersonates the interactive user: the user of
// the first explorer.exe in snapshot order that runs in the active console session
// from the Windows folder (see IsInteractiveExplorer). False when there is none.
bool ImpersonateExplorerUser(TokenHolder& holder);

// Whether an open process (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ) is the shell
// of the interactive user: it runs in the active console session and its image is
// <Windows folder>\explorer.exe, case ignored. Any program can be named explorer.exe,
// so the name alone must not choose whose identity is borrowed.
bool IsInteractiveExplorer(HANDLE process, uint32_t pid);

}  // namespace solvik::vesk
