// The product's module services as the module calls them: the module information
// provider (0x06B550A8) and its module objects, and the antivirus bases service
// (0xB44E3135). Each interface begins with AddRef, Release and QueryInterface; the
// N-th virtual is place N, with placeholders where a place is not used.
#pragma once

#include <cstdint>

#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/product.h"

namespace product {

inline constexpr oru::iid_t kIidModuleInfoProvider = 0x06B550A8;
inline constexpr oru::iid_t kIidAvBasesService = 0xB44E3135;

#define VESK_PRODUCT_PLACEHOLDER(n) \
  virtual oru::result_t reserved##n() { return oru::eNotImplemented; }

// What a module object tells of its file and signature (the caller's record is filled
// from it; texts come back through TextOut as everywhere in product.h). Flags: 0x4 signed with a valid signature, 0x8 trusted.
struct ModuleSignature {
  uint32_t flags;
  uint32_t word1;
  uint32_t word2;
  uint32_t word3;
  TextOut* firstName;   // may be null: not wanted
  TextOut* signerName;  // may be null: not wanted
};

class IModuleInfo : public oru::IObject {
 public:
  VESK_PRODUCT_PLACEHOLDER(3)
  // place 4: the module's path.
  virtual oru::result_t GetModulePath(TextOut* path) = 0;
  VESK_PRODUCT_PLACEHOLDER(5)
  VESK_PRODUCT_PLACEHOLDER(6)
  // place 7: the file and signature information; 0 on success.
  virtual oru::result_t GetModuleSignature(ModuleSignature* signature) = 0;

 protected:
  ~IModuleInfo() = default;
};

class IModuleInfoProvider : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidModuleInfoProvider;
  VESK_PRODUCT_PLACEHOLDER(3)
  // place 4: the module object of a file path (zero-terminated; "" is allowed), one
  // reference in *module on success.
  virtual oru::result_t GetModuleInfoByPath(const char16_t* path, IModuleInfo** module) = 0;

 protected:
  ~IModuleInfoProvider() = default;
};

// Filled by the bases service; the caller zeroes it first.
struct AvBasesInfo {
  uint64_t basesDate;
  uint32_t recordCount;
  uint32_t reserved;
};
static_assert(sizeof(AvBasesInfo) == 16);

class IAvBasesService : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidAvBasesService;
  // place 3
  virtual oru::result_t GetBasesInfo(AvBasesInfo* info) = 0;

 protected:
  ~IAvBasesService() = default;
};

#undef VESK_PRODUCT_PLACEHOLDER

}  // namespace product
