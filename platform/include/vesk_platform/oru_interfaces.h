// Interfaces of the component framework (oru) as the module sees them. Each begins with
// AddRef, Release and QueryInterface; further operations follow in place order (place 3
// is the first of the interface's own), with placeholders where a place is not used.
#pragma once

#include <cstdint>

namespace oru {

using result_t = uint32_t;
using iid_t = uint32_t;

inline constexpr result_t sOk = 0;
inline constexpr result_t sFalse = 1;
inline constexpr result_t eNoInterface = 0x80000001;
inline constexpr result_t eNotImplemented = 0x80000043;

inline constexpr bool failed(result_t r) { return (r & 0x80000000u) != 0; }
inline constexpr bool succeeded(result_t r) { return !failed(r); }

// Places 0-2 of every interface.
class IObject {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual result_t QueryInterface(iid_t iid, void** out) = 0;

 protected:
  ~IObject() = default;
};

class IServiceLocator : public IObject {
 public:
  // place 3: one reference in *out on success; key 0 except for named services.
  virtual result_t GetInterface(iid_t iid, uint32_t key, void** out) = 0;

 protected:
  ~IServiceLocator() = default;
};

class IAllocator : public IObject {
 public:
  static constexpr iid_t iid = 0x9CCA5603;
  virtual void* Allocate(uint32_t bytes) = 0;              // place 3: a block or null
  virtual void* Reallocate(void* block, uint32_t bytes) = 0;  // place 4
  virtual void Free(void* block) = 0;                      // place 5

 protected:
  ~IAllocator() = default;
};

class ITracer : public IObject {
 public:
  static constexpr iid_t iid = 0x6EF3329B;
  // place 3: 0 with *buffer set to a block of `bytes` bytes, or non-zero / null buffer
  // when the level is off. At level 1000 with *buffer set, grows that buffer keeping
  // its contents.
  virtual result_t GetRecordBuffer(uint32_t level, char** buffer, uint32_t bytes) = 0;
  // place 4: writes `length` bytes of the record (no terminator); the buffer is the
  // tracer's again.
  virtual result_t Commit(char* buffer, uint32_t length) = 0;

 protected:
  ~ITracer() = default;
};

class IThreadPoolTask : public IObject {
 public:
  static constexpr iid_t iid = 0xE8305A5D;
  virtual result_t Run() = 0;  // place 3

 protected:
  ~IThreadPoolTask() = default;
};

class IThreadPool : public IObject {
 public:
  virtual result_t AddTask(IThreadPoolTask* task, uint32_t flags) = 0;  // place 3
  virtual result_t WaitForAllTasks() = 0;                               // place 4
  virtual result_t CancelAllTasks() = 0;                                // place 5

 protected:
  ~IThreadPool() = default;
};

// Four 32-bit values and one byte, as the component passes them.
struct ThreadPoolConfig {
  uint32_t minThreads;
  uint32_t maxThreads;
  int32_t idleTimeout;
  uint32_t stackOrQueue;
  uint8_t flags;
};
static_assert(sizeof(ThreadPoolConfig) == 20);

class IThreadPoolFactory : public IObject {
 public:
  static constexpr iid_t iid = 0xFE5341D4;
  virtual result_t CreatePool(const ThreadPoolConfig* config, uint32_t reserved, IThreadPool** out) = 0;  // place 3

 protected:
  ~IThreadPoolFactory() = default;
};

}  // namespace oru
