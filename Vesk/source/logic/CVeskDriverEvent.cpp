#include "logic/CVeskDriverEvent.h"

#include "utils/windows/helpers/driver_buffers.h"

namespace solvik::vesk {

CVeskDriverEvent::~CVeskDriverEvent() {
  name1.reset();
  name2.reset();
  // The library allocated the message through countedHeapAlloc: it goes back the same way.
  countedHeapFree(0, &message);
}

}  // namespace solvik::vesk
