// The serialisable node record of the resource tree: one record per resource, its
// children by value in its own children vector, its typed data record held through
// the framework root. Each child keeps a link to the record that holds it; the link is
// written when the child is appended or moves and never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "config/records/record_children.h"
#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/record_ptr.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

// Resource flags this component reads (the settings producer sets the others and they
// pass through unchanged).
inline constexpr uint32_t kResourceKindMask = 0x1F;         // the resource kind below
inline constexpr uint32_t kResourceFlagDriverRules = 0x20;  // takes part in the per-process driver rules
inline constexpr uint32_t kResourceWriteBackMask = 0x3F;    // ORed into a parent found by id on write-back
inline constexpr uint32_t kResourceFlagNoCache = 0x10000;   // kept out of the tree's items cache
inline constexpr uint32_t kResourceTrustedAppFlags = 0x322;  // the trusted-application group and its members

// Resource kinds (flags & kResourceKindMask).
inline constexpr uint32_t kResourceKindFile = 2;
inline constexpr uint32_t kResourceKindRegistryKey = 3;
inline constexpr uint32_t kResourceKindWebService = 6;
inline constexpr uint32_t kResourceKindNetwork = 7;
inline constexpr uint32_t kResourceKindSeverity = 8;

// The root of a resource record tree has this id and this parent id.
inline constexpr uint32_t kRootResourceId = 1;

// The record-tree add found no record to take the child.
inline constexpr tessel::result_t kResourceParentMissing = 0x8000004C;

class cResource;

// A full children vector doubles (one record for an empty one); every record below a
// record that moved is linked up again.
struct ResourceChildPolicy : GrowTwice {
  static void relocate(cResource* slot, cResource& source) noexcept;
  static void relinkMoved(cResource& moved);
};
using cResourceChildren = RecordChildren<cResource, ResourceChildPolicy>;

struct ResourceFields {
  uint32_t id = 0;              // 8
  uint32_t parentId = 0;        // 12
  cResourceChildren children;   // 16: element count = byte size / 52
  cResource* holder = nullptr;  // 28: in memory only; written, never followed
  uint32_t flags = kResourceFlagDriverRules;  // 32
  tessel::TesselString name;    // 36
  tessel::cRecordPtr data;      // 48: null for a group
};
static_assert(std::is_standard_layout_v<ResourceFields>);
static_assert(sizeof(ResourceFields) == 52 - 8);
static_assert(offsetof(ResourceFields, id) == 8 - 8);
static_assert(offsetof(ResourceFields, parentId) == 12 - 8);
static_assert(offsetof(ResourceFields, children) == 16 - 8);
static_assert(offsetof(ResourceFields, holder) == 28 - 8);
static_assert(offsetof(ResourceFields, flags) == 32 - 8);
static_assert(offsetof(ResourceFields, name) == 36 - 8);
static_assert(offsetof(ResourceFields, data) == 48 - 8);

class cResource : public tessel::cRecord, public ResourceFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D0B00;
  static constexpr uint32_t kSize = 52;

  // Header word 1, ids 0, no children, flags 0x20, empty name, no data.
  cResource() { setHeader(1); }
  // The fields of `source` (children, name and data deep-copied); the holder link is
  // left null for whoever places the copy. A copy that fails part-way keeps what was
  // copied (copyFields gives the code).
  cResource(const cResource& source);
  cResource& operator=(const cResource& source);
  // Takes over the buffers of `source` (children block, name, data record, holder
  // link); `source` is left empty, to be ended by its destructor.
  cResource(cResource& source, TakeBuffers) noexcept;
  // Data released through the root, name freed, children destroyed and their block
  // freed, in that order.
  ~cResource() override;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // id, parentId, children (element by element), flags, name and data. Every field is
  // copied even when one fails; the first failure code is returned.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // The field copy behind the copy constructor, operator= and assign.
  tessel::result_t copyFields(const cResource& source);

  // Appends a copy of `child` to the children vector with its holder link set to this
  // record. A failed growth appends nothing and gives the heap's code.
  tessel::result_t appendChild(const cResource& child);
  // Appends a default record (holder link set); null when the vector cannot grow.
  cResource* appendDefaultChild(tessel::result_t* code = nullptr);

  // This record when its id matches, else the first match in the children, depth
  // first in vector order; null when absent.
  cResource* findById(uint32_t wanted);
  const cResource* findById(uint32_t wanted) const;

  // Adds `record` into the record tree below (or as) this destination:
  // - id and parentId both 1: the root; this record takes id 1, its parentId, its name
  //   and its flags, and nothing is appended;
  // - this record's id is the record's parentId: a copy joins this record's children;
  // - else, with a parentId not 0 found below: a copy joins that record's children,
  //   which also takes the record's flags & 0x3F;
  // - else 0x8000004C and nothing is added.
  // A copy or growth failure gives its code.
  tessel::result_t addToTree(const cResource& record);

  // Points every child's holder link at this record and, below, every grandchild's at
  // its parent: records that moved are linked up again.
  void relinkChildren();

  void setHolder(cResource* link) { holder = link; }
};
static_assert(sizeof(cResource) == cResource::kSize);

inline void ResourceChildPolicy::relocate(cResource* slot, cResource& source) noexcept {
  new (slot) cResource(source, TakeBuffers{});
}
inline void ResourceChildPolicy::relinkMoved(cResource& moved) { moved.relinkChildren(); }

}  // namespace solvik::vesk
