// Control face of the simulated diagnostic reports: what the system raised through
// RaiseDiagnosticReport since the last winsim::reset(). The system never includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winsim::diagnostics {

struct Report {
  uint32_t code;
  std::string text;
};

// In the order they were raised.
std::vector<Report> reports();
void clear();

}  // namespace winsim::diagnostics
