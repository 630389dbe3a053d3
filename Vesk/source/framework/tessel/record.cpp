#include "solvik/common/tessel/record.h"

#include <new>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_string.h"

namespace tessel {

result_t cRecord::assignTo(IRecord* target, bool strict) const {
  if (!target) return 0x80000046;
  return target->assign(this, strict, false);
}

result_t cRecord::checkAssignSource(const IRecord* source, uint32_t typeId, bool strict) {
  if (!source) return 0x80000046;
  if (!source->isBasedOn(typeId)) return strict ? kRecordTypeMismatchStrict : kRecordTypeMismatch;
  return 0;
}

result_t cRecord::reset() {
  IRoot* root = GetRoot();
  if (!root) return kNoRoot;
  const TypeDescriptor* descriptor = nullptr;
  result_t r = root->GetTypeDescriptor(&descriptor, getIID());
  if (r) return r;
  const FieldTypeOps* ops = descriptor && descriptor->typeOps ? *descriptor->typeOps : nullptr;
  if (!ops) return 0x8000004C;
  // The row works on the whole object (the slot table is at its start); it destroys
  // this object and builds a default one in the same place, so nothing of `this` may
  // be touched in between.
  uint32_t header = m_header;
  void* self = static_cast<IRecord*>(this);
  ops->destroy(self);
  ops->construct(self, nullptr);
  std::launder(static_cast<cRecord*>(static_cast<IRecord*>(self)))->m_header = header;
  return 0;
}

}  // namespace tessel
