#include "support/records.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string_view>

#include "platform/tessel/control.h"

namespace vesktest {
namespace {

const tessel::FieldDescriptor kNoFields[] = {{0, nullptr, tessel::kFieldListEnd, 0, 0, 0, 0, nullptr, 0}};

// Descriptors live for the process: the stand-in keeps pointers to them, and a
// deque never moves what it holds. A type registered again (every test's SetUp, every
// fuzz input) reuses its entry, so the list does not grow with the runs.
struct Registered {
  const tessel::FieldTypeOps* cell;
  tessel::FieldTypeDescriptor descriptor;
};
std::mutex g_lock;
std::deque<Registered> g_registered;

}  // namespace

void registerRecordType(uint32_t typeId, uint32_t size, const tessel::FieldTypeOps* ops, const char* name) {
  const tessel::FieldTypeDescriptor* descriptor;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto same = std::find_if(g_registered.begin(), g_registered.end(), [&](const Registered& r) {
      return r.cell == ops && r.descriptor.typeId == typeId && r.descriptor.size == size &&
             std::string_view(r.descriptor.name ? r.descriptor.name : "") == (name ? name : "");
    });
    if (same == g_registered.end()) {
      Registered& r = g_registered.emplace_back();
      r.cell = ops;
      r.descriptor = {typeId, name, size, kNoFields, &r.cell};
      same = g_registered.end() - 1;
    }
    descriptor = &same->descriptor;
  }
  tesselsim::registerDescriptor(typeId, descriptor);
}

}  // namespace vesktest
