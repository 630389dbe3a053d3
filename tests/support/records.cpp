#include "support/records.h"

#include <deque>
#include <mutex>

#include "platform/tessel/control.h"

namespace vesktest {
namespace {

const tessel::FieldDescriptor kNoFields[] = {{0, nullptr, tessel::kFieldListEnd, 0, 0, 0, 0, nullptr, 0}};

// Descriptors live for the process: the stand-in keeps pointers to them, and a
// deque never moves what it holds.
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
    Registered& r = g_registered.emplace_back();
    r.cell = ops;
    r.descriptor = {typeId, name, size, kNoFields, &r.cell};
    descriptor = &r.descriptor;
  }
  tesselsim::registerDescriptor(typeId, descriptor);
}

}  // namespace vesktest
