#include "core/process_modules_enum.h"

#include "solvik/common/oru/exceptions.h"
#include "utils/windows/helpers/driver_buffers.h"
#include "vesk_platform/plexa.h"

namespace solvik::vesk {
namespace {

// Fixed source name (never __FILE__, which carries a build path).
constexpr const char kSource[] = "process_modules_enum";
constexpr int32_t kEnumLine = 67;

}  // namespace

ProcessModulesEnum::OwnedBuffer::~OwnedBuffer() { countedHeapFree(0, &data); }

ProcessModulesEnum::ProcessModulesEnum(windows::vesk::CVeskDriverService& driverService, uint32_t pid) {
  driverService.queryProcessModules(pid, m_buffer);
}

bool ProcessModulesEnum::next(ProcessModule& module) {
  ProcessModule step;
  const int32_t r =
      DRV_EnumModuleInfo(m_buffer.data, m_buffer.size, &m_cursor, &step.path, &step.base, &step.size, &step.extra);
  if (r == kPlexaEnumEnd || r == kPlexaEnumEndAlternative) return false;
  if (r < 0) throw oru::SystemException(u"Failed to enum process modules", kSource, kEnumLine, static_cast<oru::result_t>(r));
  if (!step.path) step.path = u"";
  module = step;
  return true;
}

}  // namespace solvik::vesk
