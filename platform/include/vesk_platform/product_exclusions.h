// The product's exclusion services as the module calls them: trusted processes
// (0xD44ABA18), trusted applications (0xCE28013E) and the exclusion matcher (0x01923EDE).
// Each interface begins with AddRef, Release and QueryInterface; the N-th virtual is
// place N, with placeholders where a place is not used.
//
// Unlike the other services, two of these take the framework's wide string itself: the
// module hands its own string over and the product only reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk_platform/oru_interfaces.h"

namespace product {

inline constexpr oru::iid_t kIidTrustedProcesses = 0xD44ABA18;
inline constexpr oru::iid_t kIidTrustedApplications = 0xCE28013E;
inline constexpr oru::iid_t kIidExclusionMatcher = 0x01923EDE;

// Kinds of the trust questions.
namespace exclude {
inline constexpr uint32_t lBehavior = 2;       // the process's (or application's) own behaviour
inline constexpr uint32_t lChildBehavior = 3;  // the behaviour of the process's children
}  // namespace exclude
inline constexpr uint32_t IsTrustedLocalActivity = 4;  // the process's local activity

// The framework's wide string (32 bytes) as the product sees it: the text and its length
// in characters come first; capacity, allocator and the inline buffer are the module's.
struct FrameworkWideString {
  const char16_t* data;
  uint32_t size;
  uint32_t capacity;
  void* allocator;
  char16_t inlineText[8];
};
static_assert(sizeof(FrameworkWideString) == 32);
static_assert(offsetof(FrameworkWideString, data) == 0 && offsetof(FrameworkWideString, size) == 4);

// What the exclusion matcher is asked: an executable path, a pattern and a task name,
// each followed by a word the module leaves 0. A template over the string so that the
// module can build it from its own string type with the same layout.
template <class String>
struct BasicExclusionQuery {
  String path;
  uint32_t word1;
  const char16_t* pattern;
  uint32_t word2;
  const char16_t* taskName;
  uint32_t word3;
};
using ExclusionQuery = BasicExclusionQuery<FrameworkWideString>;
static_assert(sizeof(ExclusionQuery) == 52);
static_assert(offsetof(ExclusionQuery, word1) == 32 && offsetof(ExclusionQuery, pattern) == 36);
static_assert(offsetof(ExclusionQuery, word2) == 40 && offsetof(ExclusionQuery, taskName) == 44);
static_assert(offsetof(ExclusionQuery, word3) == 48);

class ITrustedProcesses : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidTrustedProcesses;
  // place 3: whether the product's list trusts the process for `kind`.
  virtual oru::result_t IsTrustedProcess(uint32_t pid, uint32_t kind, bool* trusted) = 0;

 protected:
  ~ITrustedProcesses() = default;
};

class ITrustedApplications : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidTrustedApplications;
  virtual oru::result_t reserved3() { return oru::eNotImplemented; }
  virtual oru::result_t reserved4() { return oru::eNotImplemented; }
  // place 5: whether the product's list trusts the application at `path` for `kind`.
  virtual oru::result_t IsTrustedApplication(const FrameworkWideString& path, uint32_t kind, bool* trusted) = 0;

 protected:
  ~ITrustedApplications() = default;
};

class IExclusionMatcher : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidExclusionMatcher;
  // place 3: whether an exclusion of the product matches the query.
  virtual oru::result_t MatchExclude(const ExclusionQuery& query, bool* matched) = 0;

 protected:
  ~IExclusionMatcher() = default;
};

}  // namespace product
