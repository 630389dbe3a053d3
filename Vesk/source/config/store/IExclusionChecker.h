// What the settings edits ask of the product's exclusion lists: whether a process (by
// its id and its parent's) or an executable path is excluded, that is trusted and left
// alone by the component. The core's exclusion manager answers it; the settings store
// asks only about paths, with process ids 0.
#pragma once

#include <cstdint>

namespace solvik::vesk {

class IExclusionChecker {
 public:
  virtual ~IExclusionChecker() = default;

  // A null path is no path.
  virtual bool IsExcluded(uint32_t pid, uint32_t parentPid, const char16_t* path) = 0;
};

}  // namespace solvik::vesk
