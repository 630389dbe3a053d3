#include "utils/windows/helpers/file_info_ex.h"

bool isSignedAndTrustedBy(const FileInfoEx& info, std::u16string_view vendor) {
  constexpr uint32_t kSignedAndTrusted = FileInfoEx::kSigned | FileInfoEx::kTrusted;
  if ((info.flags & kSignedAndTrusted) != kSignedAndTrusted) return false;
  return info.signerName.view().starts_with(vendor);
}

bool isSignedByMicrosoft(const FileInfoEx& info) { return isSignedAndTrustedBy(info, u"Microsoft"); }

bool isSignedByOwnVendor(const FileInfoEx& info) { return isSignedAndTrustedBy(info, kOwnVendorName); }
