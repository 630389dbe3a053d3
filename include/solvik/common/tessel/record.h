// The base of every serialisable record. The interface table at offset 0 is the record's
// slot table (slots 0 to 11 in the framework's order, the destructor after them); the
// header word follows at offset 4 and the class's fields from offset 8.
#pragma once

#include <cstdint>

#include "vesk_platform/tessel_record.h"

namespace tessel {

// Result codes of the assign convention.
inline constexpr result_t kRecordTypeMismatch = 0x8000005D;        // source of another class
inline constexpr result_t kRecordTypeMismatchStrict = 0x800000C0;  // the same, strict flag set
inline constexpr uint32_t kNoTypeId = 0xFFFFFFFF;

class cRecord : public IRecord {
 public:
  cRecord() noexcept = default;
  cRecord(const cRecord&) noexcept = default;
  cRecord& operator=(const cRecord&) noexcept = default;
  virtual ~cRecord() = default;

  uint32_t getIID() const override { return kNoTypeId; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kNoTypeId; }
  result_t assign(const IRecord*, bool, bool) override { return kRecordTypeMismatch; }
  // Every class shares this one: the target's assign with (this, strict, false).
  result_t assignTo(IRecord* target, bool strict) const final;
  uint32_t getSize() const override { return 8; }
  uint32_t slot5() const final { return 0; }
  void slot6() final {}
  result_t reset() final;
  // Nothing to bring up to date; classes with older layouts override them.
  void afterLoad(uint32_t, const char*) override {}
  void afterLoadVersion(uint32_t) override {}
  uint32_t slot10() const final { return 0; }
  uint32_t slot11() const final { return 0; }

  uint32_t header() const { return m_header; }
  void setHeader(uint32_t header) { m_header = header; }

 protected:
  // The first step of every class's assign: 0 when `source` is based on `typeId`, else
  // the convention's mismatch code (0x80000046 for no source).
  static result_t checkAssignSource(const IRecord* source, uint32_t typeId, bool strict);

 private:
  uint32_t m_header = 0;
};
static_assert(sizeof(cRecord) == 8);

}  // namespace tessel
