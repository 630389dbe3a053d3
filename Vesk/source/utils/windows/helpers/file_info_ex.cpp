#include "utils/windows/helpers/file_info_ex.h"

#include <string_view>

bool isSignedByMicrosoft(const FileInfoEx& info) {
  constexpr uint32_t kSignedAndTrusted = FileInfoEx::kSigned | FileInfoEx::kTrusted;
  if ((info.flags & kSignedAndTrusted) != kSignedAndTrusted) return false;
  return info.signerName.view().starts_with(std::u16string_view(u"Microsoft"));
}
