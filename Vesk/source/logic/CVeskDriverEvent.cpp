#include "logic/CVeskDriverEvent.h"

#include "utils/windows/helpers/driver_buffers.h"

namespace solvik::vesk {

CVeskDriverEvent::~CVeskDriverEvent() {
  delete[] name1;
  name1 = nullptr;
  delete[] name2;
  name2 = nullptr;
  // The library allocated the message through countedHeapAlloc: it goes back the same way.
  countedHeapFree(0, &message);
}

}  // namespace solvik::vesk
