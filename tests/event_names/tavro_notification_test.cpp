// Tavro notifications of built driver messages: the posted record's words and message
// copy as the receiver sees them during the send, the skip lines, and the root heap.
#include "utils/windows/helpers/tavro_notification.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/plexa/control.h"
#include "platform/plexa/message_builder.h"
#include "solvik/common/tessel/process_records.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;
using plexasim::MessageBuilder;
using vesktest::VeskTest;

PlexaEventHeader eventHeader(uint32_t flags = 0x3) {
  PlexaEventHeader h{};
  h.DrvMark = 0xD0D0;
  h.HookId = 7;
  h.Mj = 3;
  h.Mi = 1;
  h.FilterId = 0x44;
  h.Flags = flags;
  h.Reserved28 = 0x28;
  h.ProcessId = 1234;
  h.ThreadId = 99;
  return h;
}

// What the receiver saw of the record during the send.
struct Posted {
  uint32_t words[14];  // the record's 56 bytes
  std::vector<uint8_t> message;
};

Posted decode(const std::vector<uint8_t>& payload) {
  Posted p{};
  if (payload.size() < sizeof p.words) return p;
  std::memcpy(p.words, payload.data(), sizeof p.words);
  p.message.assign(payload.begin() + sizeof p.words, payload.end());
  return p;
}

class Tavro : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    // The payload is valid only during the send: copy the record and its bytes then.
    tesselsim::setPayloadCopier(kTavroMessageClass, [](const void* payload) {
      auto* record = static_cast<const cVeskTavroNotification*>(static_cast<const tessel::IRecord*>(payload));
      const uint32_t bytes = record->m_message.byteSize();
      std::vector<uint8_t> out(cVeskTavroNotification::kSize + bytes);
      std::memcpy(out.data(), payload, cVeskTavroNotification::kSize);
      if (bytes) std::memcpy(out.data() + cVeskTavroNotification::kSize, record->m_message.data(), bytes);
      return out;
    });
    m_rootBlocks = tesselsim::heapLiveBlocks();
  }
  uint32_t m_rootBlocks = 0;
};

struct Case {
  const char* name;
  std::function<MessageBuilder()> message;
  int32_t kind;
  uint32_t value;
  // Null when nothing is sent.
  std::optional<std::vector<uint32_t>> words;  // offsets 8 to 40
  std::string line;                            // the one line written
  uint32_t lineLevel;
  std::vector<uint32_t> ids;  // parameters asked for
};

MessageBuilder withAttributes(uint32_t flags = 0x3) {
  return MessageBuilder().header(eventHeader(flags)).u32(0x03, 0x120089).u32(0x1A, 0x55).after({1, 2, 3, 4, 5});
}

TEST_F(Tavro, BuiltMessages) {
  const std::string sent0 = "vesk\tsend TAVRO notification, resType=0";
  const std::string noAttributes = "vesk\tNo access attr for file/reg operation, skip tavro notification";
  const std::string noHeader = "vesk\tNo message header or zero event size, skip tavro notification";
  using Words = std::vector<uint32_t>;
  auto file = [] { return withAttributes(); };
  auto registryWithoutValue = [] { return MessageBuilder().header(eventHeader(0x2)).u32(0x03, 0x20019).after({9, 9}); };
  auto headerFurtherIn = [] { return withAttributes().headerOffset(64); };
  auto noAccess = [] { return MessageBuilder().header(eventHeader()).u32(0x1A, 5); };
  auto shortAccess = [] { return MessageBuilder().header(eventHeader()).bytes(0x03, {1, 2}); };
  auto emptyEvent = [] { return withAttributes().eventSize(0); };
  const Words fileWords{1234, 99, 0x120089, 0, 0x55, 7, 3, 1, 1};
  // clang-format off
  const Case cases[] = {
      {"file", file, 0, 0xEEEE, fileWords, sent0, 400, {0x03, 0x1A}},
      {"registry without a value", registryWithoutValue, 1, 0xEEEE, Words{1234, 99, 0x20019, 1, 0, 7, 3, 1, 0},
       "vesk\tsend TAVRO notification, resType=1", 400, {0x03, 0x1A}},
      {"header further in", headerFurtherIn, 0, 0, fileWords, sent0, 400, {0x03, 0x1A}},
      {"system operation", file, 2, 0x200, Words{1234, 99, 0, 2, 0x200, 7, 3, 1, 1},
       "vesk\tsend TAVRO notification, resType=2", 400, {}},
      {"file without access attributes", noAccess, 0, 0, std::nullopt, noAttributes, 350, {0x03}},
      {"access attributes too short for a word", shortAccess, 1, 0, std::nullopt, noAttributes, 350, {0x03}},
      {"unexpected kind 3", file, 3, 0, std::nullopt, "vesk\tUnexpected resType=3, skip tavro notification", 300, {}},
      {"unexpected kind -1", file, -1, 0, std::nullopt, "vesk\tUnexpected resType=-1, skip tavro notification", 300,
       {}},
      {"zero event size", emptyEvent, 0, 0, std::nullopt, noHeader, 350, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plexasim::reset();
    tesselsim::clearTrace();
    const size_t sentBefore = tesselsim::sentMessages().size();
    plexasim::Message message = c.message().build();
    ASSERT_NE(message.data(), nullptr);

    SendTavroNotification(message.data(), static_cast<TavroResourceKind>(c.kind), c.value);

    auto lines = tesselsim::traceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.line);
    EXPECT_EQ(lines[0].level, c.lineLevel);
    std::vector<uint32_t> ids;
    for (auto& call : plexasim::parameterCalls()) {
      ids.push_back(call.id);
      EXPECT_EQ(call.context, 0u);
    }
    EXPECT_EQ(ids, c.ids);

    auto sent = tesselsim::sentMessages();
    ASSERT_EQ(sent.size(), sentBefore + (c.words ? 1u : 0u));
    if (c.words) {
      const auto& m = sent.back();
      EXPECT_EQ(m.messageClass, 0xA122EBFAu);
      EXPECT_EQ(m.id, 0u);
      EXPECT_EQ(m.context, nullptr);
      EXPECT_EQ(m.length, 0xFFFFFFFFu);
      Posted posted = decode(m.payload);
      EXPECT_EQ(posted.words[1], 1u) << "header word";
      EXPECT_EQ(std::vector<uint32_t>(posted.words + 2, posted.words + 11), *c.words);
      // The vector's words: a block holding the message up to the end of the event.
      EXPECT_EQ(posted.words[12], message.eventEnd());
      EXPECT_EQ(posted.message, message.bytes(0, message.eventEnd()));
      EXPECT_LT(message.eventEnd(), message.size()) << "bytes after the event stay out";
    }
    // The copy is freed once on every path.
    EXPECT_EQ(tesselsim::heapLiveBlocks(), m_rootBlocks);
  }
}

std::string malformedLine(const plexasim::Message& message) {
  char line[80];
  std::snprintf(line, sizeof line, "vesk\tMalformed message of %u bytes, skip tavro notification", message.size());
  return line;
}

// The event size and the parameters' size words against the length of the message the
// library delivered: an event that reaches its end exactly is copied whole; one past it,
// however far, makes the message malformed (a level-300 line, nothing sent, and no copy
// asked of the heap for the size claimed).
TEST_F(Tavro, SizesAreBoundedByTheMessage) {
  const uint32_t headerOffset = 16;
  const uint32_t messageBytes = withAttributes().build().size();
  const uint32_t wholeEvent = messageBytes - headerOffset;  // the event up to the message's last byte
  using Builder = std::function<MessageBuilder()>;
  const auto event = [&](uint32_t size) -> Builder { return [=] { return withAttributes().eventSize(size); }; };
  const std::vector<uint8_t> word{0x89, 0x00, 0x12, 0x00};
  struct SizeCase {
    const char* name;
    Builder message;
    int32_t kind;
    bool malformed;
    bool copied;  // whether the message copy was asked of the root heap
  };
  const SizeCase cases[] = {
      {"event reaching the message end", event(wholeEvent), 0, false, true},
      {"event one byte past the end", event(wholeEvent + 1), 0, true, false},
      {"event size 2^31 - 1", event(0x7FFFFFFF), 0, true, false},
      {"event size 2^31", event(0x80000000), 1, true, false},
      {"event size 2^32 - 1", event(0xFFFFFFFF), 2, true, false},
      // The parameters are read after the copy is made.
      {"access attributes past the end",
       [&] { return MessageBuilder().header(eventHeader()).u32(0x1A, 5).bytesSized(0x03, word, 0x80000000); }, 0, true,
       true},
      {"value past the end",
       [&] { return MessageBuilder().header(eventHeader()).u32(0x03, 1).bytesSized(0x1A, word, 5); }, 1, true, true},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    tesselsim::clearTrace();
    const size_t sentBefore = tesselsim::sentMessages().size();
    plexasim::Message message = c.message().build();
    ASSERT_NE(message.data(), nullptr);
    const uint64_t allocationsBefore = tesselsim::heapAllocations();

    SendTavroNotification(message.data(), static_cast<TavroResourceKind>(c.kind), 0);

    auto sent = tesselsim::sentMessages();
    if (c.malformed) {
      EXPECT_EQ(traceTexts(300), std::vector<std::string>{malformedLine(message)});
      EXPECT_TRUE(traceTexts(400).empty());
      EXPECT_EQ(sent.size(), sentBefore);
    } else {
      ASSERT_EQ(sent.size(), sentBefore + 1);
      EXPECT_EQ(decode(sent.back().payload).message, message.bytes()) << "the whole message";
    }
    EXPECT_EQ(tesselsim::heapAllocations() - allocationsBefore, c.copied ? 1u : 0u);
    EXPECT_EQ(tesselsim::heapLiveBlocks(), m_rootBlocks);
  }
}

// A library whose framing claims more than it delivered hands out a header that runs
// past the buffer: none of its words is read.
TEST_F(Tavro, AHeaderPastTheMessageEndIsMalformed) {
  plexasim::Message message = withAttributes().build();
  auto* bytes = static_cast<uint8_t*>(message.data());
  const uint32_t headerAt = message.size() - 20, claimed = message.size() + 64;
  std::memcpy(bytes + 4, &headerAt, 4);
  std::memcpy(bytes + 8, &claimed, 4);
  ASSERT_EQ(reinterpret_cast<uint8_t*>(Plexa_GEH(message.data())), bytes + headerAt);

  SendTavroNotification(message.data(), kTavroFile, 0);
  EXPECT_EQ(traceTexts(), std::vector<std::string>{malformedLine(message)});
  EXPECT_TRUE(tesselsim::sentMessages().empty());
  EXPECT_TRUE(plexasim::parameterCalls().empty());
}

TEST_F(Tavro, NoHeaderIsSkipped) {
  std::vector<uint8_t> unframed(64, 0);
  for (void* message : {static_cast<void*>(nullptr), static_cast<void*>(unframed.data())}) {
    tesselsim::clearTrace();
    SendTavroNotification(message, kTavroFile, 0);
    EXPECT_EQ(traceTexts(350),
              (std::vector<std::string>{"vesk\tNo message header or zero event size, skip tavro notification"}));
  }
  EXPECT_TRUE(tesselsim::sentMessages().empty());
}

TEST_F(Tavro, AMessageCopyThatCannotBeAllocatedSendsNothing) {
  plexasim::Message message = withAttributes().build();
  tesselsim::failHeapAllocation(1);
  SendTavroNotification(message.data(), kTavroFile, 0);
  EXPECT_EQ(traceTexts(300), (std::vector<std::string>{"vesk\tCan't allocate message copy, skip tavro notification"}));
  EXPECT_TRUE(traceTexts(400).empty());
  EXPECT_TRUE(tesselsim::sentMessages().empty());
  EXPECT_TRUE(plexasim::parameterCalls().empty());
  EXPECT_EQ(tesselsim::heapLiveBlocks(), m_rootBlocks);
}

TEST_F(Tavro, AFailedSendStillFreesTheCopy) {
  plexasim::Message message = withAttributes().build();
  tesselsim::failNextSend(0x80000040);
  SendTavroNotification(message.data(), kTavroRegistry, 0);
  EXPECT_EQ(tesselsim::sentMessages().size(), 1u);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), m_rootBlocks);
}

class TavroRecord : public VeskTest {};

TEST_F(TavroRecord, Operations) {
  cVeskTavroNotification source;
  source.m_processId = 1;
  source.m_threadId = 2;
  source.m_accessAttributes = 3;
  source.m_resourceKind = 1;
  source.m_value = 5;
  source.m_hookId = 6;
  source.m_mj = 7;
  source.m_mi = 8;
  source.m_flag = 1;
  ASSERT_EQ(source.m_message.resize(3), 0u);
  source.m_message[0] = 0xAB;
  source.setHeader(9);

  EXPECT_EQ(source.getIID(), 0xBF8D4100u);
  EXPECT_EQ(source.getSize(), 56u);
  EXPECT_TRUE(source.isBasedOn(0xBF8D4100));
  EXPECT_TRUE(source.isBasedOn(0xFFFFFFFF));
  EXPECT_FALSE(source.isBasedOn(0xBF8B8700));

  cVeskTavroNotification target;
  EXPECT_EQ(target.header(), 1u);
  EXPECT_EQ(target.assign(&source, false, true), 0u);
  EXPECT_EQ(target.m_processId, 0u) << "a test assign copies nothing";
  EXPECT_EQ(target.assign(&source, false, false), 0u);
  EXPECT_EQ(target.header(), 1u) << "the header word is not copied";
  EXPECT_EQ(
      std::memcmp(reinterpret_cast<const uint8_t*>(&target) + 8, reinterpret_cast<const uint8_t*>(&source) + 8, 36), 0);
  ASSERT_EQ(target.m_message.size(), 3u);
  EXPECT_NE(target.m_message.data(), source.m_message.data());
  EXPECT_EQ(target.m_message[0], 0xAB);

  // A copy that cannot get its bytes changes nothing.
  cVeskTavroNotification fresh;
  tesselsim::failHeapAllocation(1);
  EXPECT_NE(fresh.assign(&source, false, false), 0u);
  EXPECT_EQ(fresh.m_processId, 0u);
  EXPECT_TRUE(fresh.m_message.empty());

  cVeskProcessNotification other;
  EXPECT_EQ(target.assign(&other, false, false), 0x8000005Du);
  EXPECT_EQ(target.assign(&other, true, false), 0x800000C0u);

  // Freeing the copy leaves the vector's three words zero.
  target.freeMessageCopy();
  uint32_t vectorWords[3];
  std::memcpy(vectorWords, reinterpret_cast<const uint8_t*>(&target) + 44, sizeof vectorWords);
  EXPECT_EQ(vectorWords[0], 0u);
  EXPECT_EQ(vectorWords[1], 0u);
  EXPECT_EQ(vectorWords[2], 0u);
}

}  // namespace
