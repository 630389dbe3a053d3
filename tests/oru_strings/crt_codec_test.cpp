// The simulated C runtime's locale codec on its own.
#include "platform/windows/crt_codec_control.h"
#include "support/vesk_test.h"
#include "vesk_platform/crt_codec.h"

namespace {

class CrtCodec : public vesktest::VeskTest {};

TEST_F(CrtCodec, AsciiStandsForItselfAndNothingElseConverts) {
  char16_t unit = 0;
  EXPECT_EQ(crt_mbtowc(&unit, "A", 1), 1);
  EXPECT_EQ(unit, u'A');
  EXPECT_EQ(crt_mbtowc(&unit, "\x7F", 1), 1);
  EXPECT_EQ(crt_mbtowc(&unit, "\0", 1), 0);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(crt_mbtowc(&unit, "\x80", 1), -1);
  EXPECT_EQ(crt_mbtowc(&unit, "A", 0), -1);
  char out[CRT_MB_LEN_MAX];
  EXPECT_EQ(crt_wctomb(out, u'z'), 1);
  EXPECT_EQ(out[0], 'z');
  EXPECT_EQ(crt_wctomb(out, 0), 1);
  EXPECT_EQ(crt_wctomb(out, 0x80), -1);
  EXPECT_EQ(crt_wctomb(out, 0x1F600), -1);
}

TEST_F(CrtCodec, ATableAddsCharactersUntilReset) {
  winsim::installCrtCodecTable({{"\xE9", 0xE9}, {"\x82\xA0", 0x3042}});
  char16_t unit = 0;
  EXPECT_EQ(crt_mbtowc(&unit, "\x82\xA0", 2), 2);
  EXPECT_EQ(unit, 0x3042);
  EXPECT_EQ(crt_mbtowc(&unit, "\x82", 1), -1);  // cut
  char out[CRT_MB_LEN_MAX];
  EXPECT_EQ(crt_wctomb(out, 0x3042), 2);
  EXPECT_EQ(std::string(out, 2), "\x82\xA0");
  winsim::reset();
  EXPECT_EQ(crt_mbtowc(&unit, "\xE9", 1), -1);
  EXPECT_EQ(crt_wctomb(out, 0xE9), -1);
}

}  // namespace
