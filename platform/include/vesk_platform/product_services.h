// The product's services that the core takes once, when it is built, and keeps for its
// whole life: QXSRL information, MD5 hashes, cloud reputation, the application provider
// and manager, the process-group listener, the antimalware rating, the external
// categorizer and one service known only by its id. Each interface begins with AddRef,
// Release and QueryInterface; the N-th virtual is place N. Only the places the module
// calls are declared, in place order, as their callers come to need them.
//
// The cloud-reputation and antimalware-rating services answer a request once, on their
// own thread, through a callback object the module hands them; the two callback
// interfaces are declared here with the result records they carry.
#pragma once

#include <cstdint>

#include "vesk_platform/oru_interfaces.h"

namespace product {

inline constexpr oru::iid_t kIidQxsrlInfoProvider = 0x01AA30CD;
inline constexpr oru::iid_t kIidModuleMD5HashProvider = 0xD0A92E78;
inline constexpr oru::iid_t kIidModuleTqrInfoProvider2 = 0xBAA0EC76;
inline constexpr oru::iid_t kIidApplicationProvider = 0x163BDB22;
inline constexpr oru::iid_t kIidServiceD071F977 = 0xD071F977;
inline constexpr oru::iid_t kIidProcessGroupListener = 0xA5CB53A9;
inline constexpr oru::iid_t kIidApplicationManager = 0xBBCD45AA;
inline constexpr oru::iid_t kIidProcessImageAvChecker = 0xF8E2CB43;
inline constexpr oru::iid_t kIidExternalCategorizer = 0x4FEC3A5A;
inline constexpr oru::iid_t kIidModuleTqrInfoCallback2 = 0x91FF8BE3;
inline constexpr oru::iid_t kIidProcessImageAvCheckerCallback = 0xCA4FB91A;

// The module's QXSRL record (trusted or untrusted group of a known module).
class IQxsrlInfoProvider : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidQxsrlInfoProvider;

 protected:
  ~IQxsrlInfoProvider() = default;
};

class IModuleMD5HashProvider : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidModuleMD5HashProvider;

 protected:
  ~IModuleMD5HashProvider() = default;
};

// Cloud reputation of a module.
class IModuleTqrInfoProvider2 : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidModuleTqrInfoProvider2;

 protected:
  ~IModuleTqrInfoProvider2() = default;
};

// The product's application object of a path.
class IApplicationProvider : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidApplicationProvider;

 protected:
  ~IApplicationProvider() = default;
};

// A required service known only by its id; its consumers call it.
class IServiceD071F977 : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidServiceD071F977;

 protected:
  ~IServiceD071F977() = default;
};

// Told the trust group of every process the component has categorized.
class IProcessGroupListener : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidProcessGroupListener;

 protected:
  ~IProcessGroupListener() = default;
};

// Adds and removes the product's applications.
class IApplicationManager : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidApplicationManager;

 protected:
  ~IApplicationManager() = default;
};

// Antimalware rating of a process image.
class IProcessImageAvChecker : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidProcessImageAvChecker;

 protected:
  ~IProcessImageAvChecker() = default;
};

// The optional categorizer of applications into trust groups.
class IExternalCategorizer : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidExternalCategorizer;

 protected:
  ~IExternalCategorizer() = default;
};

// The records the two asynchronous services answer with; the module copies them whole.
struct VeskInfoExtended;
struct ProcessImageCheckResult;

// Called exactly once per accepted request: the result (place 3) or the failure (place 4).
class IModuleTqrInfoCallback2 : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidModuleTqrInfoCallback2;
  virtual oru::result_t OnResult(const VeskInfoExtended& result) = 0;  // place 3
  virtual oru::result_t OnError(oru::result_t code) = 0;               // place 4

 protected:
  ~IModuleTqrInfoCallback2() = default;
};

class IProcessImageAvCheckerCallback : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidProcessImageAvCheckerCallback;
  virtual oru::result_t OnResult(const ProcessImageCheckResult& result) = 0;  // place 3
  virtual oru::result_t OnError(oru::result_t code) = 0;                      // place 4

 protected:
  ~IProcessImageAvCheckerCallback() = default;
};

}  // namespace product
