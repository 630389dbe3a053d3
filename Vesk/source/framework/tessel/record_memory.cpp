/*
 * Allocates and frees record blocks through the root's second() object; without a root, allocation
 * gives kNoRoot and FreeRecordMemory leaves the block alone.
 */
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace tessel {

result_t AllocateRecordMemory(void** out, uint32_t bytes) {
  *out = nullptr;
  IRoot* root = GetRoot();
  if (!root) return kNoRoot;
  return root->second()->Allocate(out, bytes);
}

void FreeRecordMemory(void* block) {
  if (!block) return;
  if (IRoot* root = GetRoot()) root->second()->Free(block);
}

bool HaveRecordMemory() { return GetRoot() != nullptr; }

}  // namespace tessel
