// Control face of the product's services: one reset for every fake. Each fake has its
// own control header (control_files.h, ...). The system never includes these files.
#pragma once

namespace productsim {

// Every fake back to the start (no calls, no references, nothing injected) and
// registered again in orusim::locator(); orusim::reset() calls it.
void reset();

}  // namespace productsim
