// One resource of the settings with its names converted for one user into the forms the
// driver matches: a native path for a file, kernel patterns for a registry key. A value:
// the caches copy items in and out, and nothing in an item points into the settings.
#pragma once

#include <cstdint>
#include <string>

namespace solvik::vesk {

// The kinds of item, as the driver rules name the resource types.
enum ResourceItemKind : uint32_t {
  kResourceItemFile = 2,
  kResourceItemRegistryKey = 3,
  kResourceItemDevice = 4,
};

// Bits of ResourceItem::absent: the name is not there at all (an empty text that is
// there is a different thing: a registry key's empty value name is matched by the
// driver, an absent one is not passed).
enum ResourceItemAbsent : uint32_t {
  kNoNativeName = 0x1,
  kNoName64 = 0x2,
  kNoValueName = 0x4,
};

struct ResourceItem {
  uint32_t resId = 0;
  uint32_t kind = 0;          // ResourceItemKind
  std::u16string name;        // as the settings give it: Path, KeyPath or ClassGUID
  uint32_t absent = 0;        // ResourceItemAbsent
  std::u16string nativeName;  // file: native path; registry key: kernel path; device: empty
  std::u16string name64;      // registry key: kernel path of the key's 32-bit view
  std::u16string valueName;   // registry key: the value name; device: TypeName
  uint32_t resFlags = 0;      // the resource's flags

  bool hasNativeName() const { return (absent & kNoNativeName) == 0; }
  bool hasName64() const { return (absent & kNoName64) == 0; }
  bool hasValueName() const { return (absent & kNoValueName) == 0; }

  friend bool operator==(const ResourceItem&, const ResourceItem&) = default;
};

}  // namespace solvik::vesk
