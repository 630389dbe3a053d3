// Catch routines: what each turns a thrown object into, and the record it logs.
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/windows/crt_codec_control.h"
#include "solvik/common/oru/allocate.h"
#include "solvik/common/oru/catch.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/text.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

constexpr uint32_t kUnknown = 0x80000072;
constexpr char kNoRecord[] = "<no record>";

struct NullWhat : std::exception {
  const char* what() const noexcept override { return nullptr; }
};

struct Row {
  const char* name;
  std::function<void()> raise;
  uint32_t plain;       // ManageException / ExceptionToResultCode
  uint32_t tagged;      // ManageTaggedException
  const char* logged;   // text behind the prefix, or kNoRecord
};

const Row kRows[] = {
    {"require", [] { throw oru::contract::RequireViolation("r.cpp", 1); }, 0x80000073, kUnknown,
     "RequireViolation - . At r.cpp(1) "},
    {"invariant", [] { throw oru::contract::InvariantViolation("i.cpp", 2); }, 0x80000074, kUnknown,
     "InvariantViolation - . At i.cpp(2) "},
    {"ensure", [] { throw oru::contract::EnsureViolation("e.cpp", 3); }, 0x80000075, kUnknown,
     "EnsureViolation - . At e.cpp(3) "},
    {"result code", [] { throw oru::ResultCodeException(u"open", "x.cpp", 3, 0x80010102); }, 0x80010102, 0x80010102,
     "ResultCodeException - open: 0x80010102 (File not found). At x.cpp(3) "},
    {"stored zero", [] { throw oru::ResultCodeException("z.cpp", 4, 0); }, 0x80000040, 0,
     "ResultCodeException - 0x00000000 (No error). At z.cpp(4) "},
    {"positive code", [] { throw oru::ResultCodeException("p.cpp", 5, 1); }, 1, 1,
     "ResultCodeException - 0x00000001 (False). At p.cpp(5) "},
    {"check result", [] { throw oru::CheckResultFailedException("a.cpp", 7, 0x80000046); }, 0x80000046, 0x80000046,
     "CheckResultFailedException - 0x80000046 (Invalid argument). At a.cpp(7) "},
    {"get interface", [] { throw oru::GetInterfaceException(0x6ef3329b, 0x8000004c); }, 0x8000004c, 0x8000004c,
     "GetInterfaceException - 0x8000004c (Not found): iid = 0x6ef3329b. At oru/rtl/error_handling/objclient(110) "},
    {"create instance", [] { throw oru::CreateInstanceException(0x10, 0x80000041); }, 0x80000041, 0x80000041,
     "CreateInstanceException - 0x80000041 (Out of memory): iid = 0x00000010. At oru/rtl/error_handling/objclient(84) "},
    {"system", [] { throw oru::SystemException(u"OpenProcess", "s.cpp", 9, 0x80000045); }, 0x80000045, 0x80000045,
     "SystemException - OpenProcess: 0x80000045 (Access denied). At s.cpp(9) "},
    {"check failed", [] { throw oru::CheckFailedException("c.cpp", 9); }, kUnknown, kUnknown,
     "CheckFailedException - . At c.cpp(9) "},
    {"bad allocation", [] { oru::ThrowBadAllocation(); }, 0x80000041, 0x80000041, "bad allocation"},
    {"std bad_alloc", [] { throw std::bad_alloc(); }, 0x80000041, 0x80000041, "std::bad_alloc"},
    {"length error", [] { throw std::length_error("oru::basic_string_t::insert"); }, 0x80000041, kUnknown,
     "oru::basic_string_t::insert"},
    {"out of range", [] { throw std::out_of_range("oru::basic_string_t::erase_impl"); }, kUnknown, kUnknown,
     "oru::basic_string_t::erase_impl"},
    {"bad cast", [] { throw oru::bad_cast(); }, kUnknown, kUnknown, "bad cast"},
    {"null what", [] { throw NullWhat(); }, kUnknown, kUnknown, "(null)"},
    {"integer", [] { throw 5; }, kUnknown, kUnknown, kNoRecord},
    {"text", [] { throw "text"; }, kUnknown, kUnknown, kNoRecord},
};

class CatchRoutines : public VeskTest {
 protected:
  orusim::Tracer& tracer() { return orusim::tracer(); }

  template <class Routine>
  uint32_t caught(const std::function<void()>& raise, Routine routine) {
    try {
      raise();
    } catch (...) {
      return routine();
    }
    ADD_FAILURE() << "nothing thrown";
    return 0;
  }

  // The only record logged since the last call, or kNoRecord.
  std::string takeRecord() {
    auto records = tracer().records();
    tracer().clearRecords();
    EXPECT_LE(records.size(), 1u);
    if (records.empty()) return kNoRecord;
    EXPECT_EQ(records[0].level, 300u);
    return records[0].bytes;
  }

  static std::string expected(const char* prefix, const char* logged) {
    return std::string(logged) == kNoRecord ? std::string(kNoRecord) : std::string(prefix) + logged;
  }
};

TEST_F(CatchRoutines, ClassificationTable) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(caught(row.raise, [&] { return oru::ManageException(&tracer(), "vesk\t[C::m] "); }), row.plain);
    EXPECT_EQ(takeRecord(), expected("vesk\t[C::m] ", row.logged));

    EXPECT_EQ(caught(row.raise, [&] { return oru::ManageException(&tracer(), nullptr); }), row.plain);
    EXPECT_EQ(takeRecord(), expected("", row.logged));

    EXPECT_EQ(caught(row.raise, [&] { return oru::ManageExceptionImpl(&tracer(), "P: ", 300); }), row.plain);
    EXPECT_EQ(takeRecord(), expected("P: ", row.logged));

    EXPECT_EQ(caught(row.raise, [] { return oru::ExceptionToResultCode(); }), row.plain);
    EXPECT_EQ(takeRecord(), kNoRecord);

    EXPECT_EQ(caught(row.raise, [&] { return oru::ManageTaggedException(&tracer()); }), row.tagged);
    EXPECT_EQ(takeRecord(), expected("vesk", row.logged)) << "the tag has no tab";

    // No tracer: nothing logged, same codes.
    EXPECT_EQ(caught(row.raise, [] { return oru::ManageException(nullptr, "P: "); }), row.plain);
    EXPECT_EQ(caught(row.raise, [] { return oru::ManageTaggedException(nullptr); }), row.tagged);
    EXPECT_EQ(takeRecord(), kNoRecord);
  }
  EXPECT_EQ(tracer().references(), 0u) << "every tracer reference was released";
  EXPECT_EQ(tracer().outstandingBuffers(), 0u);
}

TEST_F(CatchRoutines, LevelIsTheCallersForTheImplAnd300Otherwise) {
  caught([] { throw oru::CheckFailedException("c.cpp", 1); }, [&] { return oru::ManageExceptionImpl(&tracer(), "", 500); });
  auto records = tracer().records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, 500u);
  tracer().setLevelEnabled(300, false);
  EXPECT_EQ(caught([] { throw oru::CheckFailedException("c.cpp", 1); }, [&] { return oru::ManageException(&tracer(), ""); }),
            kUnknown);
  EXPECT_EQ(tracer().records().size(), 1u) << "level off: nothing more logged";
}

TEST_F(CatchRoutines, RefusedRecordLogsNothingAndStillMaps) {
  tracer().refuseNextRecord();
  EXPECT_EQ(caught([] { throw oru::CheckResultFailedException("a.cpp", 7, 0x80000046); },
                   [&] { return oru::ManageException(&tracer(), "P: "); }),
            0x80000046u);
  EXPECT_TRUE(tracer().records().empty());
  EXPECT_EQ(tracer().references(), 0u);
}

TEST_F(CatchRoutines, NestedChainIsLoggedOuterFirst) {
  auto raise = [] {
    oru::CheckFailedException innermost("z.cpp", 3);
    oru::ResultCodeException inner(u"inner", "i.cpp", 2, 0x80010102);
    inner.setNested(innermost);
    oru::CheckResultFailedException outer("o.cpp", 1, 0x80000040);
    outer.setNested(inner);
    throw outer;
  };
  EXPECT_EQ(caught(raise, [&] { return oru::ManageException(&tracer(), "P: "); }), 0x80000040u);
  EXPECT_EQ(takeRecord(),
            "P: CheckResultFailedException - 0x80000040 (Unexpected). At o.cpp(1) ;"
            "ResultCodeException - inner: 0x80010102 (File not found). At i.cpp(2) ;"
            "CheckFailedException - . At z.cpp(3) ");
  EXPECT_EQ(caught(raise, [&] { return oru::ManageTaggedException(&tracer()); }), 0x80000040u);
  EXPECT_EQ(takeRecord().substr(0, 34), "veskCheckResultFailedException - 0");
}

TEST_F(CatchRoutines, DisplayTextFailuresAreAbsorbedPerEntry) {
  // A non-ASCII source path fails the first conversion, a non-ASCII message the last;
  // neither stops the chain or the routine.
  auto raise = [] {
    oru::ResultCodeException tail(u"tail", "t.cpp", 4, 0x8000004C);
    oru::ResultCodeException inner(u"caf\u00e9", "i.cpp", 2, 0x8000004C);
    inner.setNested(tail);
    oru::CheckResultFailedException outer("src/caf\xC3\xA9.cpp", 1, 0x80000046);
    outer.setNested(inner);
    throw outer;
  };
  EXPECT_EQ(caught(raise, [&] { return oru::ManageException(&tracer(), "P: "); }), 0x80000046u);
  EXPECT_EQ(takeRecord(),
            "P: <Exception display text conversion error>;<Exception display text conversion error>;"
            "ResultCodeException - tail: 0x8000004c (Not found). At t.cpp(4) ");

  // A locale that has these characters logs them in its own bytes.
  winsim::installCrtCodecTable({{"\xC3", 0x00C3}, {"\xA9", 0x00A9}, {"\xE9", 0x00E9}});
  EXPECT_EQ(caught(raise, [&] { return oru::ManageException(&tracer(), "P: "); }), 0x80000046u);
  EXPECT_EQ(takeRecord(),
            "P: CheckResultFailedException - 0x80000046 (Invalid argument). At src/caf\xC3\xA9.cpp(1) ;"
            "ResultCodeException - caf\xE9: 0x8000004c (Not found). At i.cpp(2) ;"
            "ResultCodeException - tail: 0x8000004c (Not found). At t.cpp(4) ");
}

TEST_F(CatchRoutines, AllocationFailureWhileLoggingIsAbsorbed) {
  uint32_t code = caught([] { throw oru::GetInterfaceException(0x6ef3329b, 0x8000004c); },
                         [&] {
                           winsim::failHeapAllocation(1);  // the display text's first block
                           return oru::ManageException(&tracer(), "P: ");
                         });
  winsim::failHeapAllocation(0);
  EXPECT_EQ(code, 0x8000004Cu);
  EXPECT_EQ(takeRecord(), "P: <Exception display text conversion error>");
}

TEST_F(CatchRoutines, OutsideACatchBlockGivesUnexpected) {
  EXPECT_EQ(oru::ExceptionToResultCode(), 0x80000040u);
  EXPECT_EQ(oru::ManageException(&tracer(), "P: "), 0x80000040u);
  EXPECT_TRUE(tracer().records().empty());
}

TEST_F(CatchRoutines, ObjectConstruction) {
  auto raise = [] { throw oru::GetInterfaceException(0x9CCA5603, 0x8000004C); };
  EXPECT_EQ(caught(raise, [] { return oru::ManageObjectConstructionException(&orusim::locator()); }), 0x8000004Cu);
  EXPECT_EQ(takeRecord(),
            "Exception during object construction: GetInterfaceException - 0x8000004c (Not found): iid = 0x9cca5603. "
            "At oru/rtl/error_handling/objclient(110) ");
  EXPECT_EQ(orusim::locator().requests(oru::ITracer::iid), 1u);
  EXPECT_EQ(tracer().references(), 0u) << "the tracer from the locator was released";

  // A locator that refuses the tracer: classified, nothing logged.
  orusim::locator().failService(oru::ITracer::iid, 0x8000004C);
  EXPECT_EQ(caught(raise, [] { return oru::ManageObjectConstructionException(&orusim::locator()); }), 0x8000004Cu);
  EXPECT_EQ(caught([] { throw oru::ResultCodeException("z.cpp", 1, 0); },
                   [] { return oru::ManageObjectConstructionException(&orusim::locator()); }),
            0x80000040u);
  EXPECT_EQ(caught([] { throw 1; }, [] { return oru::ManageObjectConstructionException(nullptr); }), kUnknown);
  EXPECT_EQ(takeRecord(), kNoRecord);
}

TEST_F(CatchRoutines, StandardExceptionsOfOurOwnText) {
  // The framework's own bad allocation and bad cast are what the log shows.
  orusim::allocator().failAllocation(1);
  EXPECT_EQ(caught([] { oru::Allocate(&orusim::allocator(), 64); }, [&] { return oru::ManageException(&tracer(), "P: "); }),
            0x80000041u);
  EXPECT_EQ(takeRecord(), "P: bad allocation");
  EXPECT_EQ(caught([] { oru::text::NarrowToWide("caf\xE9"); }, [&] { return oru::ManageException(&tracer(), "P: "); }),
            kUnknown);
  EXPECT_EQ(takeRecord(), "P: bad cast");
}

}  // namespace
