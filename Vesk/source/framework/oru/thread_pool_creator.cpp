#include "solvik/common/oru/thread_pool_creator.h"

#include "solvik/common/oru/exceptions.h"

namespace {
// Fixed names in the trace, not the build path.
constexpr const char* kSource = "include/solvik/common/oru/thread_pool_creator";
constexpr int32_t kLine = 23;
}  // namespace

oru::ObjectPtr<oru::IThreadPool> CreateThreadPool(oru::IServiceLocator* locator) {
  oru::ObjectPtr<oru::IThreadPoolFactory> factory = oru::GetInterface<oru::IThreadPoolFactory>(locator);
  const oru::ThreadPoolConfig config{1, 1, -1, 2000, 0};
  oru::IThreadPool* raw = nullptr;
  const oru::result_t rc = factory->CreatePool(&config, 0, &raw);
  // A refused pool hands over no reference, whatever the slot holds.
  if (oru::failed(rc)) throw oru::CheckResultFailedException(kSource, kLine, rc);
  oru::ObjectPtr<oru::IThreadPool> pool;
  pool.attach(raw);
  return pool;
}
