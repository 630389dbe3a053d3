// The object names of driver events, over messages whose parameters are bytes as the
// driver would send them: any ids, any value bytes, any size words, laid out in the
// framing of the driver client library stand-in (platform/plexa) and held in a buffer
// of exactly the message's size.
//
// Input: a flags byte, where the header starts (in words after the framing), the parameter count, then per
// parameter an id byte, a kind byte, a size word (used by the sized kinds) and its value
// (units up to a 0 unit); then the volume table's device and Win32 name, the raw name,
// the value name and the bytes after the event.
//
// Besides staying inside the message: a path that is not found leaves the output as it
// was; an object name is always given; every text read is terminated.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_machine.h"
#include "platform/plexa/control.h"
#include "platform/plexa/message_builder.h"
#include "solvik/common/tessel/tessel_string.h"
#include "utils/windows/helpers/driver_buffers.h"
#include "utils/windows/helpers/event_names.h"

namespace {

using namespace solvik::vesk;
using plexasim::MessageBuilder;
using veskfuzz::check;

constexpr uint8_t kSecondFile = 0x01;
constexpr uint8_t kRedirector = 0x02;
constexpr uint8_t kRegistryObject = 0x04;
constexpr uint8_t kOtherObject = 0x08;
constexpr uint8_t kValueName = 0x10;
constexpr uint8_t kVolumeLookupFails = 0x20;
constexpr uint8_t kEventSizeWord = 0x40;

constexpr uint32_t kContext = 0x5A5A0001;
void* const kClient = reinterpret_cast<void*>(0xC11E47);

const uint32_t kIds[] = {kEventParamFirstName, kEventParamSecondName, kEventParamFirstVolume, kEventParamSecondVolume};

std::vector<uint8_t> unitBytes(const std::u16string& text) {
  std::vector<uint8_t> out(text.size() * 2);
  if (!text.empty()) std::memcpy(out.data(), text.data(), out.size());
  return out;
}

void addParameter(MessageBuilder& message, veskfuzz::Input& input) {
  const uint8_t idByte = input.byte();
  const uint32_t id = idByte < 0xF0 ? kIds[idByte % std::size(kIds)] : idByte;
  const uint8_t kind = input.byte();
  const uint32_t sizeWord = input.word();
  const std::u16string value = input.text();
  switch (kind % 5) {
    case 0:  // a terminated text
      message.text(id, value);
      break;
    case 1:  // a terminated text with a size word of the driver's choice
      message.textSized(id, value, sizeWord);
      break;
    case 2:  // units without a terminator
      message.bytes(id, unitBytes(value));
      break;
    case 3:  // units with an odd last byte
      message.bytes(id, [&] {
        auto bytes = unitBytes(value);
        bytes.push_back(uint8_t(sizeWord));
        return bytes;
      }());
      break;
    default:  // raw bytes with a size word of the driver's choice
      message.bytesSized(id, unitBytes(value), sizeWord);
      break;
  }
}

std::u16string text(const tessel::TesselString& s) {
  const char16_t* units = s.c_str();
  check(units != nullptr && units[s.length()] == 0, "a name is terminated");
  return std::u16string(units, s.length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veskfuzz::Machine machine;
  veskfuzz::Input input(data, size);
  const uint8_t flags = input.byte();

  MessageBuilder builder;
  // The library frames messages on 4-byte boundaries; where the header starts is its
  // choice, not the driver's.
  builder.headerOffset(plexasim::kFramingBytes + 4 * (input.byte() % 16));
  const uint8_t count = input.byte() % 8;
  for (uint8_t i = 0; i < count; ++i) addParameter(builder, input);
  const uint32_t eventSize = input.word();
  if (flags & kEventSizeWord) builder.eventSize(eventSize);

  const std::u16string device = input.text();
  const std::u16string win32 = input.text();
  if (!device.empty()) plexasim::setVolumeName(device, win32);
  if (flags & kVolumeLookupFails) plexasim::failVolumeName(static_cast<int32_t>(0x80070015u));
  const std::u16string rawName = input.text();
  const std::u16string valueName = input.text();
  builder.after(input.rest());

  plexasim::Message message = builder.build(&countedHeapAlloc);
  check(message.data() != nullptr, "the message is built");
  const uint32_t fileFlags = flags & kRedirector ? kFileFlagNetworkRedirector : 0;

  tessel::TesselString path;
  check(path.assign(u"stale") == 0, "the output takes its first text");
  if (!GetEventFilePath(flags & kSecondFile, message.data(), kContext, kClient, fileFlags, path))
    check(text(path) == u"stale", "a path not found leaves the output alone");
  else
    text(path);

  const ReportObjectType type = flags & kOtherObject      ? ReportObjectType(7)
                                : flags & kRegistryObject ? kReportObjectRegistry
                                                          : kReportObjectFile;
  veskfuzz::ExactText raw(rawName);
  veskfuzz::ExactText value(valueName);
  tessel::TesselString name;
  check(GetEventObjectName(type, raw.get(), flags & kValueName ? value.get() : nullptr, kClient, message.data(),
                           kContext, fileFlags, name),
        "an object name is always given");
  text(name);
  return 0;
}
