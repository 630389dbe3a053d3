/*
 * Owns one record, copied and released through the root; without a root, release keeps the
 * pointer, so a later call can still free it.
 */
#include "solvik/common/tessel/record_ptr.h"

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_string.h"

namespace tessel {

void cRecordPtr::release() {
  if (!m_record) return;
  IRoot* root = GetRoot();
  if (!root) return;
  root->ReleaseRecord(m_record);
  m_record = nullptr;
}

result_t cRecordPtr::assign(const IRecord* source) {
  if (source == m_record) return 0;
  IRoot* root = GetRoot();
  if (!root) return kNoRoot;
  if (!source) {
    release();
    return 0;
  }
  // After this, CopyRecord receives either null or a record of the source's own type.
  if (m_record && m_record->getIID() != source->getIID()) release();
  return root->CopyRecord(&m_record, source);
}

}  // namespace tessel
