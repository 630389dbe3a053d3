#include "utils/windows/helpers/event_names.h"

#include <new>
#include <string>
#include <string_view>

#include "solvik/common/helpers/case_fold.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_string_text.h"
#include "solvik/common/tessel/trace.h"
#include "utils/windows/helpers/driver_message_bounds.h"
#include "utils/windows/helpers/registry_paths.h"
#include "vesk_platform/plexa.h"

namespace solvik::vesk {
namespace {

constexpr uint32_t kVolumeNameChars = 261;

// The text of a name parameter that lies within its message, read only within the
// parameter's size: the data itself when its terminator lies inside, else a terminated
// copy of the units inside.
class ParameterText {
 public:
  explicit ParameterText(const PlexaEventParameter* parameter) {
    auto* data = static_cast<const char16_t*>(PlexaParameterData(parameter));
    const uint32_t units = parameter->Size / 2;
    uint32_t length = 0;
    while (length < units && data[length] != 0) ++length;
    if (length < units) {
      m_text = data;
    } else {
      m_copy.assign(data, length);
      m_text = m_copy.c_str();
    }
    m_length = length;
  }
  ParameterText(const ParameterText&) = delete;
  ParameterText& operator=(const ParameterText&) = delete;

  const char16_t* c_str() const { return m_text; }
  uint32_t length() const { return m_length; }
  std::u16string_view view() const { return {m_text, m_length}; }

 private:
  const char16_t* m_text = nullptr;
  uint32_t m_length = 0;
  std::u16string m_copy;
};

bool assigned(tessel::TesselString& out, const char16_t* text) { return out.assign(text) == 0; }

// The non-empty text parameter `id` of a message, or null. Its size word comes from the
// driver: one that runs past the message the library delivered makes the message
// malformed (traced), and nothing of it is read.
const PlexaEventParameter* textParameter(void* message, uint32_t context, uint32_t id) {
  const PlexaEventParameter* parameter = Plexa_GEP(message, context, id, 0);
  if (!parameter) return nullptr;
  const DriverMessageBounds bounds(message);
  if (!bounds.holds(parameter)) {
    tessel::Trace(tessel::GetRoot(), 300, "vesk\tMalformed message of %u bytes, parameter 0x%X beyond its end",
                  bounds.length(), id);
    return nullptr;
  }
  return parameter->Size != 0 ? parameter : nullptr;
}

}  // namespace

bool GetEventFilePath(bool secondFile, void* message, uint32_t context, void* clientContext, uint32_t fileFlags,
                      tessel::TesselString& out) {
  const uint32_t nameId = secondFile ? kEventParamSecondName : kEventParamFirstName;
  const uint32_t volumeId = secondFile ? kEventParamSecondVolume : kEventParamFirstVolume;

  const PlexaEventParameter* nameParameter = textParameter(message, context, nameId);
  if (!nameParameter) return false;
  const ParameterText name(nameParameter);

  if (fileFlags & kFileFlagNetworkRedirector) {
    if (!assigned(out, name.c_str())) return false;
    // Only a redirector device at the head changes; a failed replace keeps the text.
    tessel::replaceWithBackslash(out, u"\\Device\\LanmanRedirector");
    tessel::replaceWithBackslash(out, u"\\Device\\Mup");
    return true;
  }

  const PlexaEventParameter* volumeParameter = textParameter(message, context, volumeId);
  if (!volumeParameter) return false;
  const ParameterText device(volumeParameter);

  char16_t volumeName[kVolumeNameChars] = {};
  if (Plexa_GVN(clientContext, device.c_str(), volumeName, kVolumeNameChars) != 0) return assigned(out, name.c_str());
  volumeName[kVolumeNameChars - 1] = 0;

  // The device is replaced only where the name really begins with it; a shorter or
  // foreign name stays native, as when the volume has no Win32 name.
  const uint32_t deviceLength = device.length();
  if (deviceLength == 0 || name.length() < deviceLength ||
      !equalIgnoringCase(name.view().substr(0, deviceLength), device.view()))
    return assigned(out, name.c_str());

  if (!assigned(out, volumeName)) return false;
  return tessel::appendText(out, name.c_str() + deviceLength) == 0;
}

bool GetEventObjectName(ReportObjectType objectType, const char16_t* rawName, const char16_t* valueName,
                        void* clientContext, void* message, uint32_t context, uint32_t fileFlags,
                        tessel::TesselString& out) {
  switch (objectType) {
    case kReportObjectFile:
      if (!GetEventFilePath(false, message, context, clientContext, fileFlags, out)) out.assign(rawName);
      break;
    case kReportObjectRegistry: {
      WideBuffer userName;
      bool converted = false;
      try {
        converted = KernelRegPathToUser(rawName, &userName);
      } catch (const std::bad_alloc&) {
        converted = false;  // no memory for the user form: the raw name will do
      }
      if (converted && userName) {
        out.assign(userName.get());
        userName.reset();
      } else {
        out.assign(rawName);
      }
      if (valueName) {
        tessel::appendBackslash(out);
        tessel::appendText(out, valueName);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace solvik::vesk
