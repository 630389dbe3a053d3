#include "core/access_entry.h"

#include "solvik/common/oru/allocate.h"

namespace solvik::vesk {

AccessEntryPtr makeAccessEntry() {
  AccessEntry* entry = AccessEntry::createZeroed();
  if (!entry) oru::ThrowBadAllocation();
  return AccessEntryPtr(entry, false);
}

ProcessAccessEntryPtr makeProcessAccessEntry() {
  ProcessAccessEntry* entry = ProcessAccessEntry::createZeroed();
  if (!entry) oru::ThrowBadAllocation();
  return ProcessAccessEntryPtr(entry, false);
}

}  // namespace solvik::vesk
