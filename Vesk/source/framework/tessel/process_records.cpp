#include "solvik/common/tessel/process_records.h"

namespace solvik::vesk {

tessel::result_t cVeskRunningAppInfo::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  auto& from = *static_cast<const cVeskRunningAppInfo*>(static_cast<const cRecord*>(source));
  if (&from == this) return 0;
  // The vector first: when it cannot be copied nothing has changed.
  if (tessel::result_t r = m_words.assign(from.m_words)) return r;
  setHeader(from.header());
  m_customGroup = from.m_customGroup;
  m_group = from.m_group;
  m_reserved = from.m_reserved;
  m_defaultGroup = from.m_defaultGroup;
  m_raisedByLaunchChain = from.m_raisedByLaunchChain;
  m_customRules = from.m_customRules;
  return 0;
}

tessel::result_t cVeskProcessNotification::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  // Bytes 4 to 39 only: a longer sender object keeps its tail to itself.
  auto& from = *static_cast<const cVeskProcessNotification*>(static_cast<const cRecord*>(source));
  setHeader(from.header());
  static_cast<ProcessNotificationFields&>(*this) = static_cast<const ProcessNotificationFields&>(from);
  return 0;
}

}  // namespace solvik::vesk
