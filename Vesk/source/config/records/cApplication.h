// The application record: one application or application group as the product hands
// the application tree in and reads it back, a tree of records each holding its
// children by value.
//
// Holder links: every record in a children vector keeps, in memory only, the address of
// the record whose vector holds it. The record operations set them; nothing here ever
// follows one, because a record from outside may carry any word there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "config/records/cAppRecordItem.h"
#include "config/records/record_children.h"
#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_string.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

class cApplication;

// A full children vector grows to 2n + 2 records; a record that moved points its own
// children's holder links at its new address.
struct ApplicationChildPolicy : GrowTwicePlusTwo {
  static void relocate(cApplication* slot, cApplication& source) noexcept;
  static void relinkMoved(cApplication& moved);
};
using cApplicationChildren = RecordChildren<cApplication, ApplicationChildPolicy>;

inline constexpr uint32_t kAppRootId = 0x80000001;
// The top bit of an id marks a group.
inline constexpr uint32_t kAppGroupIdBit = 0x80000000;
inline constexpr tessel::result_t kAppRecordNotFound = 0x8000004C;

// Fields after the record header (offset 8 of the record). `flags` is 8-aligned, so the
// whole block (and the record) is 8-aligned, as the record's 64-bit fields sit on 8-byte
// offsets while i386 would align them to 4.
struct ApplicationRecordFields {
  uint32_t id = 0;                                    // 8
  uint32_t parentId = 0;                              // 12
  cApplicationChildren children;                      // 16
  cApplication* holder = nullptr;                     // 28: set, never followed
  alignas(8) uint64_t flags = 0;                      // 32
  uint64_t hash = 0;                                  // 40
  tessel::TesselString m_sName;                       // 48
  tessel::TesselString sInfo;                         // 60
  tessel::TesselString groupPath;                     // 72
  tessel::TesselVector<cAppRecordItem> items;         // 84
  tessel::TesselVector<uint32_t> launchChain;         // 96
  uint32_t padding = 0;                               // 108
};
static_assert(std::is_standard_layout_v<ApplicationRecordFields>);
static_assert(alignof(ApplicationRecordFields) == 8);
static_assert(sizeof(ApplicationRecordFields) == 112 - 8);
static_assert(offsetof(ApplicationRecordFields, id) == 8 - 8);
static_assert(offsetof(ApplicationRecordFields, parentId) == 12 - 8);
static_assert(offsetof(ApplicationRecordFields, children) == 16 - 8);
static_assert(offsetof(ApplicationRecordFields, holder) == 28 - 8);
static_assert(offsetof(ApplicationRecordFields, flags) == 32 - 8);
static_assert(offsetof(ApplicationRecordFields, hash) == 40 - 8);
static_assert(offsetof(ApplicationRecordFields, m_sName) == 48 - 8);
static_assert(offsetof(ApplicationRecordFields, sInfo) == 60 - 8);
static_assert(offsetof(ApplicationRecordFields, groupPath) == 72 - 8);
static_assert(offsetof(ApplicationRecordFields, items) == 84 - 8);
static_assert(offsetof(ApplicationRecordFields, launchChain) == 96 - 8);
static_assert(offsetof(ApplicationRecordFields, padding) == 108 - 8);
static_assert(sizeof(cApplicationChildren) == 12);

class cApplication : public tessel::cRecord, public ApplicationRecordFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D1300;
  static constexpr uint32_t kSize = 112;

  // Header word 1, every other field zero or empty.
  cApplication() noexcept { setHeader(1); }
  // Header word 1 and a deep copy of the source (whatever cannot get memory stays empty).
  cApplication(const cApplication& source);
  // Takes over every buffer of the source (children, strings, vectors) and its holder
  // link; the source is left an empty record. Used when a children vector grows.
  cApplication(cApplication&& source) noexcept;
  cApplication& operator=(const cApplication& source);
  cApplication& operator=(cApplication&&) = delete;
  // Frees the launch chain, the items, the three strings, then ends every child record
  // and frees the children vector.
  ~cApplication() override;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // A source of another type: 0x8000005D, or 0x800000C0 with `strict`; `testOnly`: 0
  // without copying; else the deep copy. Whatever cannot get memory keeps its old
  // content, the rest is still copied, and the first heap code is returned.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  bool isGroup() const { return (id & kAppGroupIdBit) != 0; }
  // The root record of an application tree: id and parent id both 0x80000001.
  bool isRoot() const { return id == kAppRootId && parentId == kAppRootId; }

  // The record with `wantedId` in `record`'s subtree (the record itself first, then each
  // child's subtree in vector order); null for id 0 on either side. `parent`, when given
  // and still null, receives the record whose children vector directly holds the hit.
  static cApplication* findById(cApplication& record, uint32_t wantedId, cApplication** parent = nullptr);
  static const cApplication* findById(const cApplication& record, uint32_t wantedId,
                                      const cApplication** parent = nullptr);

  // The first record in the same order whose name equals `name` (the framework's string
  // comparison). Null for an empty name. With `groupsOnly` an application record is no
  // match and its children are not searched; `excludedId` skips that one record but not
  // its children.
  static cApplication* findByName(cApplication& record, std::u16string_view name, bool groupsOnly,
                                  std::optional<uint32_t> excludedId = std::nullopt);
  static const cApplication* findByName(const cApplication& record, std::u16string_view name, bool groupsOnly,
                                        std::optional<uint32_t> excludedId = std::nullopt);

  // Places a deep copy of `record` in `root`'s tree by its parent id: a record standing
  // for the root (id and parent id 0x80000001) only gives `root` that id, its parent id
  // and its name; else the copy goes at the end of the children of `root` or of the
  // record with that parent id below it. 0x8000004C when no record has the parent id.
  static tessel::result_t insertRecord(cApplication& root, const cApplication& record);

  // Appends a deep copy of `record` at the end of `parent`'s children (the vector grows
  // to 2n + 2), its holder link set to `parent`; when the vector moved or the record
  // brings children, every holder link below `parent` is set again. A refused block for
  // the new slot returns the heap's code and appends nothing; a copy that could only be
  // made in part stays appended and returns the first heap code.
  static tessel::result_t appendChildRecord(cApplication& parent, const cApplication& record);

  // Points every direct child's holder link at this record.
  void setChildHolderLinks();
  // The same for every record below this one, recursively.
  void setHolderLinksBelow();

 private:
  // The deep copy from a source that is neither this record nor related to it.
  tessel::result_t copyFrom(const cApplication& source);
  tessel::result_t copyChildrenFrom(const cApplication& source);
  tessel::result_t copyItemsFrom(const cApplication& source);
  // Whether `other` is this record or lies in its subtree (by address).
  bool holdsRecord(const cApplication* other) const;
};
static_assert(sizeof(cApplication) == cApplication::kSize);
static_assert(alignof(cApplication) == 8);
// The record header (slot table and header word) fills the first 8 bytes, so the
// 8-aligned fields block starts right behind it, at offset 8.
static_assert(sizeof(tessel::cRecord) == 8);

inline void ApplicationChildPolicy::relocate(cApplication* slot, cApplication& source) noexcept {
  new (slot) cApplication(std::move(source));
}
inline void ApplicationChildPolicy::relinkMoved(cApplication& moved) { moved.setChildHolderLinks(); }

}  // namespace solvik::vesk
