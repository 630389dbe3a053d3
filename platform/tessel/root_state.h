// Inner state of the framework stand-in, shared by its source files.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/tessel/control.h"

namespace tesselsim::detail {

struct State {
  std::mutex lock;
  oru::IServiceLocator* serviceLocator = nullptr;  // null: orusim::locator()
  std::set<std::pair<uint32_t, uint32_t>> removedExports;
  std::map<std::pair<uint32_t, uint32_t>, void*> replacedExports;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> resolutions;

  uint32_t traceThreshold = 0xFFFFFFFF;
  std::map<uint32_t, bool> traceDisabled;
  std::vector<TraceLine> trace;
  uint32_t traceFormatted = 0;
  uint32_t traceEcho = 0;

  uint32_t heapFailAt = 0;
  uint64_t heapAllocations = 0;

  std::map<uint32_t, const tessel::TypeDescriptor*> descriptors;
  std::vector<RecordCall> recordCalls;

  std::map<uint32_t, std::vector<Receiver>> receivers;
  std::map<uint32_t, PayloadCopier> copiers;
  std::vector<SentMessage> sent;
  tessel::result_t failSend = 0;

  std::map<uint32_t, ObjectFactory> factories;

  std::function<uint32_t(uint32_t)> processValue;
  std::vector<uint32_t> processValueCalls;
};

State& state();

// Root heap, used by the string functions as well.
tessel::result_t heapAllocate(void** out, uint32_t bytes);
tessel::result_t heapReallocate(void** out, void* old, uint32_t bytes);
void heapFree(void* block);

// The string functions of module 0x26.
void* stringExport(uint32_t function);

}  // namespace tesselsim::detail
