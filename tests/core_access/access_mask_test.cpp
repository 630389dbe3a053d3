// The mask operations on their defining values, with the upper half carried from the
// first operand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/access_mask.h"

namespace {

using namespace solvik::vesk;

enum class Op { kDriver, kSettings, kStrip };

struct MaskCase {
  const char* name;
  Op op;
  AccessMask a;
  AccessMask b;  // unused by kStrip
  AccessMask expected;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class MaskOperation : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskOperation, GivesTheExpectedMask) {
  const MaskCase& c = GetParam();
  AccessMask got = c.op == Op::kDriver     ? MergeDriverAccessMask(c.a, c.b)
                   : c.op == Op::kSettings ? MergeSettingsAccessMask(c.a, c.b)
                                           : stripAccessMask(c.a);
  EXPECT_EQ(got, c.expected) << std::hex << "a=" << c.a << " b=" << c.b << " got=" << got;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskOperation,
    ::testing::Values(
        // Field 0 keeps its ask, field 1 takes deny and its log bit.
        MaskCase{"DriverAskWithDenyAndLog", Op::kDriver, 0x0001, 0x0070, 0x0071},
        // The log bit of field 0 comes from the second mask, not its (zero) decision.
        MaskCase{"DriverLogBitOfSecond", Op::kDriver, 0x0001, 0x0034, 0x0035},
        MaskCase{"DriverKeepsTheLargerDecision", Op::kDriver, 0x0003, 0x0001, 0x0003},
        MaskCase{"DriverEveryFieldRaised", Op::kDriver, 0x1010, 0x3333, 0x3333},
        // Bit 3 of the second mask is never taken.
        MaskCase{"DriverIgnoresUndefinedBitsOfSecond", Op::kDriver, 0x0000, 0x8888, 0x0000},
        MaskCase{"SettingsFillsOnlyUndefinedFields", Op::kSettings, 0x8881, 0x0333, 0x0331},
        MaskCase{"SettingsBothUndefinedKeepsFirst", Op::kSettings, 0x8888, 0x8888, 0x8888},
        // b's undefined field 2 leaves a's undefined; its defined fields come across
        // without bit 3.
        MaskCase{"SettingsMixed", Op::kSettings, 0x8888, 0x0F07, 0x0807},
        MaskCase{"SettingsDefinedFirstWins", Op::kSettings, 0x0001, 0x0333, 0x0001},
        MaskCase{"StripUndefinedBecomesAllow", Op::kStrip, 0x8C05, 0, 0x0405},
        // The upper 16 bits come from the first operand, whatever the second holds.
        MaskCase{"DriverCarriesUpperHalf", Op::kDriver, 0xABCD0001, 0x44440070, 0xABCD0071},
        MaskCase{"SettingsCarriesUpperHalf", Op::kSettings, 0xABCD8881, 0x5A5A0333, 0xABCD0331},
        MaskCase{"StripCarriesUpperHalf", Op::kStrip, 0xABCD8888, 0, 0xABCD0000}),
    [](const auto& info) { return std::string(info.param.name); });

struct PredicateCase {
  AccessMask mask;
  bool deniesEverything;
  bool definesSomething;
  bool undefinedField;
};

TEST(MaskPredicates, OverTheirEdges) {
  const PredicateCase cases[] = {
      {0x0000, false, false, false},
      {0x8888, false, false, true},  // undefined defines nothing
      {0x0004, false, true, false},  // a log bit alone defines something
      {0x7000, false, true, false},
      {0x3333, true, true, false},
      {0x3337, true, true, false},
      {0x3332, false, true, false},  // decision 2 is not deny
      {0xFFFF0000, false, false, false},
      {0x8881, false, true, true},
  };
  for (const PredicateCase& c : cases) {
    EXPECT_EQ(deniesEverything(c.mask), c.deniesEverything) << std::hex << c.mask;
    EXPECT_EQ(definesSomething(c.mask), c.definesSomething) << std::hex << c.mask;
    EXPECT_EQ(hasUndefinedField(c.mask), c.undefinedField) << std::hex << c.mask;
  }
  EXPECT_TRUE(raisesSomeDecision(0x0013, 0x0033));
  EXPECT_FALSE(raisesSomeDecision(0x0013, 0x0017)) << "a log bit is no decision";
}

}  // namespace
