// The two signer tests: Microsoft's modules and the maker's own, both needing a valid,
// trusted signature and the vendor's exact name at the start of the signer's.
#include <string>

#include "names_test.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/file_info_ex.h"

namespace {

using namestest::printable;

class SignersTest : public vesktest::VeskTest {};

TEST_F(SignersTest, BothTrustBitsAndTheVendorsExactNameAtTheStart) {
  const std::u16string own(kOwnVendorName);
  struct Case {
    uint32_t flags;
    std::u16string signer;
    bool microsoft;
    bool ownVendor;
  };
  const Case cases[] = {
      {0xC, u"Microsoft Windows", true, false},
      {0xC, u"Microsoft", true, false},
      {0xFF, u"Microsoft Corporation", true, false},
      {0xC, u"MICROSOFT", false, false},
      {0xC, u"Micro", false, false},
      {0xC, u" Microsoft", false, false},
      {0xC, own, false, true},
      {0xC, own + u" Lab", false, true},
      {0xFF, own, false, true},
      // One unit short, another case, a blank first: another signer.
      {0xC, own.substr(0, own.size() - 1), false, false},
      {0xC, u"SOLVIK VENDOR", false, false},
      {0xC, u" " + own, false, false},
      {0xC, u"", false, false},
      // Signed but not trusted, trusted but not signed, neither.
      {0x4, u"Microsoft Windows", false, false},
      {0x8, u"Microsoft Windows", false, false},
      {0x4, own, false, false},
      {0x8, own, false, false},
      {0x0, own, false, false},
  };
  for (const Case& c : cases) {
    FileInfoEx info;
    info.flags = c.flags;
    info.signerName = c.signer.c_str();
    SCOPED_TRACE("flags " + std::to_string(c.flags) + " signer \"" + printable(c.signer) + '"');
    EXPECT_EQ(isSignedByMicrosoft(info), c.microsoft);
    EXPECT_EQ(isSignedByOwnVendor(info), c.ownVendor);
  }
}

// A signer name from outside may hold anything; the test reads only its start.
TEST_F(SignersTest, OutsideSignerNamesAreReadSafely) {
  using namespace std::string_view_literals;
  FileInfoEx info;
  info.flags = FileInfoEx::kSigned | FileInfoEx::kTrusted;
  info.signerName = oru::wstring_t(u"Microsoft\0\xD800"sv);
  EXPECT_TRUE(isSignedByMicrosoft(info));
  info.signerName = oru::wstring_t(u"Micro\0soft"sv);
  EXPECT_FALSE(isSignedByMicrosoft(info));
  info.signerName = oru::wstring_t(std::u16string(0x10000, u'\xDC00'));
  EXPECT_FALSE(isSignedByMicrosoft(info));
  EXPECT_FALSE(isSignedByOwnVendor(info));
}

}  // namespace
