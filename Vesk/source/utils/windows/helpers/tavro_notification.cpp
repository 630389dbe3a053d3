#include "utils/windows/helpers/tavro_notification.h"

#include <cstring>
#include <new>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/windows/helpers/driver_message_bounds.h"
#include "vesk_platform/plexa.h"

namespace solvik::vesk {
namespace {

enum class Parameter { missing, present, malformed };

// The first word of a number parameter. A parameter too short for a word is read as
// missing rather than past its end; one whose size runs past the message is malformed.
Parameter parameterWord(void* message, const DriverMessageBounds& bounds, uint32_t id, uint32_t& word) {
  const PlexaEventParameter* parameter = Plexa_GEP(message, 0, id, 0);
  if (!parameter) return Parameter::missing;
  if (!bounds.holds(parameter)) return Parameter::malformed;
  if (parameter->Size < sizeof(uint32_t)) return Parameter::missing;
  std::memcpy(&word, PlexaParameterData(parameter), sizeof word);
  return Parameter::present;
}

void traceMalformed(tessel::IRoot* root, const DriverMessageBounds& bounds) {
  tessel::Trace(root, 300, "vesk\tMalformed message of %u bytes, skip tavro notification", bounds.length());
}

}  // namespace

tessel::result_t cVeskTavroNotification::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  auto& from = *static_cast<const cVeskTavroNotification*>(static_cast<const cRecord*>(source));
  if (&from == this) return 0;
  // The vector first: when it cannot be copied nothing has changed.
  if (tessel::result_t r = m_message.assign(from.m_message)) return r;
  m_processId = from.m_processId;
  m_threadId = from.m_threadId;
  m_accessAttributes = from.m_accessAttributes;
  m_resourceKind = from.m_resourceKind;
  m_value = from.m_value;
  m_hookId = from.m_hookId;
  m_mj = from.m_mj;
  m_mi = from.m_mi;
  m_flag = from.m_flag;
  return 0;
}

void cVeskTavroNotification::freeMessageCopy() {
  using Bytes = tessel::TesselVector<uint8_t>;
  m_message.~Bytes();
  new (&m_message) Bytes();
}

void SendTavroNotification(void* message, TavroResourceKind kind, uint32_t value) {
  tessel::IRoot* root = tessel::GetRoot();
  const PlexaEventHeader* header = Plexa_GEH(message);
  if (!header) {
    tessel::Trace(root, 350, "vesk\tNo message header or zero event size, skip tavro notification");
    return;
  }
  // The header's words, the event size and the parameters' sizes come from the driver:
  // they are believed only within the message the library delivered.
  const DriverMessageBounds bounds(message);
  if (!bounds.holds(header, sizeof *header)) {
    traceMalformed(root, bounds);
    return;
  }
  if (header->EventSize == 0) {
    tessel::Trace(root, 350, "vesk\tNo message header or zero event size, skip tavro notification");
    return;
  }
  if (!bounds.holds(header, header->EventSize)) {
    traceMalformed(root, bounds);
    return;
  }

  cVeskTavroNotification record;
  record.m_processId = header->ProcessId;
  record.m_threadId = header->ThreadId;
  record.m_hookId = header->HookId;
  record.m_mj = header->Mj;
  record.m_mi = header->Mi;
  record.m_flag = header->Flags & 1;
  record.m_resourceKind = kind;

  // The message from its first byte to the end of the event, which lies inside it.
  const uint32_t copyBytes =
      static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(header) - static_cast<const uint8_t*>(message)) +
      header->EventSize;
  if (record.m_message.resize(copyBytes) != 0) {
    tessel::Trace(root, 300, "vesk\tCan't allocate message copy, skip tavro notification");
    return;
  }
  std::memcpy(record.m_message.data(), message, copyBytes);

  switch (kind) {
    case kTavroFile:
    case kTavroRegistry: {
      uint32_t attributes = 0;
      Parameter read = parameterWord(message, bounds, kEventParamAccessAttributes, attributes);
      if (read == Parameter::missing) {
        tessel::Trace(root, 350, "vesk\tNo access attr for file/reg operation, skip tavro notification");
        record.freeMessageCopy();
        return;
      }
      uint32_t word = 0;
      if (read == Parameter::present) read = parameterWord(message, bounds, kEventParamValue, word);
      if (read == Parameter::malformed) {
        traceMalformed(root, bounds);
        record.freeMessageCopy();
        return;
      }
      record.m_accessAttributes = attributes;
      if (read == Parameter::present) record.m_value = word;
      break;
    }
    case kTavroSystem:
      record.m_value = value;
      break;
    default:
      tessel::Trace(root, 300, "vesk\tUnexpected resType=%d, skip tavro notification", static_cast<int32_t>(kind));
      record.freeMessageCopy();
      return;
  }

  tessel::Trace(root, 400, "vesk\tsend TAVRO notification, resType=%d", static_cast<int32_t>(kind));
  // The record lives on this stack: the payload is valid only during the send.
  if (root)
    root->second()->SendMessage(kTavroMessageClass, 0, nullptr, static_cast<tessel::IRecord*>(&record), 0xFFFFFFFFu);
  record.freeMessageCopy();
}

}  // namespace solvik::vesk
