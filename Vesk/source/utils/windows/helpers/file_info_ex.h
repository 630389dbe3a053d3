// The file and signature record a module object fills, and the tests for a module signed
// and trusted as Microsoft's or as the maker's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "solvik/common/oru/string.h"

struct FileInfoEx {
  static constexpr uint32_t kSigned = 0x4;   // signed, the signature valid
  static constexpr uint32_t kTrusted = 0x8;  // and trusted

  uint32_t flags = 0;
  uint32_t info1 = 0;
  uint32_t info2 = 0;
  uint32_t info3 = 0;
  oru::wstring_t commonName;
  oru::wstring_t signerName;

  // The two strings free themselves.
  ~FileInfoEx() = default;
};
static_assert(sizeof(FileInfoEx) == 80);
static_assert(offsetof(FileInfoEx, flags) == 0);
static_assert(offsetof(FileInfoEx, info1) == 4);
static_assert(offsetof(FileInfoEx, info2) == 8);
static_assert(offsetof(FileInfoEx, info3) == 12);
static_assert(offsetof(FileInfoEx, commonName) == 16);
static_assert(offsetof(FileInfoEx, signerName) == 48);

// The maker's own vendor name as its signatures carry it.
inline constexpr std::u16string_view kOwnVendorName = u"Solvik Vendor";
static_assert(kOwnVendorName.size() == 13);

// Both 0x4 and 0x8 set, and the signer's name begins with exactly `vendor` (so it is at
// least as long). Case counts: a signer that spells the vendor otherwise is another one.
bool isSignedAndTrustedBy(const FileInfoEx& info, std::u16string_view vendor);
// ... by "Microsoft".
bool isSignedByMicrosoft(const FileInfoEx& info);
// ... by kOwnVendorName.
bool isSignedByOwnVendor(const FileInfoEx& info);
