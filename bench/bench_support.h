// Set-up shared by the benchmarks: the same fresh stand-ins the tests use.
#pragma once

#include "platform/oru/control.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"
#include "solvik/common/tessel/root.h"

namespace veskbench {

inline void freshMachine() {
  winsim::reset();
  orusim::reset();
  tesselsim::reset();
  tessel::SetRoot(tesselsim::root());
}

}  // namespace veskbench
