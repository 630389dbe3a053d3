// Tells the product's system activity monitor (Tavro) about a decided driver event: a
// record with the event's header words, its access attributes and value, and a copy of
// the driver message up to the end of the event, posted through the framework root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

// Kinds of the notification: what the event's object is.
enum TavroResourceKind : int32_t {
  kTavroFile = 0,
  kTavroRegistry = 1,
  kTavroSystem = 2,  // the value is the caller's (the verdict)
};

inline constexpr uint32_t kTavroMessageClass = 0xA122EBFA;
inline constexpr uint32_t kEventParamAccessAttributes = 0x03;
inline constexpr uint32_t kEventParamValue = 0x1A;

// Fields of cVeskTavroNotification after the record header (offset 8 of the record).
struct TavroNotificationFields {
  uint32_t m_processId = 0;                 // 8
  uint32_t m_threadId = 0;                  // 12
  uint32_t m_accessAttributes = 0;          // 16
  int32_t m_resourceKind = 0;               // 20
  uint32_t m_value = 0;                     // 24
  uint32_t m_hookId = 0;                    // 28
  uint32_t m_mj = 0;                        // 32
  uint32_t m_mi = 0;                        // 36
  uint32_t m_flag = 0;                      // 40: bit 0 of the header's Flags
  tessel::TesselVector<uint8_t> m_message;  // 44: the message up to the end of the event
};
static_assert(std::is_standard_layout_v<TavroNotificationFields>);
static_assert(sizeof(TavroNotificationFields) == 48);
static_assert(offsetof(TavroNotificationFields, m_processId) == 8 - 8);
static_assert(offsetof(TavroNotificationFields, m_threadId) == 12 - 8);
static_assert(offsetof(TavroNotificationFields, m_accessAttributes) == 16 - 8);
static_assert(offsetof(TavroNotificationFields, m_resourceKind) == 20 - 8);
static_assert(offsetof(TavroNotificationFields, m_value) == 24 - 8);
static_assert(offsetof(TavroNotificationFields, m_hookId) == 28 - 8);
static_assert(offsetof(TavroNotificationFields, m_mj) == 32 - 8);
static_assert(offsetof(TavroNotificationFields, m_mi) == 36 - 8);
static_assert(offsetof(TavroNotificationFields, m_flag) == 40 - 8);
static_assert(offsetof(TavroNotificationFields, m_message) == 44 - 8);
static_assert(sizeof(tessel::TesselVector<uint8_t>) == 12);

class cVeskTavroNotification : public tessel::cRecord, public TavroNotificationFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D4100;
  static constexpr uint32_t kSize = 56;

  cVeskTavroNotification() { setHeader(1); }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // The nine words from offset 8 by value and the byte vector; the header stays.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // Frees the message copy on the root heap and leaves the vector's words zero, so
  // the destructor has nothing more to free.
  void freeMessageCopy();
};
static_assert(sizeof(cVeskTavroNotification) == cVeskTavroNotification::kSize);

// Posts the notification of one driver message (message class 0xA122EBFA). Kinds 0
// and 1 need the access-attribute parameter and take the value from parameter 0x1A;
// kind 2 takes `value`. Every skip is traced; nothing is reported to the caller.
// `message` is a buffer the driver client library delivered (a block of the process
// heap): an event or a parameter that runs past its length makes the message malformed,
// skipped with a level-300 line, and nothing outside it is read or copied.
void SendTavroNotification(void* message, TavroResourceKind kind, uint32_t value);

}  // namespace solvik::vesk
