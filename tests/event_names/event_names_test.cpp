// Object names of driver events over built driver messages: Win32 file paths through
// the volume table, redirector paths, registry names, and names or volumes whose sizes
// do not fit their texts.
#include "utils/windows/helpers/event_names.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/plexa/control.h"
#include "platform/plexa/message_builder.h"
#include "platform/windows/wtext.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_string.h"
#include "solvik/common/tessel/tessel_string_text.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/driver_buffers.h"

namespace {

using namespace solvik::vesk;
using plexasim::MessageBuilder;
using vesktest::VeskTest;
using winsim::detail::narrow;

constexpr char16_t kVolume2[] = u"\\Device\\HarddiskVolume2";
constexpr char16_t kFile[] = u"\\Device\\HarddiskVolume2\\Windows\\a.txt";
constexpr uint32_t kContext = 0x5A5A0001;
void* const kClient = reinterpret_cast<void*>(0xC11E47);

std::u16string text(const tessel::TesselString& s) { return std::u16string(s.c_str(), s.length()); }

std::vector<uint8_t> unitsOf(std::u16string_view text) {
  std::vector<uint8_t> out(text.size() * 2);
  std::memcpy(out.data(), text.data(), out.size());
  return out;
}

class EventNames : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    plexasim::setVolumeName(kVolume2, u"C:");
  }
  // The parameter ids asked for, in order.
  static std::vector<uint32_t> idsAsked() {
    std::vector<uint32_t> out;
    for (auto& call : plexasim::parameterCalls()) out.push_back(call.id);
    return out;
  }
};

struct PathCase {
  const char* name;
  MessageBuilder message;
  bool secondFile = false;
  uint32_t flags = 0;
  bool answer = true;
  std::u16string path;                        // the output (u"stale" when untouched)
  std::vector<uint32_t> ids;                  // parameters asked for
  std::optional<std::u16string> deviceAsked;  // what Plexa_GVN was given, when it was called
};

MessageBuilder fileMessage(const std::u16string& name = kFile, const std::u16string& volume = kVolume2) {
  return MessageBuilder().text(0x0B, name).text(0x15, volume);
}

TEST_F(EventNames, FilePaths) {
  const std::u16string dev = kVolume2;
  const std::vector<uint32_t> first{0x0B, 0x15};
  const MessageBuilder secondFile = MessageBuilder()
                                        .text(0x0B, u"\\Device\\HarddiskVolume9\\first.txt")
                                        .text(0x15, u"\\Device\\HarddiskVolume9")
                                        .text(0x0C, u"\\Device\\HarddiskVolume2\\second.txt")
                                        .text(0x16, kVolume2);
  const auto named = [](const std::u16string& name) { return MessageBuilder().text(0x0B, name); };
  const auto withVolumeSize = [](uint32_t size) {
    return MessageBuilder().text(0x0B, kFile).textSized(0x15, kVolume2, size);
  };
  const uint32_t net = kFileFlagNetworkRedirector;
  // clang-format off
  const PathCase cases[] = {
      {"local file", fileMessage(), false, 0, true, u"C:\\Windows\\a.txt", first, dev},
      {"second file", secondFile, true, 0, true, u"C:\\second.txt", {0x0C, 0x16}, dev},
      {"device in another case", fileMessage(u"\\DEVICE\\HARDDISKVOLUME2\\Windows\\a.txt"), false, 0, true,
       u"C:\\Windows\\a.txt", first, dev},
      {"lanman redirector", named(u"\\Device\\LanmanRedirector\\srv\\share\\a.txt"), false, net, true,
       u"\\\\srv\\share\\a.txt", {0x0B}, std::nullopt},
      {"mup redirector", named(u"\\Device\\Mup\\srv\\share\\a.txt"), false, net | 0x1, true, u"\\\\srv\\share\\a.txt",
       {0x0B}, std::nullopt},
      {"redirector flag on a local name", fileMessage(), false, net, true, kFile, {0x0B}, std::nullopt},
      {"no name", MessageBuilder().text(0x15, kVolume2), false, 0, false, u"stale", {0x0B}, std::nullopt},
      {"empty name", MessageBuilder().textSized(0x0B, kFile, 0).text(0x15, kVolume2), false, 0, false, u"stale",
       {0x0B}, std::nullopt},
      {"no volume", named(kFile), false, 0, false, u"stale", first, std::nullopt},
      {"empty volume", withVolumeSize(0), false, 0, false, u"stale", first, std::nullopt},
      {"volume without a Win32 name", fileMessage(u"\\Device\\HarddiskVolume7\\b.txt", u"\\Device\\HarddiskVolume7"),
       false, 0, true, u"\\Device\\HarddiskVolume7\\b.txt", first, u"\\Device\\HarddiskVolume7"},
      // Sizes that do not fit the texts: everything is read within the sizes given.
      {"volume size 1", withVolumeSize(1), false, 0, true, kFile, first, u""},
      {"volume size 2", withVolumeSize(2), false, 0, true, kFile, first, u"\\"},
      {"odd volume size", withVolumeSize(47), false, 0, true, u"C:\\Windows\\a.txt", first, dev},
      {"volume size past its record, inside the message",
       MessageBuilder().textSized(0x15, kVolume2, 48 + 40).text(0x0B, kFile), false, 0, true, u"C:\\Windows\\a.txt",
       first, dev},
      {"volume without terminator", named(kFile).bytes(0x15, unitsOf(kVolume2)), false, 0, true,
       u"C:\\Windows\\a.txt", first, dev},
      {"name shorter than the device", fileMessage(u"\\Device\\Hard"), false, 0, true, u"\\Device\\Hard", first, dev},
      {"name on a foreign device", fileMessage(u"\\Device\\HarddiskVolume3\\x.txt"), false, 0, true,
       u"\\Device\\HarddiskVolume3\\x.txt", first, dev},
      {"name cut by its size", MessageBuilder().textSized(0x0B, kFile, 2 * 31).text(0x15, kVolume2), false, 0, true,
       u"C:\\Windows", first, dev},
      {"name without terminator",
       MessageBuilder().bytes(0x0B, unitsOf(u"\\Device\\HarddiskVolume2\\b")).text(0x15, kVolume2), false, 0, true,
       u"C:\\b", first, dev},
  };
  // clang-format on
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    plexasim::reset();
    plexasim::setVolumeName(kVolume2, u"C:");
    plexasim::Message message = c.message.build(&countedHeapAlloc);
    ASSERT_NE(message.data(), nullptr);
    tessel::TesselString out;
    ASSERT_EQ(out.assign(u"stale"), 0u);
    EXPECT_EQ(GetEventFilePath(c.secondFile, message.data(), kContext, kClient, c.flags, out), c.answer);
    EXPECT_EQ(text(out), c.path);
    EXPECT_EQ(idsAsked(), c.ids);
    for (auto& call : plexasim::parameterCalls()) EXPECT_EQ(call.context, kContext);
    auto volumeCalls = plexasim::volumeNameCalls();
    ASSERT_EQ(volumeCalls.size(), c.deviceAsked ? 1u : 0u);
    if (c.deviceAsked) {
      EXPECT_EQ(volumeCalls[0].deviceName, *c.deviceAsked);
      EXPECT_EQ(volumeCalls[0].clientContext, kClient);
      EXPECT_EQ(volumeCalls[0].size, 261u);
    }
  }
}

// Size words of the name and the volume against the length of the message the library
// delivered: a size that reaches its end exactly is read, one past it makes the message
// malformed (a level-300 line, the failure answer, nothing read past the end), however
// far past it claims to go.
TEST_F(EventNames, ParameterSizesAreBoundedByTheMessage) {
  // The parameter under test is the message's last; its data takes 76 bytes (name, 38
  // units with the terminator) or 48 bytes (volume, 24 units).
  struct Case {
    const char* name;
    uint32_t id;
    uint32_t size;
    bool malformed;
  };
  const Case cases[] = {
      {"name reaching the end", 0x0B, 76, false},
      {"name one byte past the end", 0x0B, 77, true},
      {"name size 2^31 - 1", 0x0B, 0x7FFFFFFF, true},
      {"name size 2^31", 0x0B, 0x80000000, true},
      {"name size 2^32 - 1", 0x0B, 0xFFFFFFFF, true},
      {"volume reaching the end", 0x15, 48, false},
      {"volume one byte past the end", 0x15, 49, true},
      {"volume size 2^31", 0x15, 0x80000000, true},
      {"volume size 2^32 - 2", 0x15, 0xFFFFFFFE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plexasim::reset();
    plexasim::setVolumeName(kVolume2, u"C:");
    tesselsim::clearTrace();
    const MessageBuilder builder = c.id == 0x0B ? MessageBuilder().text(0x15, kVolume2).textSized(0x0B, kFile, c.size)
                                                : MessageBuilder().text(0x0B, kFile).textSized(0x15, kVolume2, c.size);
    plexasim::Message message = builder.build(&countedHeapAlloc);
    ASSERT_NE(message.data(), nullptr);
    tessel::TesselString out;
    ASSERT_EQ(out.assign(u"stale"), 0u);

    EXPECT_EQ(GetEventFilePath(false, message.data(), kContext, kClient, 0, out), !c.malformed);
    if (c.malformed) {
      char line[96];
      std::snprintf(line, sizeof line, "vesk\tMalformed message of %u bytes, parameter 0x%X beyond its end",
                    message.size(), c.id);
      EXPECT_EQ(traceTexts(300), std::vector<std::string>{line});
      EXPECT_EQ(text(out), u"stale");
      EXPECT_TRUE(plexasim::volumeNameCalls().empty()) << "the device is not looked up";
    } else {
      EXPECT_TRUE(traceTexts(300).empty());
      EXPECT_EQ(text(out), u"C:\\Windows\\a.txt");
    }

    // A file's object name falls back to the raw name; a redirector name is read alone.
    ASSERT_EQ(out.assign(u"stale"), 0u);
    EXPECT_TRUE(GetEventObjectName(kReportObjectFile, u"\\raw", nullptr, kClient, message.data(), kContext, 0, out));
    EXPECT_EQ(text(out), c.malformed ? u"\\raw" : u"C:\\Windows\\a.txt");
    if (c.id == 0x0B) {
      EXPECT_EQ(GetEventFilePath(false, message.data(), kContext, kClient, kFileFlagNetworkRedirector, out),
                !c.malformed);
    }
  }
}

TEST_F(EventNames, AFailedVolumeLookupKeepsTheNativeName) {
  plexasim::failVolumeName(-1);
  plexasim::Message message = fileMessage().build();
  tessel::TesselString out;
  EXPECT_TRUE(GetEventFilePath(false, message.data(), kContext, kClient, 0, out));
  EXPECT_EQ(text(out), kFile);
}

TEST_F(EventNames, WithoutTheReplaceFunctionARedirectorNameStaysAsItIs) {
  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnStringReplace);
  plexasim::Message message = MessageBuilder().text(0x0B, u"\\Device\\Mup\\srv\\a.txt").build();
  tessel::TesselString out;
  EXPECT_TRUE(GetEventFilePath(false, message.data(), kContext, kClient, 0x4000000, out));
  EXPECT_EQ(text(out), u"\\Device\\Mup\\srv\\a.txt");
}

TEST_F(EventNames, AnOutputThatCannotBeWrittenAnswersFalse) {
  plexasim::Message message = fileMessage().build();
  for (uint32_t nth : {1u, 2u}) {
    SCOPED_TRACE(nth);
    tessel::TesselString out;
    // The first allocation is the volume name's, the second the appended rest's.
    tesselsim::failHeapAllocation(nth);
    EXPECT_FALSE(GetEventFilePath(false, message.data(), kContext, kClient, 0, out));
    tesselsim::failHeapAllocation(0);
  }
}

struct NameCase {
  const char* name;
  ReportObjectType type;
  const char16_t* raw;
  const char16_t* value;
  bool withFileParameters;
  std::u16string expected;
};

TEST_F(EventNames, ObjectNames) {
  const NameCase cases[] = {
      {"file", kReportObjectFile, u"raw", nullptr, true, u"C:\\Windows\\a.txt"},
      {"file without a path", kReportObjectFile, u"\\raw\\name", nullptr, false, u"\\raw\\name"},
      {"registry value", kReportObjectRegistry, u"\\registry\\machine\\software\\x", u"v", false,
       u"hklm\\software\\x\\v"},
      {"registry key", kReportObjectRegistry, u"\\registry\\machine\\software\\x", nullptr, false,
       u"hklm\\software\\x"},
      {"registry empty value name", kReportObjectRegistry, u"\\registry\\machine\\software\\x", u"", false,
       u"hklm\\software\\x\\"},
      {"registry user", kReportObjectRegistry, u"\\REGISTRY\\USER\\S-1-5-18\\x", nullptr, false,
       u"hkey_users\\S-1-5-18\\x"},
      {"registry other root", kReportObjectRegistry, u"\\foo\\bar", u"v", false, u"\\foo\\bar\\v"},
      {"registry null name", kReportObjectRegistry, nullptr, u"v", false, u"\\v"},
      {"other type", static_cast<ReportObjectType>(5), u"raw", u"v", true, u"stale"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    plexasim::Message message = (c.withFileParameters ? fileMessage() : MessageBuilder().u32(0x03, 1)).build();
    tessel::TesselString out;
    ASSERT_EQ(out.assign(u"stale"), 0u);
    EXPECT_TRUE(GetEventObjectName(c.type, c.raw, c.value, kClient, message.data(), kContext, 0, out));
    EXPECT_EQ(text(out), c.expected);
  }
}

TEST_F(EventNames, StringTextHelpers) {
  tessel::TesselString s;
  EXPECT_EQ(tessel::appendText(s, nullptr), 0u);
  EXPECT_EQ(text(s), u"");
  EXPECT_EQ(tessel::appendText(s, u"\\Device\\Mup"), 0u);
  EXPECT_EQ(tessel::appendBackslash(s), 0u);
  EXPECT_EQ(tessel::appendText(s, u"srv"), 0u);
  EXPECT_EQ(text(s), u"\\Device\\Mup\\srv");
  // Only a device at the head is replaced, whatever its case.
  EXPECT_EQ(tessel::replaceWithBackslash(s, u"\\device\\MUP"), 0u);
  EXPECT_EQ(text(s), u"\\\\srv");
  EXPECT_NE(tessel::replaceWithBackslash(s, u"srv"), 0u);
  EXPECT_EQ(text(s), u"\\\\srv");

  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnStringReplace);
  tessel::SetRoot(tesselsim::root());  // resolve again
  EXPECT_EQ(tessel::replaceWithBackslash(s, u"\\\\"), tessel::kFunctionMissing);
  EXPECT_EQ(text(s), u"\\\\srv");
}

}  // namespace
