// Test seam of the module-wide descriptor cells. Start-up links them once per process
// (LinkTypeDescriptors), so a test that looks at them before linking would depend on
// which test ran first. While one of these lives, the cells, the embedded-field links
// and their written-once flags are as a freshly loaded module has them; the values they
// had before come back when it goes. Tests only: the system never makes one, and no
// other thread may use the cells meanwhile.
#pragma once

#include "vesk_platform/tessel_descriptors.h"

namespace solvik::vesk {

class ScopedUnlinkedTypeDescriptorsForTesting {
 public:
  static constexpr int kCells = 11;
  static constexpr int kFieldLinks = 5;

  ScopedUnlinkedTypeDescriptorsForTesting();
  ~ScopedUnlinkedTypeDescriptorsForTesting();
  ScopedUnlinkedTypeDescriptorsForTesting(const ScopedUnlinkedTypeDescriptorsForTesting&) = delete;
  ScopedUnlinkedTypeDescriptorsForTesting& operator=(const ScopedUnlinkedTypeDescriptorsForTesting&) = delete;

 private:
  const tessel::FieldTypeDescriptor* m_cells[kCells];
  const tessel::FieldTypeDescriptor* const* m_fieldLinks[kFieldLinks];
  bool m_linked[kFieldLinks];
};

}  // namespace solvik::vesk
