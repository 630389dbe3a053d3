/*
 * Describes the module's structures to generic code: each type has a constant list of field names,
 * kinds, offsets and sizes, ended by kEnd, and a row of type operations. References between types
 * go through cells in g_cells rather than straight to a descriptor, so the tables can be constant
 * data. The cells stay null until LinkTypeDescriptors fills them and connects the embedded-field
 * references, which must happen before anyone follows them. FindTypeDescriptor works without that
 * step, since it reads only the constant entry table. ScopedUnlinkedTypeDescriptorsForTesting
 * takes the module back to the unlinked state and restores the saved one at its end.
 */
#include "solvik/common/tessel/descriptors.h"

#include <iterator>

#include "solvik/common/oru/catch.h"
#include "solvik/common/tessel/described_types.h"
#include "solvik/common/tessel/descriptors_for_testing.h"

namespace solvik::vesk {
namespace {

using tessel::ContainerOps;
using tessel::FieldDescriptor;
using tessel::FieldTypeDescriptor;
using tessel::FieldTypeOps;
using tessel::NestedTypeRef;
using tessel::result_t;

constexpr result_t kInvalidArgument = 0x80000046;
constexpr result_t kNotFound = 0x8000004C;
constexpr result_t kUnexpected = 0x80000040;

// ---- module-wide cells: null until LinkTypeDescriptors ----

struct Cells {
  const FieldTypeDescriptor* appGroupStatistics = nullptr;
  const FieldTypeDescriptor* qesRunStatistics = nullptr;
  const FieldTypeDescriptor* qesStatistics = nullptr;
  const FieldTypeDescriptor* ipv4 = nullptr;
  const FieldTypeDescriptor* ipv6 = nullptr;
  const FieldTypeDescriptor* ip = nullptr;
  const FieldTypeDescriptor* objectMask = nullptr;
  const FieldTypeDescriptor* detectItem = nullptr;
  const FieldTypeDescriptor* popularStatItem = nullptr;
  const FieldTypeDescriptor* popularStat = nullptr;
  const FieldTypeDescriptor* yexNotification = nullptr;
};
// constinit guarantees that the nulls are in place before any start-up code, so no later
// initializer can wipe a cell that is already filled.
constinit Cells g_cells;

// Element types of scalar arrays: a cell that start-up never sets.
constinit const FieldTypeDescriptor* const g_noElementType = nullptr;

// Embedded-structure links; the type cell is written once by LinkTypeDescriptors.
constexpr NestedTypeRef nestedRef(uint32_t size) { return {2, 0, tessel::kFieldEmbedded, 0, size, 0, nullptr, 0}; }
// Each size repeats the one in the descriptor that the cell will point to: 8, 16, 4, 16 and 36
// bytes. Change both together.
constinit NestedTypeRef g_groupStatRef = nestedRef(8);
constinit NestedTypeRef g_runStatRef = nestedRef(16);
constinit NestedTypeRef g_ipv4Ref = nestedRef(4);
constinit NestedTypeRef g_ipv6Ref = nestedRef(16);
constinit NestedTypeRef g_objectRef = nestedRef(36);

// ---- container rows ----

// An oru::vector_t field. Resizing catches what the vector throws (limit, memory).
template <class T>
class VectorOps final : public ContainerOps {
 public:
  // Takes the address of the cell, not its content: the rows are constexpr, and the cell is still
  // null when they are built.
  constexpr explicit VectorOps(const FieldTypeDescriptor* const* elementCell) : m_elementCell(elementCell) {}

  result_t resize(void* container, uint32_t count) const override {
    if (!container) return kInvalidArgument;
    try {
      static_cast<oru::vector_t<T>*>(container)->resize(count);
    } catch (...) {
      return oru::ExceptionToResultCode();
    }
    return 0;
  }
  result_t size(const void* container, uint32_t* count) const override {
    if (!container || !count) return kInvalidArgument;
    *count = static_cast<const oru::vector_t<T>*>(container)->size();
    return 0;
  }
  // The pointer goes straight into the vector's storage, so a later resize may leave it dangling.
  // An index at or past the size gives null and kInvalidArgument; an empty vector has no valid
  // index.
  result_t elementAt(void* container, uint32_t index, void** element) const override {
    if (!container || !element) return kInvalidArgument;
    auto* v = static_cast<oru::vector_t<T>*>(container);
    if (index >= v->size()) {
      *element = nullptr;
      return kInvalidArgument;
    }
    *element = v->data() + index;
    return 0;
  }
  // Reads the cell at call time, so the answer changes from kNotFound to the descriptor once
  // LinkTypeDescriptors has run. For scalar elements the cell is g_noElementType and kNotFound is
  // the lasting answer.
  result_t elementType(const FieldTypeDescriptor** descriptor) const override {
    if (!descriptor) return kInvalidArgument;
    *descriptor = *m_elementCell;
    return *descriptor ? 0 : kNotFound;
  }
  result_t elementSize(uint32_t* bytes) const override {
    if (!bytes) return kInvalidArgument;
    *bytes = sizeof(T);
    return 0;
  }

 private:
  const FieldTypeDescriptor* const* m_elementCell;
};

// A fixed array of N elements; it can only be "resized" to its own length.
template <class T, uint32_t N>
class FixedArrayOps final : public ContainerOps {
 public:
  constexpr FixedArrayOps() = default;

  // Nothing is allocated and the elements are not touched: with N = 2, a count of 2 succeeds and a
  // count of 3 gives kUnexpected.
  result_t resize(void* container, uint32_t count) const override {
    if (!container) return kInvalidArgument;
    return count == N ? 0 : kUnexpected;
  }
  result_t size(const void* container, uint32_t* count) const override {
    if (!container || !count) return kInvalidArgument;
    *count = N;
    return 0;
  }
  result_t elementAt(void* container, uint32_t index, void** element) const override {
    if (!container || !element) return kInvalidArgument;
    if (index >= N) {
      *element = nullptr;
      return kInvalidArgument;
    }
    *element = static_cast<T*>(container) + index;
    return 0;
  }
  result_t elementType(const FieldTypeDescriptor** descriptor) const override {
    if (!descriptor) return kInvalidArgument;
    *descriptor = nullptr;
    return kNotFound;
  }
  result_t elementSize(uint32_t* bytes) const override {
    if (!bytes) return kInvalidArgument;
    *bytes = sizeof(T);
    return 0;
  }
};

constexpr FixedArrayOps<uint64_t, 2> kU64PairRow;
constexpr VectorOps<WideString> kWideStringVectorRow(&g_noElementType);
constexpr VectorOps<uint8_t> kByteVectorRow(&g_noElementType);
constexpr VectorOps<cVeskYexPopularStatItem> kPopularItemVectorRow(&g_cells.popularStatItem);

// Field entries hold the address of these pointers, so a reader dereferences info twice to reach
// the operations.
constexpr const ContainerOps* kU64PairCell = &kU64PairRow;
constexpr const ContainerOps* kWideStringVectorCell = &kWideStringVectorRow;
constexpr const ContainerOps* kByteVectorCell = &kByteVectorRow;
constexpr const ContainerOps* kPopularItemVectorCell = &kPopularItemVectorRow;

// ---- field lists ----

using namespace tessel;

// What info points to depends on flags: a NestedTypeRef for kFieldEmbedded, a ContainerOps pointer
// for the array and vector kinds, null for kFieldPlain. Offsets count bytes from the start of the
// structure and must follow its real layout.
constexpr FieldDescriptor field(uint32_t kind, const char* name, uint32_t flags, uint32_t offset, uint32_t size,
                                const void* info = nullptr) {
  return {kind, name, flags, offset, size, 0, 0, info, 0};
}
// Lists carry no length, so a walk has to stop at the kFieldListEnd flag; a list without this
// entry would be read past its end.
constexpr FieldDescriptor kEnd = {0, nullptr, kFieldListEnd, 0, 0, 0, 0, nullptr, 0};

constinit const FieldDescriptor kAppGroupStatisticsFields[] = {
    field(kKindU16, "Trusted", kFieldPlain, 0, 2),
    field(kKindU16, "LowRestr", kFieldPlain, 2, 2),
    field(kKindU16, "HighRest", kFieldPlain, 4, 2),
    field(kKindU16, "Untrusted", kFieldPlain, 6, 2),
    kEnd,
};

constinit const FieldDescriptor kQesRunStatisticsFields[] = {
    field(kKindU16, "Signed", kFieldPlain, 0, 2),
    field(kKindU16, "Avs", kFieldPlain, 2, 2),
    field(kKindU16, "Tqr", kFieldPlain, 4, 2),
    field(kKindU16, "AutoUnknown", kFieldPlain, 6, 2),
    field(kKindU16, "UserGrouped", kFieldPlain, 8, 2),
    field(kKindU16, "UserAppRuleChanged", kFieldPlain, 10, 2),
    field(kKindU16, "UserGroupRuleChanged", kFieldPlain, 12, 2),
    field(kKindU16, "UserResetDefaultChanged", kFieldPlain, 14, 2),
    kEnd,
};

// Embedded fields have size 0 here; their size is in the reference. GroupStat takes bytes 0 to 7,
// RunStat 8 to 23, and IsInteractive follows at 24.
constinit const FieldDescriptor kQesStatisticsFields[] = {
    field(cVeskAppGroupStatistics::kTypeId, "GroupStat", kFieldEmbedded, 0, 0, &g_groupStatRef),
    field(cVeskQesRunStatistics::kTypeId, "RunStat", kFieldEmbedded, 8, 0, &g_runStatRef),
    field(kKindU8, "IsInteractive", kFieldPlain, 24, 1),
    kEnd,
};

constinit const FieldDescriptor kIpv4Fields[] = {
    field(kKindU32, "dw", kFieldPlain, 0, 4),
    kEnd,
};

constinit const FieldDescriptor kIpv6Fields[] = {
    field(kKindU64, "qw", kFieldFixedArray, 0, 16, &kU64PairCell),
    kEnd,
};

// Bytes 1 to 3 belong to no field; ipv4 starts at 4 and ipv6 at 8, ending at the type's size of
// 24.
constinit const FieldDescriptor kIpFields[] = {
    field(kKindU8, "version", kFieldPlain, 0, 1),
    field(ipv4_t::kTypeId, "ipv4", kFieldEmbedded, 4, 0, &g_ipv4Ref),
    field(ipv6_t::kTypeId, "ipv6", kFieldEmbedded, 8, 0, &g_ipv6Ref),
    kEnd,
};

constinit const FieldDescriptor kObjectMaskFields[] = {
    field(kKindWideString, "mask", kFieldPlain, 0, 32),
    field(kKindBool, "recurse", kFieldPlain, 32, 1),
    kEnd,
};

// The offsets form a chain: object starts at 8 and is 36 bytes long, so verdict_mask is at 44, and
// the last field ends at 132 + 32 = 164. Growing object_mask_t shifts everything after it.
constinit const FieldDescriptor kDetectItemFields[] = {
    field(kKindU32, "triggers", kFieldPlain, 0, 4),
    field(kKindU32, "scope", kFieldPlain, 4, 4),
    field(object_mask_t::kTypeId, "object", kFieldEmbedded, 8, 0, &g_objectRef),
    field(kKindWideString, "verdict_mask", kFieldPlain, 44, 32),
    field(kKindWideString, "verdict_path", kFieldPlain, 76, 32),
    field(kKindWideString, "task_list", kFieldVector, 108, 16, &kWideStringVectorCell),
    field(kKindU32, "detect_type", kFieldPlain, 124, 4),
    field(kKindU32, "detect_danger", kFieldPlain, 128, 4),
    field(kKindWideString, "description", kFieldPlain, 132, 32),
    kEnd,
};

constinit const FieldDescriptor kPopularStatItemFields[] = {
    field(kKindU8, "MD5", kFieldVector, 0, 16, &kByteVectorCell),
    field(kKindU32, "StartCount", kFieldPlain, 16, 4),
    kEnd,
};

// The 16 bytes are the vector object, not its elements; those are described through the
// popularStatItem cell, 20 bytes each.
constinit const FieldDescriptor kPopularStatFields[] = {
    field(cVeskYexPopularStatItem::kTypeId, "StartedAppList", kFieldStructVector, 0, 16, &kPopularItemVectorCell),
    kEnd,
};

constinit const FieldDescriptor kYexNotificationFields[] = {
    field(kKindU8, "MD5", kFieldVector, 0, 16, &kByteVectorCell),
    field(kKindU8, "NewVeskCategory", kFieldPlain, 16, 1),
    field(kKindU8, "OldVeskCategory", kFieldPlain, 17, 1),
    field(kKindU8, "Reason", kFieldPlain, 18, 1),
    field(kKindBool, "IsInteractiveMode", kFieldPlain, 19, 1),
    kEnd,
};

// ---- descriptors ----

// cVeskQesRunStatistics and ipv6_t share the one 16-byte plain row.
constinit const FieldTypeDescriptor kAppGroupStatistics = {cVeskAppGroupStatistics::kTypeId, "cVeskAppGroupStatistics", 8,
                                                 kAppGroupStatisticsFields, &PlainTypeOps<8>::kCell};
// PlainTypeOps is picked by size alone and serves the types made only of numbers; those with
// strings or vectors use ValueTypeOps, built on the type itself.
constinit const FieldTypeDescriptor kQesRunStatistics = {cVeskQesRunStatistics::kTypeId, "cVeskQesRunStatistics", 16,
                                               kQesRunStatisticsFields, &PlainTypeOps<16>::kCell};
// One constant, kDescribedSize, gives both the descriptor's size and its operation row, so the two
// cannot differ.
constinit const FieldTypeDescriptor kQesStatistics = {cVeskQesStatistics::kTypeId, "cVeskQesStatistics",
                                            cVeskQesStatistics::kDescribedSize, kQesStatisticsFields,
                                            &PlainTypeOps<cVeskQesStatistics::kDescribedSize>::kCell};
constinit const FieldTypeDescriptor kIpv4 = {ipv4_t::kTypeId, "ipv4_t", 4, kIpv4Fields, &PlainTypeOps<4>::kCell};
constinit const FieldTypeDescriptor kIpv6 = {ipv6_t::kTypeId, "ipv6_t", 16, kIpv6Fields, &PlainTypeOps<16>::kCell};
constinit const FieldTypeDescriptor kIp = {ip_t::kTypeId, "ip_t", 24, kIpFields, &PlainTypeOps<24>::kCell};
constinit const FieldTypeDescriptor kObjectMask = {object_mask_t::kTypeId, "object_mask_t", 36, kObjectMaskFields,
                                         &ValueTypeOps<object_mask_t>::kCell};
constinit const FieldTypeDescriptor kDetectItem = {detect_item_t::kTypeId, "detect_item_t", 164, kDetectItemFields,
                                         &ValueTypeOps<detect_item_t>::kCell};
constinit const FieldTypeDescriptor kPopularStatItem = {cVeskYexPopularStatItem::kTypeId, "cVeskYexPopularStatItem", 20,
                                              kPopularStatItemFields, &ValueTypeOps<cVeskYexPopularStatItem>::kCell};
constinit const FieldTypeDescriptor kPopularStat = {cVeskYexPopularStat::kTypeId, "cVeskYexPopularStat", 16, kPopularStatFields,
                                          &ValueTypeOps<cVeskYexPopularStat>::kCell};
constinit const FieldTypeDescriptor kYexNotification = {cVeskYexNotification::kTypeId, "cVeskYexNotification", 20,
                                              kYexNotificationFields, &ValueTypeOps<cVeskYexNotification>::kCell};

// The offsets and sizes above are typed by hand; these checks stop the build when one of the three
// structures changes length.
static_assert(sizeof(ip_t) == 24 && sizeof(object_mask_t) == 36 && sizeof(detect_item_t) == 164);

struct Entry {
  const FieldTypeDescriptor* descriptor;
  const FieldTypeDescriptor** cell;
};
// Constant data: ready before any start-up code of the module runs.
constinit const Entry kEntries[] = {
    {&kAppGroupStatistics, &g_cells.appGroupStatistics},
    {&kQesRunStatistics, &g_cells.qesRunStatistics},
    {&kQesStatistics, &g_cells.qesStatistics},
    {&kIpv4, &g_cells.ipv4},
    {&kIpv6, &g_cells.ipv6},
    {&kIp, &g_cells.ip},
    {&kObjectMask, &g_cells.objectMask},
    {&kDetectItem, &g_cells.detectItem},
    {&kPopularStatItem, &g_cells.popularStatItem},
    {&kPopularStat, &g_cells.popularStat},
    {&kYexNotification, &g_cells.yexNotification},
};

// Each embedded-structure field link is written once, guarded by its own flag.
struct Link {
  NestedTypeRef* ref;
  const FieldTypeDescriptor** cell;
  bool* linked;
};
bool g_groupStatLinked = false;
bool g_runStatLinked = false;
bool g_ipv4Linked = false;
bool g_ipv6Linked = false;
bool g_objectLinked = false;
constinit const Link kLinks[] = {
    {&g_groupStatRef, &g_cells.appGroupStatistics, &g_groupStatLinked},
    {&g_runStatRef, &g_cells.qesRunStatistics, &g_runStatLinked},
    {&g_ipv4Ref, &g_cells.ipv4, &g_ipv4Linked},
    {&g_ipv6Ref, &g_cells.ipv6, &g_ipv6Linked},
    {&g_objectRef, &g_cells.objectMask, &g_objectLinked},
};

}  // namespace

const tessel::FieldTypeDescriptor* FindTypeDescriptor(uint32_t typeId) {
  for (const Entry& e : kEntries)
    if (e.descriptor->typeId == typeId) return e.descriptor;
  return nullptr;
}

// Gives the address of the cell, which stays the same for the life of the module, so a caller can
// store it before linking and read the descriptor later. A null result means an unknown type; a
// null cell means not linked yet.
const tessel::FieldTypeDescriptor* const* TypeDescriptorCell(uint32_t typeId) {
  for (const Entry& e : kEntries)
    if (e.descriptor->typeId == typeId) return e.cell;
  return nullptr;
}

// May be called again: cells are rewritten with the same values, and links already made are
// skipped. No lock is taken.
void LinkTypeDescriptors() {
  // Runs on the loader's thread before anything reads the cells.
  for (const Entry& e : kEntries) *e.cell = e.descriptor;
  for (const Link& l : kLinks) {
    if (*l.linked) continue;
    // The reference gets the cell's address, not the descriptor, so it follows whatever the cell
    // holds.
    l.ref->typeCell = l.cell;
    *l.linked = true;
  }
}

// ---- test seam ----

using Unlinked = ScopedUnlinkedTypeDescriptorsForTesting;
// The test class saves one value per cell and per link, so a new entry or link must raise its
// constants too.
static_assert(std::size(kEntries) == Unlinked::kCells && std::size(kLinks) == Unlinked::kFieldLinks);

// Saves each value before clearing it. With the linked flags false again, LinkTypeDescriptors
// makes the links anew while this object lives.
Unlinked::ScopedUnlinkedTypeDescriptorsForTesting() {
  for (int i = 0; i < kCells; ++i) {
    m_cells[i] = *kEntries[i].cell;
    *kEntries[i].cell = nullptr;
  }
  for (int i = 0; i < kFieldLinks; ++i) {
    m_fieldLinks[i] = kLinks[i].ref->typeCell;
    m_linked[i] = *kLinks[i].linked;
    kLinks[i].ref->typeCell = nullptr;
    *kLinks[i].linked = false;
  }
}

// Puts back the saved state, even if linking ran in between. Of two such objects the later one may
// have saved nulls, so it must end first.
Unlinked::~ScopedUnlinkedTypeDescriptorsForTesting() {
  for (int i = 0; i < kCells; ++i) *kEntries[i].cell = m_cells[i];
  for (int i = 0; i < kFieldLinks; ++i) {
    kLinks[i].ref->typeCell = m_fieldLinks[i];
    *kLinks[i].linked = m_linked[i];
  }
}

}  // namespace solvik::vesk
