// vesk-host: the product's stand-in process. It sets up the simulated machine and the
// framework stand-ins, loads vesk.tsx the way the product's service does, plays its
// scenario and prints what the module decided.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/oru/control.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"
#include "platform/windows/system_control.h"

namespace {

constexpr const char* kUsage = "usage: vesk-host [module path]";

std::string defaultModulePath(const char* argv0) {
  std::string self = argv0;
  auto slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" VESK_MODULE_NAME;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "vesk-host: unexpected argument \"%s\" (%s)\n", argv[2], kUsage);
    return 2;
  }
  // dlopen of an empty path would hand back the host itself.
  if (argc == 2 && argv[1][0] == '\0') {
    std::fprintf(stderr, "vesk-host: the module path is empty (%s)\n", kUsage);
    return 2;
  }
  std::string modulePath = argc > 1 ? argv[1] : defaultModulePath(argv[0]);

  winsim::reset();
  winsim::setProcessorCount(4);
  winsim::os::setVersion(6, 1);
  orusim::reset();
  tesselsim::reset();
  tesselsim::setTraceEcho(400);
  std::printf("vesk-host: machine ready (Windows 6.1, 4 processors), framework root at %p\n",
              static_cast<void*>(tesselsim::root()));
  uint32_t blocksBefore = winsim::heapLiveBlocks();

  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "vesk-host: cannot load %s: %s\n", modulePath.c_str(), dlerror());
    return 2;
  }
  std::printf("vesk-host: loaded %s\n", modulePath.c_str());
  // The module's start-up ran inside dlopen: one version query, and the default process
  // access record on the process heap.
  std::printf("vesk-host: start-up asked the OS version %u time(s), holds %d process-heap block(s)\n",
              winsim::os::versionCalls(), static_cast<int>(winsim::heapLiveBlocks() - blocksBefore));

  using CanUnload = uint32_t (*)();
  auto canUnload = reinterpret_cast<CanUnload>(dlsym(module, "oruCanUnloadModule"));
  if (!canUnload) {
    std::fprintf(stderr, "vesk-host: %s exports no oruCanUnloadModule\n", modulePath.c_str());
    dlclose(module);
    return 3;
  }
  uint32_t answer = canUnload();
  std::printf("vesk-host: oruCanUnloadModule() = %u (%s)\n", answer,
              answer == 0 ? "no live objects, the module may be unloaded" : "objects alive, the module stays");

  dlclose(module);
  uint32_t left = winsim::heapLiveBlocks() - blocksBefore;
  std::printf("vesk-host: module unloaded, %u process-heap block(s) left\n", left);
  return left == 0 ? 0 : 4;
}
