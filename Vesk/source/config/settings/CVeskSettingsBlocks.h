// The two sub-records of the component settings record: the firewall switches and the
// external categorizer's paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

struct FirewallBlockFields {
  uint32_t state = 1;            // 8
  uint32_t flags = 0x70AEF;      // 12
  uint32_t guiSettings = 0;      // 16: bit 0 is the ask path's apply-to-all choice
  uint32_t filteringMode = 1;    // 20
  uint32_t workingMode = 3;      // 24
  uint32_t askMode = 0;          // 28
};
static_assert(std::is_standard_layout_v<FirewallBlockFields>);
static_assert(sizeof(FirewallBlockFields) == 32 - 8);
static_assert(offsetof(FirewallBlockFields, state) == 8 - 8);
static_assert(offsetof(FirewallBlockFields, flags) == 12 - 8);
static_assert(offsetof(FirewallBlockFields, guiSettings) == 16 - 8);
static_assert(offsetof(FirewallBlockFields, filteringMode) == 20 - 8);
static_assert(offsetof(FirewallBlockFields, workingMode) == 24 - 8);
static_assert(offsetof(FirewallBlockFields, askMode) == 28 - 8);

// The firewall configuration's six words.
class cVeskSettingsBlock0F : public tessel::cRecord, public FirewallBlockFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D0F00;
  static constexpr uint32_t kSize = 32;

  cVeskSettingsBlock0F() noexcept { setHeader(1); }
  cVeskSettingsBlock0F(const cVeskSettingsBlock0F& source) noexcept : cVeskSettingsBlock0F() { copyFields(source); }
  cVeskSettingsBlock0F& operator=(const cVeskSettingsBlock0F& source) noexcept {
    copyFields(source);
    return *this;
  }
  ~cVeskSettingsBlock0F() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // A source of another type: 0x800000C0 with `strict`, else 0x8000005D; `testOnly`: 0
  // without copying; else the six words.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  void copyFields(const cVeskSettingsBlock0F& source) noexcept {
    static_cast<FirewallBlockFields&>(*this) = static_cast<const FirewallBlockFields&>(source);
  }
};
static_assert(sizeof(cVeskSettingsBlock0F) == cVeskSettingsBlock0F::kSize);

struct CategorizerBlockFields {
  tessel::TesselString indexPath;  // 8
  tessel::TesselString cachePath;  // 20
  uint32_t configValue = 0;        // 32: handed to the categorizer with the two paths
};
static_assert(std::is_standard_layout_v<CategorizerBlockFields>);
static_assert(sizeof(CategorizerBlockFields) == 36 - 8);
static_assert(offsetof(CategorizerBlockFields, indexPath) == 8 - 8);
static_assert(offsetof(CategorizerBlockFields, cachePath) == 20 - 8);
static_assert(offsetof(CategorizerBlockFields, configValue) == 32 - 8);

// The external categorizer's index path, cache path and value.
class cVeskSettingsBlock42 : public tessel::cRecord, public CategorizerBlockFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D4200;
  static constexpr uint32_t kSize = 36;

  cVeskSettingsBlock42() noexcept { setHeader(1); }
  // Header word 1 and the source's fields; a path that cannot get memory stays empty.
  cVeskSettingsBlock42(const cVeskSettingsBlock42& source) : cVeskSettingsBlock42() { copyFields(source); }
  cVeskSettingsBlock42& operator=(const cVeskSettingsBlock42& source) {
    copyFields(source);
    return *this;
  }
  // Frees both paths on the root heap.
  ~cVeskSettingsBlock42() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // As the firewall block, copying the two paths and the value.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // Each path emptied when the source's is empty, else copied with its terminator; a
  // path that cannot get memory keeps its old text. The value is copied in every case.
  // The first heap code is returned.
  tessel::result_t copyFields(const cVeskSettingsBlock42& source);
};
static_assert(sizeof(cVeskSettingsBlock42) == cVeskSettingsBlock42::kSize);

}  // namespace solvik::vesk
