// Fakes of the product's exclusion services (see control_exclusions.h).
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/oru/control.h"
#include "platform/product/control_exclusions.h"
#include "platform/product/fake_support.h"
#include "platform/product/product_state.h"

namespace productsim::exclusions {
namespace {

using detail::foldedPath;
using detail::kInvalidArgument;

// A null pointer becomes "(null)" in the records, so a test can tell it from an empty text.
std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"(null)"); }

// The text of a framework string as the product reads it: data and length only.
std::u16string textOf(const product::FrameworkWideString& s) {
  // Exactly `size` units are copied, so the data needs no terminator and embedded zeros survive.
  // With null data the size is ignored.
  return s.data ? std::u16string(s.data, s.size) : std::u16string(u"(null)");
}

// The lock guards the answer maps and the call lists together. The counts and pending failures
// live in log(), which has a lock of its own.
struct State {
  std::mutex lock;
  std::map<std::tuple<uint32_t, uint32_t>, Answer> processAnswers;
  std::map<std::tuple<std::u16string, uint32_t>, Answer> applicationAnswers;  // by folded path
  std::map<std::u16string, Answer> matchAnswers;                              // by folded path
  std::vector<ProcessCall> processCalls;
  std::vector<ApplicationCall> applicationCalls;
  std::vector<MatchCall> matchCalls;
};

// Made on first use and never freed, so it is there whatever the order of static construction and
// still works while the process ends.
State& state() {
  static auto* s = new State;
  return *s;
}

detail::CallLog<Service>& log() {
  static auto* l = new detail::CallLog<Service>;
  return *l;
}

template <class Map, class Key>
Answer answerFor(const Map& answers, const Key& key) {
  // A question nobody prepared gets a default Answer. The result is a copy, so the caller can go
  // on using it after releasing the state lock.
  auto it = answers.find(key);
  return it == answers.end() ? Answer{} : it->second;
}

// The common end of a question: a pending failure first, then a missing out pointer,
// then the answer set for it (written even when its code fails).
oru::result_t reply(Service service, bool* out, Answer answer) {
  // Callers come here after dropping the state lock, with the question already recorded. enter()
  // counts the call even when it fails, and an injected failure leaves *out as it was. An answer
  // with `trusted` true and a failing code stores true first and then returns the code.
  if (oru::result_t code = log().enter(service)) return code;
  if (!out) return kInvalidArgument;
  *out = answer.trusted;
  return answer.code;
}

detail::FakeFamily& family(Service service) {
  // The numeric value of a Service is the index here, so the entries must stay in the order of its
  // enumerators. Each service has its own family, which keeps their reference totals apart.
  static auto* families =
      new detail::FakeFamily[3]{{"trusted processes fake"}, {"trusted applications fake"}, {"exclusion matcher fake"}};
  return families[static_cast<int>(service)];
}

class FakeTrustedProcesses final : public detail::Fake<product::ITrustedProcesses> {
 public:
  FakeTrustedProcesses() : Fake(family(Service::kTrustedProcesses)) {}
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    return answer(iid, product::kIidTrustedProcesses, out);
  }
  // The question is recorded before reply() writes to *trusted, so the record keeps the value the
  // caller had left there. A null pointer is recorded as missing, with false as its value.
  oru::result_t IsTrustedProcess(uint32_t pid, uint32_t kind, bool* trusted) override {
    Answer given;
    {
      std::lock_guard<std::mutex> g(state().lock);
      state().processCalls.push_back({pid, kind, trusted != nullptr, trusted ? *trusted : false});
      given = answerFor(state().processAnswers, std::make_tuple(pid, kind));
    }
    return reply(Service::kTrustedProcesses, trusted, given);
  }
};

class FakeTrustedApplications final : public detail::Fake<product::ITrustedApplications> {
 public:
  FakeTrustedApplications() : Fake(family(Service::kTrustedApplications)) {}
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    return answer(iid, product::kIidTrustedApplications, out);
  }
  oru::result_t IsTrustedApplication(const product::FrameworkWideString& path, uint32_t kind, bool* trusted) override {
    std::u16string text = textOf(path);
    Answer given;
    {
      std::lock_guard<std::mutex> g(state().lock);
      state().applicationCalls.push_back({text, kind, trusted != nullptr, trusted ? *trusted : false});
      // Only the lookup key is folded; the record keeps the caller's spelling. A question for
      // "C:\App\A.exe" is listed like that but finds the answer stored under "c:\app\a.exe". The
      // kind must match exactly.
      given = answerFor(state().applicationAnswers, std::make_tuple(foldedPath(text), kind));
    }
    return reply(Service::kTrustedApplications, trusted, given);
  }
};

class FakeExclusionMatcher final : public detail::Fake<product::IExclusionMatcher> {
 public:
  FakeExclusionMatcher() : Fake(family(Service::kExclusionMatcher)) {}
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    return answer(iid, product::kIidExclusionMatcher, out);
  }
  oru::result_t MatchExclude(const product::ExclusionQuery& query, bool* matched) override {
    // The values are given by position, so they must follow the field order of MatchCall. The
    // texts are copied because the record outlives the query.
    MatchCall call{textOf(query.path),     query.word1, textOf(query.pattern), query.word2,
                   textOf(query.taskName), query.word3, matched != nullptr,    matched ? *matched : false};
    Answer given;
    {
      std::lock_guard<std::mutex> g(state().lock);
      // The path alone selects the answer; pattern, task name and the three words are only
      // recorded. The lookup must come before the next line, which moves `call` and its path away.
      given = answerFor(state().matchAnswers, foldedPath(call.path));
      state().matchCalls.push_back(std::move(call));
    }
    return reply(Service::kExclusionMatcher, matched, given);
  }
};

// One object serves the whole run, so the address given to the locator stays valid through each
// reset.
FakeTrustedProcesses& processesFake() {
  static auto* f = new FakeTrustedProcesses;
  return *f;
}
FakeTrustedApplications& applicationsFake() {
  static auto* f = new FakeTrustedApplications;
  return *f;
}
FakeExclusionMatcher& matcherFake() {
  static auto* f = new FakeExclusionMatcher;
  return *f;
}

}  // namespace

// With every other fake, from productsim::reset().
static detail::ResetHook g_resetHook(&reset);

// The answers are cleared in a scope of their own because clearCalls() takes the same lock, and a
// std::mutex must not be locked twice by one thread.
void reset() {
  {
    std::lock_guard<std::mutex> g(state().lock);
    state().processAnswers.clear();
    state().applicationAnswers.clear();
    state().matchAnswers.clear();
  }
  clearCalls();
  // From here on a reference taken before the reset must not be given back: releaseReference()
  // aborts when the object's count is zero.
  processesFake().forgetReferences();
  applicationsFake().forgetReferences();
  matcherFake().forgetReferences();
  orusim::locator().registerService(product::kIidTrustedProcesses, 0, &processesFake());
  orusim::locator().registerService(product::kIidTrustedApplications, 0, &applicationsFake());
  orusim::locator().registerService(product::kIidExclusionMatcher, 0, &matcherFake());
}

// A later answer for the same pid and kind replaces the earlier one. An answer for pid 40 and kind
// 1 says nothing about pid 40 and kind 2.
void answerProcess(uint32_t pid, uint32_t kind, Answer answer) {
  std::lock_guard<std::mutex> g(state().lock);
  state().processAnswers[std::make_tuple(pid, kind)] = answer;
}

void answerApplication(const std::u16string& path, uint32_t kind, Answer answer) {
  std::lock_guard<std::mutex> g(state().lock);
  state().applicationAnswers[std::make_tuple(foldedPath(path), kind)] = answer;
}

// Questions about this path get the same answer whatever their pattern or task name.
void answerMatch(const std::u16string& path, Answer answer) {
  std::lock_guard<std::mutex> g(state().lock);
  state().matchAnswers[foldedPath(path)] = answer;
}

// Returns a copy made under the lock, so a test can walk it while further calls arrive.
std::vector<ProcessCall> processCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().processCalls;
}

std::vector<ApplicationCall> applicationCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().applicationCalls;
}

std::vector<MatchCall> matchCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().matchCalls;
}

// A failure waits for one call. Setting another before that call replaces it instead of queuing
// behind it.
void failNext(Service service, oru::result_t code) { log().failNext(service, code); }

// Prepared answers and references stay, but failures still pending in the log are dropped with the
// counts. The two locks are taken one after the other, never nested.
void clearCalls() {
  {
    std::lock_guard<std::mutex> g(state().lock);
    state().processCalls.clear();
    state().applicationCalls.clear();
    state().matchCalls.clear();
  }
  log().clear();
}

uint32_t references(Service service) { return family(service).references.load(); }

// The three totals are read one by one, so the sum is exact only while no other thread takes or
// releases references.
uint32_t outstandingReferences() {
  return references(Service::kTrustedProcesses) + references(Service::kTrustedApplications) +
         references(Service::kExclusionMatcher);
}

product::ITrustedProcesses* trustedProcesses() { return &processesFake(); }
product::ITrustedApplications* trustedApplications() { return &applicationsFake(); }
product::IExclusionMatcher* exclusionMatcher() { return &matcherFake(); }

}  // namespace productsim::exclusions
