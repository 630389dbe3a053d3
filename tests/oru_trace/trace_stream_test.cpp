// Trace records and the stream that formats them, as the tracer stand-in sees them.
#include <climits>
#include <string>

#include "solvik/common/oru/trace_stream.h"
#include "support/vesk_test.h"

namespace {

using oru::TraceStream;
using vesktest::VeskTest;

class TraceStreamTest : public VeskTest {
 protected:
  orusim::Tracer& tracer() { return orusim::tracer(); }

  // The bytes of the only record committed so far.
  std::string onlyRecord() {
    // This check doesn't end the function, so the empty case is handled on the next line before
    // the first record is read.
    auto records = tracer().records();
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? std::string("<none>") : records[0].bytes;
  }

  // Runs the given writes on a fresh line and returns the bytes of its record. The inner block
  // ends before the record is read, so a second hand-over by the destructor, after Commit(), would
  // show up as a second record.
  template <class Write>
  std::string written(Write write, uint32_t level = 500) {
    // Clearing at the start lets a test call this many times and still find exactly one record. It
    // also leaves the last record in place for the caller to look at afterwards.
    tracer().clearRecords();
    {
      oru::TraceLine line(&tracer(), level);
      EXPECT_TRUE(line.active());
      write(line.stream());
      line.Commit();
    }
    return onlyRecord();
  }
};

enum class Kind { kUnsigned, kInt, kUInt64 };

// value is 64 bits wide so that one column can hold both negative ints and UINT_MAX. The largest
// unsigned 64-bit number doesn't fit there and needs big.
struct NumberCase {
  uint32_t flags;
  int32_t width;
  char fill;
  Kind kind;
  int64_t value;  // cast to the kind's type
  uint64_t big;   // the value for kUInt64
  const char* bytes;
};

constexpr uint32_t kDec = TraceStream::kDec, kHex = TraceStream::kHex, kOct = TraceStream::kOct,
                   kShow = TraceStream::kShowBase, kLeft = TraceStream::kLeft, kInternal = TraceStream::kInternal,
                   kRight = TraceStream::kRight;

// For 42 with a prefix the content is "0x2a", four characters, so width 8 leaves four fill
// characters to place. A minus sign is treated as a prefix: -5 at width 5 with internal gives "-",
// three zeros, "5". The magnitude of INT_MIN is one more than an int can hold, so it must be
// formed as an unsigned number. In the last row prefix and digits take 11 of 12 places, which
// leaves one zero between them.
const NumberCase kNumbers[] = {
    // padding first, then the prefix, by default; internal puts it between
    {kHex | kShow, 8, '0', Kind::kUnsigned, 42, 0, "00000x2a"},
    {kHex | kShow | kRight, 8, '0', Kind::kUnsigned, 42, 0, "00000x2a"},
    {kHex | kShow | kInternal, 8, '0', Kind::kUnsigned, 42, 0, "0x00002a"},
    {kHex | kShow | kLeft, 8, '0', Kind::kUnsigned, 42, 0, "0x2a0000"},
    {kHex, 0, ' ', Kind::kUnsigned, 0xABCDEF, 0, "abcdef"},
    {kHex | kShow, 0, ' ', Kind::kUnsigned, 0, 0, "0x0"},
    {kOct, 0, ' ', Kind::kUnsigned, 8, 0, "10"},
    {kOct | kShow, 0, ' ', Kind::kUnsigned, 8, 0, "010"},
    {kOct | kShow, 6, '_', Kind::kUnsigned, 8, 0, "___010"},
    {kDec | kShow, 0, ' ', Kind::kUnsigned, 42, 0, "42"},  // no prefix in decimal
    {kDec, 5, ' ', Kind::kUnsigned, 42, 0, "   42"},
    {kDec | kLeft, 5, '*', Kind::kUnsigned, 42, 0, "42***"},
    {kDec, 1, ' ', Kind::kUnsigned, 12345, 0, "12345"},  // width below the content pads nothing
    {kDec, -4, ' ', Kind::kUnsigned, 7, 0, "7"},         // a negative width too
    {kDec, 0, ' ', Kind::kUnsigned, 0, 0, "0"},
    {kDec, 0, ' ', Kind::kUnsigned, UINT_MAX, 0, "4294967295"},
    {TraceStream::kInitialFlags, 0, ' ', Kind::kUnsigned, 1234, 0, "1234"},
    // int: decimal takes the magnitude behind "-", the other bases the bit pattern
    {kDec, 0, ' ', Kind::kInt, -5, 0, "-5"},
    {kHex, 0, ' ', Kind::kInt, -5, 0, "fffffffb"},
    {kOct, 0, ' ', Kind::kInt, -1, 0, "37777777777"},
    {kDec, 5, ' ', Kind::kInt, -5, 0, "   -5"},
    {kDec | kInternal, 5, '0', Kind::kInt, -5, 0, "-0005"},
    {kDec | kLeft, 5, '.', Kind::kInt, -5, 0, "-5..."},
    {kDec, 0, ' ', Kind::kInt, INT_MIN, 0, "-2147483648"},
    {kDec, 0, ' ', Kind::kInt, INT_MAX, 0, "2147483647"},
    {kDec, 0, ' ', Kind::kInt, 0, 0, "0"},
    // 64-bit
    {kHex, 0, ' ', Kind::kUInt64, 0, 0xFFFFFFFFFFFFFFFFull, "ffffffffffffffff"},
    {kDec, 0, ' ', Kind::kUInt64, 0, 0xFFFFFFFFFFFFFFFFull, "18446744073709551615"},
    {kHex | kShow | kInternal, 12, '0', Kind::kUInt64, 0, 0x100000000ull, "0x0100000000"},
};

TEST_F(TraceStreamTest, NumbersByFlagsWidthAndFill) {
  for (const auto& c : kNumbers) {
    std::string bytes = written([&](TraceStream& s) {
      s.flags(c.flags);
      s.fill(c.fill);
      s.width(c.width);
      // The cast selects the overload of operator<< that is tested, and with it how a negative
      // number is treated.
      switch (c.kind) {
        case Kind::kUnsigned:
          s << static_cast<unsigned int>(c.value);
          break;
        case Kind::kInt:
          s << static_cast<int>(c.value);
          break;
        case Kind::kUInt64:
          s << static_cast<unsigned long long>(c.big);
          break;
      }
      EXPECT_EQ(s.width(), 0) << "width goes back to 0 after the item";
    });
    EXPECT_EQ(bytes, c.bytes) << "flags " << std::hex << c.flags << " width " << std::dec << c.width << " value "
                              << c.value;
  }
}

TEST_F(TraceStreamTest, WidthAppliesToOneItemOnly) {
  EXPECT_EQ(written([](TraceStream& s) {
              s.width(5);
              // Only 42 is padded, to "   42". The 7 and the "x" follow with nothing in between.
              s << 42u << 7u << "x";
            }),
            "   427x");
}

TEST_F(TraceStreamTest, InitialState) {
  oru::TraceLine line(&tracer(), 500);
  TraceStream& s = line.stream();
  EXPECT_EQ(s.flags(), 0x0201u);
  EXPECT_EQ(s.precision(), 6);
  EXPECT_EQ(s.width(), 0);
  EXPECT_EQ(s.fill(), ' ');
  EXPECT_EQ(s.capacity(), 512u);
  EXPECT_EQ(s.length(), 0u);
  // The buffer is requested when the line is constructed, before anything is written, and the
  // request carries the level of the line.
  auto log = tracer().bufferRequestLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].level, 500u);
  EXPECT_EQ(log[0].bytes, 512u);
}

struct BaseCase {
  uint32_t base;
  uint32_t value;
  const char* bytes;
};

TEST_F(TraceStreamTest, WriteUInt32ClampsTheBaseToTwoThroughSixteen) {
  // A base below 2 is taken as 2, so 5 gives 101, and one above 16 as 16, so 255 gives ff. The
  // last row shows that the base is compared as unsigned: read as -1 it would be raised to 2 and
  // give 11111111.
  const BaseCase cases[] = {
      {0, 5, "101"},  // would divide by zero
      {1, 5, "101"},  // would never end
      {2, 5, "101"},  {10, 255, "255"}, {16, 255, "ff"}, {17, 255, "ff"}, {36, 255, "ff"}, {39, 255, "ff"},
      {0xFFFFFFFF, 255, "ff"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(written([&](TraceStream& s) { s.WriteUInt32(c.value, c.base, nullptr, 0); }), c.bytes)
        << "base " << c.base;
  // 64-bit worker, same clamp
  EXPECT_EQ(written([](TraceStream& s) { s.WriteUInt64(5, 0, nullptr, 0); }), "101");
}

TEST_F(TraceStreamTest, CallerPrefixReplacesTheShowBasePrefix) {
  EXPECT_EQ(written([](TraceStream& s) {
              s.setf(TraceStream::kShowBase);
              // A prefix given by the caller is written as it stands, even with show-base on. A
              // null prefix of length 0 leaves the choice to the flags: 0x for base 16, 0 for base
              // 8.
              s.WriteUInt32(255, 16, "#", 1);
              s << ",";
              s.WriteUInt32(255, 16, nullptr, 0);
              s << ",";
              s.WriteUInt32(8, 8, nullptr, 0);
              s << ",";
              s.WriteUInt32(5, 2, nullptr, 0);  // no show-base prefix outside 8 and 16
            }),
            "#ff,0xff,010,101");
}

TEST_F(TraceStreamTest, WriteHexAndResultCode) {
  EXPECT_EQ(written([](TraceStream& s) {
              // WriteHex uses as many digits as the value needs, while WriteResultCode pads to
              // eight, so 42 gives 0x0000002a.
              s.WriteHex(0);
              s << " ";
              s.WriteHex(0xABC);
              s << " ";
              s.WriteResultCode(42);
              s << " ";
              s.WriteResultCode(0x80010102);
            }),
            "0x0 0xabc 0x0000002a 0x80010102");
}

TEST_F(TraceStreamTest, WriteResultCodeRestoresFlagsAndFill) {
  EXPECT_EQ(written([](TraceStream& s) {
              s.flags(TraceStream::kDec | TraceStream::kLeft | TraceStream::kShowBase);
              s.fill('*');
              // Left alignment and the '*' fill are set on the stream but mustn't affect the code,
              // which has its own zero-padded form. The 7 written afterwards shows that both are
              // in force again: "7**".
              s.WriteResultCode(0x1F);
              EXPECT_EQ(s.flags(), TraceStream::kDec | TraceStream::kLeft | TraceStream::kShowBase);
              EXPECT_EQ(s.fill(), '*');
              s.width(3);
              s << 7u;
            }),
            "0x0000001f7**");
}

TEST_F(TraceStreamTest, NullTextsWriteNull) {
  EXPECT_EQ(written([](TraceStream& s) {
              s << static_cast<const char*>(nullptr) << "|" << static_cast<const char16_t*>(nullptr) << "|";
              // The replacement text is padded like any other: "(null)" has six characters, so
              // width 8 puts two blanks in front.
              s.width(8);
              s << static_cast<const char*>(nullptr);
            }),
            "(null)|(null)|  (null)");
}

TEST_F(TraceStreamTest, NarrowTextPadding) {
  EXPECT_EQ(written([](TraceStream& s) {
              s.width(5);
              s << "ab";
              // The second argument names the group of bits to be replaced, so a new alignment
              // takes the place of the old one and the other flags stay.
              s.setf(TraceStream::kLeft, TraceStream::kAdjustField);
              s.width(4);
              s.fill('-');
              s << "cd" << "|";
              // Prefix and body come with their own lengths and are simply joined when nothing has
              // to be padded.
              s.WritePadded("pre", 3, "t", 1);  // width 0: no padding
              s.setf(TraceStream::kInternal, TraceStream::kAdjustField);
              s.width(6);
              // Prefix and body take three of six places, so three fill characters go between
              // them. The fill is still the '-' set earlier, since unlike the width it isn't reset
              // after an item.
              s.WritePadded("0x", 2, "1", 1);
            }),
            "   abcd--|pret0x---1");
}

TEST_F(TraceStreamTest, Utf16IsWrittenAsUtf8PaddedByUnits) {
  // é is one unit but two bytes; the smiley a pair (two units, four bytes); a lone high
  // surrogate three bytes.
  EXPECT_EQ(written([](TraceStream& s) {
              // One unit at width 4 gets three blanks, although the letter then takes two bytes.
              // The padded item is five bytes long.
              s.width(4);
              s << u"\u00e9";
              s << "|";
              s.setf(TraceStream::kLeft, TraceStream::kAdjustField);
              // The pair counts as two units, which leaves one blank, placed behind it by the left
              // flag.
              s.width(3);
              s << u"\U0001F600";
              s << "|";
              const char16_t lone[] = {0xD800, 0};
              // Half a pair is encoded like any other unit, as ED A0 80, and isn't replaced or
              // dropped.
              s << lone;
              s << "|";
              s.WriteUtf16(u"C:\\abc", 4);  // by length, not by terminator
              s.setf(TraceStream::kInternal, TraceStream::kAdjustField);
              s.width(3);
              s.fill('_');
              s << u"z";  // no prefix: internal pads first
            }),
            "   \xC3\xA9|\xF0\x9F\x98\x80 |\xED\xA0\x80|C:\\a__z");
}

TEST_F(TraceStreamTest, FailedCallLine) {
  // Both counters are read before the line is built, so the two checks below cover its
  // construction, the formatting and the commit. The text has to go straight into the tracer's
  // buffer.
  uint32_t heapBefore = static_cast<uint32_t>(winsim::heapAllocations());
  uint64_t allocatorBefore = orusim::allocator().allocations();
  std::string bytes = written(
      [](TraceStream& s) {
        s.WriteFailedCall("vesk\t[solvik::vesk::CVeskCore::resolveRuleListAsync] ",
                          "rc = m_threadPool->AddTask(task, 0) call failed", 0x80000040);
      },
      500);
  EXPECT_EQ(bytes,
            "vesk\t[solvik::vesk::CVeskCore::resolveRuleListAsync] rc = m_threadPool->AddTask(task, 0) call failed"
            ", result = 0x80000040 (Unexpected)");
  EXPECT_EQ(tracer().records()[0].level, 500u);
  EXPECT_EQ(winsim::heapAllocations(), heapBefore) << "a check-failure line never allocates";
  EXPECT_EQ(orusim::allocator().allocations(), allocatorBefore);

  // Prefix and expression are written with nothing between them, so a prefix has to bring its own
  // blank at the end. Null texts become (null). The code is shown as given, while its text follows
  // the range rule that ignores the top bit, so 0x00010005 gets the platform fallback.
  struct {
    oru::FailedCallInfo call;
    const char* bytes;
  } const cases[] = {
      {{nullptr, nullptr, 0}, "(null)(null), result = 0x00000000 (No error)"},
      {{"p ", "e", 0x80010106}, "p e, result = 0x80010106 (Wait abandoned)"},
      {{"p ", "e", 0x00010005}, "p e, result = 0x00010005 (Unknown platform result code)"},
      {{"p ", "e", 0x80000073}, "p e, result = 0x80000073 (Unknown result code)"},
  };
  for (const auto& c : cases) EXPECT_EQ(written([&](TraceStream& s) { s.WriteFailedCall(c.call); }), c.bytes);
}

TEST_F(TraceStreamTest, CheckFailureLine) {
  EXPECT_EQ(written([](TraceStream& s) {
              // In hex the line number 17 would read 11. The stream's own base must still be hex
              // once the call is done.
              s.setf(TraceStream::kHex, TraceStream::kBaseField);  // the line stays decimal
              s.WriteCheckFailure("a.cpp", 17, "m_lock.Init()", "((oru::sOk) == _result)");
              // WriteCheckFailure stops after "result = ", and the code is added by a separate
              // call. Without it the line ends there, as the second check shows.
              s.WriteResultCode(0x80000046);
              EXPECT_EQ(s.flags() & TraceStream::kBaseField, TraceStream::kHex);
            }),
            "a.cpp:17(m_lock.Init()),(((oru::sOk) == _result)) failed: result = 0x80000046");
  EXPECT_EQ(written([](TraceStream& s) { s.WriteCheckFailure(oru::CheckFailureInfo{nullptr, -1, nullptr, nullptr}); }),
            "(null):-1((null)),((null)) failed: result = ");
}

TEST_F(TraceStreamTest, RecordGrowsOnceTo1024For600Bytes) {
  std::string text(600, 'x');
  // The letters repeat every 26 bytes, so a lost or shifted part would change the text, which a
  // run of one letter could hide.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  {
    oru::TraceLine line(&tracer(), 400);
    // The first 300 bytes fit into 512. The second 300 need 600, so the buffer doubles to 1024
    // before they are written.
    line << std::string(text, 0, 300).c_str() << std::string(text, 300).c_str();
    EXPECT_EQ(line.stream().capacity(), 1024u);
    line.Commit();
  }
  auto log = tracer().bufferRequestLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].level, 400u);
  EXPECT_EQ(log[0].bytes, 512u);
  // Growth is asked for with 1000 in place of a level, while the finished record keeps the 400 it
  // was opened with.
  EXPECT_EQ(log[1].level, 1000u) << "growth in place";
  EXPECT_EQ(log[1].bytes, 1024u);
  EXPECT_TRUE(log[1].granted);
  EXPECT_EQ(onlyRecord(), text) << "contents kept across the growth, no terminator added";
  EXPECT_EQ(tracer().records()[0].level, 400u);
  EXPECT_EQ(tracer().outstandingBuffers(), 0u);
}

TEST_F(TraceStreamTest, GrowthTakesWhatIsNeededWhenMoreThanTwice) {
  std::string text(1500, 'q');
  {
    oru::TraceLine line(&tracer(), 400);
    line << text.c_str();
    line.Commit();
  }
  auto log = tracer().bufferRequestLog();
  ASSERT_EQ(log.size(), 2u);
  // Twice 512 is 1024, which is still too small for 1500, so exactly the needed size is requested
  // and not the next doubling.
  EXPECT_EQ(log[1].bytes, 1500u);
  EXPECT_EQ(onlyRecord(), text);
}

TEST_F(TraceStreamTest, RefusedGrowthDropsTheWriteAndEmptiesTheRecord) {
  std::string head(500, 'h');
  {
    oru::TraceLine line(&tracer(), 400);
    line << head.c_str();
    // Has to be set before the write that needs more room, because it applies to the next growth
    // request.
    tracer().refuseNextGrowth();
    line << std::string(100, 'd').c_str();  // needs 600 > 512: refused, dropped
    // The 500 bytes written earlier are given up together with the refused write. The stream stays
    // usable and begins again from nothing.
    EXPECT_EQ(line.stream().length(), 0u);
    EXPECT_EQ(line.stream().capacity(), 0u);
    line << "after" << 5u;
    line.Commit();
  }
  EXPECT_EQ(onlyRecord(), "after5") << "later writes start from an empty record";
  auto log = tracer().bufferRequestLog();
  // Only a minimum is checked: with the capacity at 0 the later writes may ask for room again, and
  // the test doesn't fix how many such requests there are.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1].level, 1000u);
  EXPECT_EQ(log[1].bytes, 1024u);
  EXPECT_FALSE(log[1].granted);
  EXPECT_EQ(tracer().outstandingBuffers(), 0u) << "the buffer stayed valid and went back on commit";
}

TEST_F(TraceStreamTest, OffLevelCostsOneTracerCallAndWritesNothing) {
  tracer().setLevelEnabled(600, false);
  {
    oru::TraceLine line(&tracer(), 600);
    EXPECT_FALSE(line.active());
    line << "never" << 5u << u"wide";
    // The larger helpers have to be harmless on an inactive line too, so callers need not check
    // active() before they use them.
    line.stream().WriteFailedCall("p", "e", 0x80000040);
    line.Commit();
  }
  // The single request is the one made at construction, which was refused. The writes and the
  // commit that follow don't go to the tracer again.
  EXPECT_EQ(tracer().bufferRequests(), 1u);
  EXPECT_EQ(tracer().commits(), 0u);
  EXPECT_TRUE(tracer().records().empty());
  EXPECT_EQ(tracer().references(), 0u) << "the record's reference was released";
}

TEST_F(TraceStreamTest, RefusedRecordAndNullTracer) {
  tracer().refuseNextRecord();
  {
    oru::TraceRecord record(&tracer(), 300);
    EXPECT_EQ(record.buffer(), nullptr);
    // The record holds its reference to the tracer even when no buffer was granted, and gives it
    // back when destroyed.
    EXPECT_EQ(tracer().references(), 1u) << "one reference while the record lives";
  }
  EXPECT_EQ(tracer().references(), 0u);
  // With no tracer at all the line is inactive, and writing or committing does nothing.
  oru::TraceLine none(nullptr, 300);
  EXPECT_FALSE(none.active());
  none << "x";
  none.Commit();
  EXPECT_TRUE(tracer().records().empty());
}

TEST_F(TraceStreamTest, RecordAndStreamOverIt) {
  {
    oru::TraceRecord record(&tracer(), 350);
    ASSERT_NE(record.buffer(), nullptr);
    // Declared after the record, so it is destroyed first, while the record still holds its
    // reference to the tracer.
    TraceStream stream(record.tracer(), record.buffer());
    stream << "pid=" << 4u;
    stream.Commit();
    // Commit() hands the buffer over, so later writes have nowhere to go. The second commit and
    // the destructor add nothing either, which is why one commit is counted.
    stream << "dropped after commit";
    stream.Commit();
  }
  EXPECT_EQ(tracer().commits(), 1u);
  EXPECT_EQ(onlyRecord(), "pid=4");
  EXPECT_EQ(tracer().records()[0].level, 350u);
}

TEST_F(TraceStreamTest, UncommittedStreamHandsItsRecordOverOnDestruction) {
  {
    oru::TraceLine line(&tracer(), 300);
    // There is no Commit() here. The destructor hands over what was written, so a line left early,
    // for example by an exception, still reaches the tracer.
    line << "partial";
  }
  EXPECT_EQ(onlyRecord(), "partial");
  EXPECT_EQ(tracer().outstandingBuffers(), 0u);
  EXPECT_EQ(tracer().references(), 0u);
}

TEST_F(TraceStreamTest, ReserveRefusesWrappedSizes) {
  oru::TraceLine line(&tracer(), 300);
  line << "abc";
  // Three bytes are in use, and 3 + 0xFFFFFFFF wraps to 2 in 32 bits, which would seem to fit into
  // 512. The size has to be checked for the wrap before it is compared with the capacity.
  EXPECT_EQ(line.stream().Reserve(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(line.stream().length(), 3u) << "a wrapped size drops the write and keeps the record";
  // Writing goes on after "abc". This differs from a refused growth, which empties the record.
  line << "d";
  line.Commit();
  EXPECT_EQ(onlyRecord(), "abcd");
}

}  // namespace
