#include "core/process_service_cache.h"

#include <utility>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

enum class Lookup { kFound, kNoProcess, kNoServices, kSeveral, kNoSuchService };

}  // namespace

void ProcessServiceCache::addProcessService(uint32_t pid, const std::u16string& name, const std::u16string& path) {
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tadd process service: pid = %d, name = %S, path = %S", pid, name.c_str(),
                path.c_str());
  // Copies outside the lock; inside, a refused node leaves no new empty pid entry behind.
  std::u16string nameCopy(name);
  std::u16string pathCopy(path);
  SpinRwLock::ExclusiveHolder hold(m_lock);
  auto [process, inserted] = m_services.try_emplace(pid);
  try {
    process->second.insert_or_assign(std::move(nameCopy), std::move(pathCopy));
  } catch (...) {
    if (inserted) m_services.erase(process);
    throw;
  }
}

bool ProcessServiceCache::getProcessService(uint32_t pid, std::u16string& name, std::u16string& path) const {
  Lookup lookup = Lookup::kFound;
  std::u16string foundName;
  std::u16string foundPath;
  {
    SpinRwLock::SharedHolder hold(m_lock);
    auto process = m_services.find(pid);
    if (process == m_services.end()) {
      lookup = Lookup::kNoProcess;
    } else if (process->second.empty()) {
      lookup = Lookup::kNoServices;
    } else if (name.empty()) {
      if (process->second.size() > 1) {
        lookup = Lookup::kSeveral;
      } else {
        foundName = process->second.begin()->first;
        foundPath = process->second.begin()->second;
      }
    } else {
      auto service = process->second.find(name);
      if (service == process->second.end()) {
        lookup = Lookup::kNoSuchService;
      } else {
        foundPath = service->second;
      }
    }
  }

  tessel::IRoot* root = tessel::GetRoot();
  switch (lookup) {
    case Lookup::kNoProcess:
      tessel::Trace(root, 350, "vesk\tget process service: not found process with pid = %d", pid);
      return false;
    case Lookup::kNoServices:
      tessel::Trace(root, 400, "vesk\tget process service: not found for pid = %d", pid);
      return false;
    case Lookup::kSeveral:
      tessel::Trace(root, 400, "vesk\tget process service: several services found for pid = %d", pid);
      return false;
    case Lookup::kNoSuchService:
      tessel::Trace(root, 400, "vesk\tget process service: service path not found for pid = %d, service = %S", pid,
                    name.c_str());
      return false;
    case Lookup::kFound:
      break;
  }
  if (name.empty()) name.swap(foundName);
  path.swap(foundPath);
  tessel::Trace(root, 400, "vesk\tget process service: pid = %d, serviceName = %S, servicePath = %S", pid, name.c_str(),
                path.c_str());
  return true;
}

void ProcessServiceCache::eraseProcessServices(uint32_t pid) {
  // The pid's entry leaves the map under the lock and is destroyed after it.
  decltype(m_services)::node_type erased;
  {
    SpinRwLock::ExclusiveHolder hold(m_lock);
    erased = m_services.extract(pid);
  }
  if (erased.empty())
    tessel::Trace(tessel::GetRoot(), 350, "vesk\tfailed to erase services for pid = %d, not found", pid);
  else
    tessel::Trace(tessel::GetRoot(), 400, "vesk\terase services for pid = %d", pid);
}

}  // namespace solvik::vesk
