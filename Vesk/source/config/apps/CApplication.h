// One application (an executable image) or application group of the application tree,
// shared between threads by counted pointers: the tree's node holds one, readers hold
// theirs and keep the item alive after it leaves the tree.
//
// Locking: the item's spin lock guards the name, the default group, the launch chain
// and the info parts. Flags and hash are atomic words that need no lock; single bits
// change by atomic or/and, so concurrent writers of different bits lose none. The lock
// is not re-entrant: nothing here takes it while holding it, and nothing here calls
// into the tree while holding it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include <boost/intrusive_ptr.hpp>

#include "config/apps/AppGroupInfo.h"
#include "config/apps/AppInfoParts.h"
#include "config/records/application_flags.h"
#include "config/records/cApplication.h"
#include "config/apps/one_shot_diagnostic.h"
#include "solvik/common/helpers/atomic_words.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/oru/string.h"
#include "solvik/common/oru/vector.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

class CApplication;
using CApplicationPtr = boost::intrusive_ptr<CApplication>;

static_assert(solvik::kAtomicU64IsOneAccess, "flags and hash are lock-free 64-bit words");
static_assert(std::atomic<uint32_t>::is_always_lock_free);

class CApplication {
 public:
  // The report raised the first time a command line is set as a name.
  static constexpr uint32_t kInvalidNameCode = 0x42849FD0;

  // Every field zero or empty, default group level -1, reference count 0.
  CApplication();
  // From an application record (the item's update from the record, with its level-400
  // line); reference count 0. Malformed text throws the conversion's check exception.
  explicit CApplication(const cApplication& record);
  // Everything copied, read under one shared hold of the source; reference count 0.
  CApplication(const CApplication& other);
  CApplication& operator=(const CApplication&) = delete;
  ~CApplication() = default;

  // A copy (the copy constructor) with one reference.
  CApplicationPtr clone() const;
  // Writes the item into a fresh record (its children untouched). Returns the first heap
  // code of the record's strings and launch chain; the rest is still written.
  tessel::result_t convert(cApplication& record) const;

  // ---- identity ----
  uint32_t getId() const { return m_id.load(std::memory_order_relaxed); }
  void setId(uint32_t id) { m_id.store(id, std::memory_order_relaxed); }
  uint32_t getParentId() const { return m_parentId.load(std::memory_order_relaxed); }
  void setParentId(uint32_t id) { m_parentId.store(id, std::memory_order_relaxed); }
  bool isGroup() const { return (getId() & kAppGroupIdBit) != 0; }

  // ---- flags and hash (no lock) ----
  uint64_t getFlags() const { return m_flags.load(std::memory_order_acquire); }
  void setFlags(uint64_t flags) { m_flags.store(flags, std::memory_order_release); }
  // Sets or clears the given bits and leaves every other bit as another thread left it;
  // both return the flags from before.
  uint64_t addFlags(uint64_t bits) { return m_flags.fetch_or(bits, std::memory_order_acq_rel); }
  uint64_t clearFlags(uint64_t bits) { return m_flags.fetch_and(~bits, std::memory_order_acq_rel); }
  bool hasAnyFlag(uint64_t bits) const { return (getFlags() & bits) != 0; }
  bool hasDefaultDenyMark() const { return hasAnyFlag(kAppFlagDefaultDeny); }
  bool isLaunchChainApp() const { return hasAnyFlag(kAppFlagLaunchChain); }
  bool isTemplateApp() const { return hasAnyFlag(kAppFlagTemplate); }

  uint64_t getHash() const { return m_hash.load(std::memory_order_acquire); }
  void setHash(uint64_t hash) { m_hash.store(hash, std::memory_order_release); }

  // ---- name (UTF-8 inside) ----
  // A missing string is the empty name. The name is stored as it is; the first command
  // line ("cmd.exe" and a blank and a quote) set as a name in this process raises the
  // diagnostic report once.
  void setName(const tessel::TesselString* name);
  void setName(std::u16string_view name);
  // The name as a record string on the root heap; throws oru::bad_allocation when it
  // cannot get memory.
  tessel::TesselString getName() const;
  oru::string_t getNameUtf8() const;
  // Byte-for-byte compare of the UTF-8 name, under the shared lock.
  bool isNamedUtf8(std::string_view name) const;

  // ---- default group ----
  AppGroupInfo getGroupInfo() const;
  void setGroupInfo(const AppGroupInfo& group);

  // ---- launch chain ----
  // Flags |= 0x204001 and the chain replaced by a copy of the ids.
  void setLaunchChain(const oru::vector_t<uint32_t>& ids);
  // `out` replaced by a copy of the chain.
  void getLaunchChain(oru::vector_t<uint32_t>& out) const;
  // The same ids in the same order.
  bool isLaunchChainEqual(const oru::vector_t<uint32_t>& ids) const;
  bool launchChainStartsWith(uint32_t id) const;
  bool launchChainContains(uint32_t id) const;

  // ---- info parts ----
  AppInfoParts getInfoParts() const;
  void setInfoParts(const AppInfoParts& parts);
  void setPart0(std::u16string_view text);
  void setPart1(std::u16string_view text);
  void setPart2(std::u16string_view text);

  // Whether `other` is the same file: equal hashes (zero included); else, for a signed
  // item, nothing without bit 0x4 of `signatureInfo`, and then an equal non-empty signer
  // (part 1); else an equal non-empty part 0; else, when `other` has flag 0x100, an equal
  // non-empty part 2. Each item's parts are copied under that item's lock, one item
  // after the other.
  bool isSameApplication(const CApplication& other, uint32_t signatureInfo) const;

  // ---- counted pointers ----
  uint32_t useCount() const { return m_refCount.load(std::memory_order_acquire); }
  friend void intrusive_ptr_add_ref(const CApplication* item) {
    item->m_refCount.fetch_add(1, std::memory_order_relaxed);
  }
  friend void intrusive_ptr_release(const CApplication* item) {
    if (item->m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete item;
  }

  // The process-wide one-time report of command lines set as names.
  static OneShotDiagnostic& invalidNameDiagnostic();

 private:
  void update(const cApplication& record);
  void setNameUtf8(oru::string_t name);
  void setPart(int index, std::u16string_view text);

  mutable SpinRwLock m_lock;
  std::atomic<uint32_t> m_id{0};
  std::atomic<uint32_t> m_parentId{0};
  alignas(8) std::atomic<uint64_t> m_flags{0};
  oru::string_t m_sName;
  mutable std::atomic<uint32_t> m_refCount{0};
  alignas(8) std::atomic<uint64_t> m_hash{0};
  AppGroupInfo m_defaultGroup;
  oru::vector_t<uint32_t> m_launchChain;
  AppInfoParts m_infoParts;
};

}  // namespace solvik::vesk
