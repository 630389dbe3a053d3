// The product's statistics records as the product hands them to the component: the
// statistics record of the task's statistics request (0xBF8D6000; the full form is also
// based on 0xBF8D1600) and the application-statistics record of the traffic update
// (0xBF8E4400). The component writes them by offset; a test reads the same offsets.
// The records' vectors hold the component's records, which this library does not know:
// whoever makes a record passes the function that ends one of its vectors. The system
// never includes this file.
#pragma once

#include <cstdint>

#include "vesk_platform/tessel_record.h"

namespace productsim {

class StatisticsRecord final : public tessel::IRecord {
 public:
  enum class Kind { kStatistics, kFullStatistics, kAppStatistics };
  static constexpr uint32_t kStatisticsIID = 0xBF8D6000;
  static constexpr uint32_t kFullStatisticsIID = 0xBF8D1600;
  static constexpr uint32_t kAppStatisticsIID = 0xBF8E4400;
  static constexpr uint32_t kSize = 0xA8;
  // Offsets the product fills or lets the component fill.
  static constexpr uint32_t kTrafficTotals = 0x40;     // two u64
  static constexpr uint32_t kAppConnections = 0x98;    // vector of per-process items
  static constexpr uint32_t kAppTrafficFirst = 0x08;   // vectors of per-application traffic
  static constexpr uint32_t kAppTrafficSecond = 0x14;

  // Ends the vector whose three words start at `vector` (destroys its elements, frees its
  // block); called for each vector of the record's kind when the record goes.
  using VectorRelease = void (*)(void* vector);

  explicit StatisticsRecord(Kind kind, VectorRelease release = nullptr);
  StatisticsRecord(const StatisticsRecord&) = delete;
  StatisticsRecord& operator=(const StatisticsRecord&) = delete;
  ~StatisticsRecord();

  uint32_t getIID() const override;
  bool isBasedOn(uint32_t typeId) const override;
  // Only the product copies its records; the component never assigns one.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  tessel::result_t assignTo(tessel::IRecord* target, bool strict) const override;
  uint32_t getSize() const override { return kSize; }
  uint32_t slot5() const override { return 0; }
  void slot6() override {}
  tessel::result_t reset() override;
  void afterLoad(uint32_t, const char*) override {}
  void afterLoadVersion(uint32_t) override {}
  uint32_t slot10() const override { return 0; }
  uint32_t slot11() const override { return 0; }

  Kind kind() const { return m_kind; }
  // The bytes of the record object at an offset (the slot table is at offset 0).
  void* at(uint32_t offset) { return reinterpret_cast<unsigned char*>(this) + offset; }
  const void* at(uint32_t offset) const { return reinterpret_cast<const unsigned char*>(this) + offset; }
  uint32_t word(uint32_t offset) const;
  uint64_t quad(uint32_t offset) const;

 private:
  void releaseVectors();

  [[maybe_unused]] uint32_t m_header = 1;  // the word after the slot table, as the product writes it
  alignas(8) unsigned char m_body[kSize - 8] = {};
  Kind m_kind;
  VectorRelease m_release;
};

}  // namespace productsim
