#include "solvik/common/oru/module_count.h"

#include <atomic>

namespace oru {
namespace {
std::atomic<uint32_t> g_moduleObjects{0};
}

void IncrementModuleObjectCount() { g_moduleObjects.fetch_add(1, std::memory_order_relaxed); }
void DecrementModuleObjectCount() { g_moduleObjects.fetch_sub(1, std::memory_order_acq_rel); }
uint32_t ModuleObjectCount() { return g_moduleObjects.load(std::memory_order_acquire); }

}  // namespace oru
