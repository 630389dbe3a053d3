// Control face of the product's exclusion services: trusted processes, trusted
// applications and the exclusion matcher. Tests set the answer of a question, or a
// failing code together with what the service writes anyway, and read every call with
// its arguments as the service read them. The system never includes this file.
//
// The fakes belong to the stand-in: Release never frees them, and every reference the
// system takes shows in references() until it gives it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk_platform/product_exclusions.h"

namespace productsim::exclusions {

// Forgets answers, calls, failures and references, and registers the three services in
// orusim::locator(). productsim::reset() (and so orusim::reset()) runs it.
void reset();

// What one question gets: `trusted` is written to the caller's bool, `code` returned.
// A question without an answer gets {false, 0}.
struct Answer {
  bool trusted = false;
  oru::result_t code = 0;
};

// Paths are keyed without regard to ASCII case.
void answerProcess(uint32_t pid, uint32_t kind, Answer answer);
void answerApplication(const std::u16string& path, uint32_t kind, Answer answer);
void answerMatch(const std::u16string& path, Answer answer);

// ---- calls, as the service read them ----
// A null text reads as "(null)". `outGiven` is false for a null bool pointer, which
// gets 0x80000046; `outOnEntry` is what the bool held when the call came in.
struct ProcessCall {
  uint32_t pid;
  uint32_t kind;
  bool outGiven;
  bool outOnEntry;
  bool operator==(const ProcessCall&) const = default;
};
struct ApplicationCall {
  std::u16string path;
  uint32_t kind;
  bool outGiven;
  bool outOnEntry;
  bool operator==(const ApplicationCall&) const = default;
};
struct MatchCall {
  std::u16string path;
  uint32_t word1;
  std::u16string pattern;
  uint32_t word2;
  std::u16string taskName;
  uint32_t word3;
  bool outGiven;
  bool outOnEntry;
  bool operator==(const MatchCall&) const = default;
};
std::vector<ProcessCall> processCalls();
std::vector<ApplicationCall> applicationCalls();
std::vector<MatchCall> matchCalls();

enum class Service {
  kTrustedProcesses,
  kTrustedApplications,
  kExclusionMatcher,
};
// The next call of the service answers `code` and writes nothing (it is still logged).
void failNext(Service service, oru::result_t code);
// Forgets the calls and the pending failures; answers and references stay.
void clearCalls();

// References the system holds on one service's fake now, and on all three.
uint32_t references(Service service);
uint32_t outstandingReferences();

// The registered objects, no reference taken.
product::ITrustedProcesses* trustedProcesses();
product::ITrustedApplications* trustedApplications();
product::IExclusionMatcher* exclusionMatcher();

}  // namespace productsim::exclusions
