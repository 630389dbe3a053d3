#include "utils/windows/helpers/driver_message_bounds.h"

#include <cstdint>

#include "vesk_platform/win32.h"

namespace solvik::vesk {

DriverMessageBounds::DriverMessageBounds(const void* message) : m_begin(static_cast<const uint8_t*>(message)) {
  if (!message) return;
  const SIZE_T size = HeapSize(GetProcessHeap(), 0, message);
  if (size != static_cast<SIZE_T>(-1)) m_length = static_cast<uint32_t>(size);
}

bool DriverMessageBounds::holds(const void* at, uint64_t bytes) const {
  // Addresses as numbers: `at` may lie anywhere, before the message too.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(m_begin);
  const uintptr_t p = reinterpret_cast<uintptr_t>(at);
  if (!m_begin || p < begin) return false;
  const uint64_t offset = p - begin;
  return offset <= m_length && bytes <= m_length - offset;
}

bool DriverMessageBounds::holds(const PlexaEventParameter* parameter) const {
  return holds(parameter, sizeof(PlexaEventParameter)) &&
         holds(parameter, uint64_t(kPlexaParameterDataOffset) + parameter->Size);
}

}  // namespace solvik::vesk
