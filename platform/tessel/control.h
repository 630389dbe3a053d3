// Control face of the plug-in framework stand-in: the root object with its exports,
// root heap, type descriptors, messages and trace sink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/tessel_root.h"

namespace tesselsim {

// The one stand-in root object. Its service-locator property is orusim::locator()
// unless a test sets another one.
tessel::IRoot* root();

// Everything back to the start: all exports present, heap switches off, no
// descriptors, receivers, messages, factories or trace lines.
void reset();

// ---- service locator (pointer property 0x20C000E7, place 62) ----
// The root hands out `locator` instead of orusim::locator(); null goes back to
// orusim::locator(), and so does reset(). No reference is taken: the caller keeps the
// locator alive while the root may hand it out.
void setServiceLocator(oru::IServiceLocator* locator);

// ---- exports (place 14) ----
void removeExport(uint32_t module, uint32_t function);
// Place 14 answers with the test's own function instead (a framework that misbehaves);
// reset() restores the stand-in's.
void replaceExport(uint32_t module, uint32_t function, void* replacement);
uint32_t resolveCount(uint32_t module, uint32_t function);

// ---- the per-process value (module 5, 0xBC2D1A96) ----
// Answers `value(pid)`; 0 for every pid until set.
void setProcessValue(std::function<uint32_t(uint32_t pid)> value);
// The pids it was called with, in order.
std::vector<uint32_t> processValueCalls();

// ---- trace sink (module 1, 0x5EC5256C) ----
struct TraceLine {
  uint32_t level;
  std::string text;  // UTF-8
};
// Lines whose level is above `maxLevel` are dropped before any formatting.
void setTraceThreshold(uint32_t maxLevel);
void setTraceLevelEnabled(uint32_t level, bool on);
std::vector<TraceLine> traceLines();
void clearTrace();
// How many lines were formatted (kept or not) since the last reset.
uint32_t traceFormatted();
// Kept lines up to `maxLevel` are also printed to standard error (the host uses this).
void setTraceEcho(uint32_t maxLevel);

// ---- root heap (places 52-54) ----
uint32_t heapLiveBlocks();
uint64_t heapAllocations();
// The n-th allocation or reallocation from now fails (1 = the next); 0 turns it off.
void failHeapAllocation(uint32_t nth);

// ---- type descriptors and records (places 29, 31, 32) ----
// Place 29 answers with what is registered here; an unknown id fails with 0x8000004C.
// Registering a record type (its descriptor carries the id, the size and the module's
// operations row) is what lets places 31 and 32 destroy and create records of it:
// the stand-in knows no record layouts of its own.
void registerDescriptor(uint32_t typeId, const tessel::TypeDescriptor* descriptor);
void clearDescriptors();
// Every call of places 31 and 32, in order.
struct RecordCall {
  enum Kind { kRelease, kCopy } kind;
  const void* record;  // the released record, or the copy's source
  const void* held;    // the copy's held record after the call (null for a release)
  bool created;        // the copy created the held record
  tessel::result_t result;
};
std::vector<RecordCall> recordCalls();

// ---- messages (place 28) ----
using Receiver = std::function<tessel::result_t(uint32_t messageClass, uint32_t id, void* context, void* payload,
                                                uint32_t length)>;
void registerReceiver(uint32_t messageClass, Receiver receiver);
struct SentMessage {
  uint32_t messageClass;
  uint32_t id;
  void* context;
  uint32_t length;
  std::vector<uint8_t> payload;  // copy taken during the call
  tessel::result_t result;
};
// How many payload bytes to keep for a message whose length is -1 (a record); without
// a copier such a payload is kept empty.
using PayloadCopier = std::function<std::vector<uint8_t>(const void* payload)>;
void setPayloadCopier(uint32_t messageClass, PayloadCopier copier);
std::vector<SentMessage> sentMessages();
void failNextSend(tessel::result_t code);

// ---- framework objects (place 19) ----
using ObjectFactory = std::function<tessel::result_t(void** out, uint32_t iid, uint32_t pluginId)>;
void registerObjectFactory(uint32_t iid, ObjectFactory factory);

}  // namespace tesselsim
