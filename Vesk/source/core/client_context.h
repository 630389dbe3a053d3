// Which task the component is working for when it asks the user or rates an
// application: the task's client name ("vesktask", "Firewall" or "vesk") and its id.
#pragma once

#include <cstdint>

namespace solvik::vesk {

struct ClientContext {
  const char* clientName = "vesk";  // a constant text, never owned
  uint32_t taskId = 0;
};

}  // namespace solvik::vesk
