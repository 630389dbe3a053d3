#include "logic/categorizer/CVeskApplicationCategorizer.h"

#include "solvik/common/oru/result_codes.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {
namespace {

constexpr UINT kFirstRoom = 260;
// No Windows path is longer; an answer past it is not room worth taking.
constexpr UINT kLongestPath = 32767;
// A folder that grows between two calls is asked again; one that never stops is not.
constexpr int kAttempts = 4;

}  // namespace

tessel::result_t CVeskApplicationCategorizer::getWindowsDirectory(std::u16string& directory) {
  std::u16string buffer(kFirstRoom, u'\0');
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const UINT room = static_cast<UINT>(buffer.size());
    const UINT answer = GetWindowsDirectoryW(buffer.data(), room);
    if (answer == 0) return oru::FailureFromWin32Error(GetLastError());
    if (answer < room) {
      // It fitted: the answer is the length without the terminator.
      buffer.resize(answer);
      directory = std::move(buffer);
      return oru::sOk;
    }
    // Too small: the answer is the room needed, terminator included.
    if (answer > kLongestPath + 1) break;
    buffer.assign(answer, u'\0');
  }
  return oru::eBufferTooSmall;
}

}  // namespace solvik::vesk
