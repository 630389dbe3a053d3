// The answers the user gave for one process doing one kind of thing to one resource,
// remembered so that the same question is not asked again while the process runs.
// Entries go away only with their process (eraseAnswers); an expired entry stays until
// the next answer for its key overwrites it.
#pragma once

#include <cstdint>
#include <map>

#include "solvik/common/helpers/spin_rw_lock.h"

namespace solvik::vesk {

class AnswersCache {
 public:
  // FILETIME value of an entry that never expires.
  static constexpr uint64_t kNeverExpires = ~uint64_t(0);

  AnswersCache() = default;
  AnswersCache(const AnswersCache&) = delete;
  AnswersCache& operator=(const AnswersCache&) = delete;

  // Stores or replaces the answer of (pid, resId, action). A time-out of 0 never
  // expires; otherwise the entry lives `timeoutMs` milliseconds from now. Throws only
  // when memory runs out, and then the cache is unchanged.
  void addAnswer(uint32_t pid, uint32_t resId, uint32_t answer, int32_t action, uint32_t timeoutMs);
  // True and the answer when a live entry exists; otherwise false and `answer` untouched.
  bool getAnswer(uint32_t pid, uint32_t resId, uint32_t& answer, int32_t action) const;
  // Every entry of the process.
  void eraseAnswers(uint32_t pid);

 private:
  struct Entry {
    uint32_t answer = 0;
    uint64_t expiry = kNeverExpires;
  };
  using ActionMap = std::map<int32_t, Entry>;
  using ResourceMap = std::map<uint32_t, ActionMap>;
  using ProcessMap = std::map<uint32_t, ResourceMap>;

  ProcessMap m_answers;
  mutable SpinRwLock m_lock;
};

}  // namespace solvik::vesk
