// The per-start browser test with the default browser's command already cached, and
// the per-event name and Tavro notification of a driver file event.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"
#include "platform/plexa/control.h"
#include "platform/plexa/message_builder.h"
#include "platform/windows/registry_control.h"
#include "solvik/common/tessel/tessel_string.h"
#include "utils/windows/helpers/browser_detector.h"
#include "utils/windows/helpers/event_names.h"
#include "utils/windows/helpers/tavro_notification.h"

namespace {

using namespace solvik::vesk;

void BM_IsBrowserCachedCommand(benchmark::State& state) {
  veskbench::freshMachine();
  tesselsim::setTraceThreshold(0);
  winsim::registry::setString(u"HKCR\\HTTP\\shell\\open\\command", u"",
                              u"\"C:\\Program Files\\Mozilla Firefox\\firefox.exe\" -osint -url \"%1\"");
  auto detector = std::make_unique<BrowserDetector>();
  const oru::wstring_t image(u"c:\\program files\\mozilla firefox\\firefox.exe");
  if (!IsBrowser(image, *detector)) {
    state.SkipWithError("the default browser was not found");
    return;
  }
  for (auto _ : state) {
    bool browser = IsBrowser(image, *detector);
    benchmark::DoNotOptimize(browser);
  }
  std::u16string command;
  oru::wstring_t path;
  detector->cachedPair(command, path);
  if (command.empty()) state.SkipWithError("the command was not cached");
}
BENCHMARK(BM_IsBrowserCachedCommand);

// The framework and driver stand-ins only: the message lives on the process heap.
void freshEventStandIns() {
  tesselsim::reset();
  tessel::SetRoot(tesselsim::root());
  tesselsim::setTraceThreshold(0);
  plexasim::reset();
  plexasim::setVolumeName(u"\\Device\\HarddiskVolume2", u"C:");
}

void BM_EventFilePathAndTavroNotification(benchmark::State& state) {
  veskbench::freshMachine();
  freshEventStandIns();
  PlexaEventHeader header{};
  header.HookId = 7;
  header.ProcessId = 1234;
  header.ThreadId = 99;
  plexasim::Message message = plexasim::MessageBuilder()
                                  .header(header)
                                  .text(0x0B, u"\\Device\\HarddiskVolume2\\Users\\user\\Documents\\report.docx")
                                  .text(0x15, u"\\Device\\HarddiskVolume2")
                                  .u32(0x03, 0x120089)
                                  .u32(0x1A, 1)
                                  .build();
  uint32_t sinceReset = 0;
  for (auto _ : state) {
    {
      tessel::TesselString path;
      bool found = GetEventFilePath(false, message.data(), 0, nullptr, 0, path);
      benchmark::DoNotOptimize(found);
      SendTavroNotification(message.data(), kTavroFile, 0);
    }
    // The stand-ins log every call; keep their logs small.
    if (++sinceReset == 1024) {
      state.PauseTiming();
      freshEventStandIns();
      sinceReset = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_EventFilePathAndTavroNotification);

}  // namespace
