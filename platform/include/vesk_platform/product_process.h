// The product's process services as the module calls them: the process monitor
// (0x5553FB2B), its process objects with their application objects, and the
// process-event control (0x434A01B7) through which the thread takes on a process's user.
// Each interface begins with AddRef, Release and QueryInterface; the N-th virtual is
// place N, with placeholders where a place is not used.
#pragma once

#include <cstdint>

#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/product_modules.h"

namespace product {

inline constexpr oru::iid_t kIidProcessMonitor = 0x5553FB2B;
inline constexpr oru::iid_t kIidProcessEventControl = 0x434A01B7;

#define VESK_PRODUCT_PLACEHOLDER(n) \
  virtual oru::result_t reserved##n() { return oru::eNotImplemented; }

class IApplication : public oru::IObject {
 public:
  // place 3
  virtual oru::result_t GetApplicationId(uint32_t* id) = 0;
  // place 4: the module object of the application's image; one reference.
  virtual oru::result_t GetModuleInfo(IModuleInfo** module) = 0;

 protected:
  ~IApplication() = default;
};

// A process object answers QueryInterface for the process-event control as well.
class IProcess : public oru::IObject {
 public:
  // place 3: the 64-bit unique process id.
  virtual oru::result_t GetUniqueId(uint64_t* uniqueId) = 0;
  // place 4
  virtual oru::result_t GetPid(uint32_t* pid) = 0;
  // place 5: the main application object; one reference.
  virtual oru::result_t GetApplication(IApplication** application) = 0;

 protected:
  ~IProcess() = default;
};

class IProcessMonitor : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidProcessMonitor;
  VESK_PRODUCT_PLACEHOLDER(3)
  VESK_PRODUCT_PLACEHOLDER(4)
  // place 5: the process object of a pid; 0x8000004C when the monitor does not know it.
  virtual oru::result_t GetProcessByPid(uint32_t pid, IProcess** process) = 0;

 protected:
  ~IProcessMonitor() = default;
};

class IProcessEventControl : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidProcessEventControl;
  VESK_PRODUCT_PLACEHOLDER(3) VESK_PRODUCT_PLACEHOLDER(4) VESK_PRODUCT_PLACEHOLDER(5)
  VESK_PRODUCT_PLACEHOLDER(6) VESK_PRODUCT_PLACEHOLDER(7) VESK_PRODUCT_PLACEHOLDER(8)
  VESK_PRODUCT_PLACEHOLDER(9) VESK_PRODUCT_PLACEHOLDER(10) VESK_PRODUCT_PLACEHOLDER(11)
  VESK_PRODUCT_PLACEHOLDER(12) VESK_PRODUCT_PLACEHOLDER(13) VESK_PRODUCT_PLACEHOLDER(14)
  VESK_PRODUCT_PLACEHOLDER(15) VESK_PRODUCT_PLACEHOLDER(16) VESK_PRODUCT_PLACEHOLDER(17)
  // place 18: the calling thread takes on the user of the event's process.
  virtual oru::result_t Impersonate() = 0;
  // place 19: the calling thread acts as itself again.
  virtual oru::result_t RevertImpersonation() = 0;

 protected:
  ~IProcessEventControl() = default;
};

#undef VESK_PRODUCT_PLACEHOLDER

}  // namespace product
