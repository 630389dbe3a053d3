#include "qxif/windows/CVeskDriverContext.h"

#include "qxif/windows/driver_results.h"

#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/result_codes.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/windows/helpers/driver_buffers.h"
#include "vesk_platform/plexa.h"

namespace solvik::windows::vesk {
namespace {

// Fixed source name of the registration check (never __FILE__, which carries a build path).
constexpr const char kSource[] = "CVeskDriverContext";
constexpr int32_t kRegisterLine = 236;

// The library's registration constants; their meaning is the library's own.
constexpr uint32_t kRegisterArgument1 = 1000;
constexpr uint32_t kRegisterArgument2 = 0x32;
constexpr uint32_t kRegisterArgument3 = 0x208;
constexpr uint32_t kRegisterArgument4 = 0;
constexpr uint32_t kRegisterArgument5 = 3;
constexpr uint32_t kRegisterTrailing = 0;

}  // namespace

void CVeskDriverContext::clientRegister() {
  const int32_t r = DRV_ClientRegister(&m_clientHandle, kRegisterArgument1, kRegisterArgument2, kRegisterArgument3,
                                       kRegisterArgument4, kRegisterArgument5, &solvik::vesk::countedHeapAlloc,
                                       &solvik::vesk::countedHeapFree, kRegisterTrailing);
  if (r >= 0) return;
  oru::result_t code = oru::eUnspecified;
  if (isWrappedWin32Error(r)) {
    code = codeOfWrappedWin32Error(r);
    if (oru::succeeded(code)) return;
  }
  throw oru::CheckResultFailedException(kSource, kRegisterLine, code);
}

void CVeskDriverContext::clientUnregister() {
  if (!m_clientHandle) return;
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tCVeskDriverContext::clientUnregister: unregister client");
  DRV_UNREG(&m_clientHandle);
  m_clientHandle = nullptr;
}

}  // namespace solvik::windows::vesk
