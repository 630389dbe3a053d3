// The product's file IO services as the module calls them: the IO creator a module
// information object offers (0x29D8BE66), the IO objects it makes, and the file-status
// interface of an IO object (0x325F5A1B) that holds the file's whitelist status. Each
// interface begins with AddRef, Release and QueryInterface; the N-th virtual is place N.
#pragma once

#include <cstdint>

#include "vesk_platform/oru_interfaces.h"

namespace oru {

// Flags of an IO's opening, as the framework numbers them.
namespace io_access_mode {
inline constexpr uint32_t Read = 0x1;
inline constexpr uint32_t Write = 0x2;
inline constexpr uint32_t ForceRead = 0x8;
}  // namespace io_access_mode
namespace io_share_mode {
inline constexpr uint32_t Read = 0x1;
inline constexpr uint32_t Write = 0x2;
}  // namespace io_share_mode
namespace io_disposition {
inline constexpr uint32_t OpenIfExist = 4;
}  // namespace io_disposition
namespace file_attributes {
inline constexpr uint32_t Normal = 0x80;
}  // namespace file_attributes

}  // namespace oru

namespace qxif {

// A file's whitelist status kept by the file system interceptor; values other than
// Unknown are chosen by the component's callers.
enum class file_whitelist_status : uint32_t {
  Unknown = 0,
};

}  // namespace qxif

namespace product {

inline constexpr oru::iid_t kIidIoCreator = 0x29D8BE66;
inline constexpr oru::iid_t kIidFileWhitelistStatus = 0x325F5A1B;

// An open file; the module reaches its faces only through QueryInterface.
class IIo : public oru::IObject {
 protected:
  ~IIo() = default;
};

class IIoCreator : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidIoCreator;
  // place 3: opens the module's file; one reference in *io on success.
  virtual oru::result_t CreateIo(uint32_t accessMode, uint32_t shareMode, uint32_t disposition, uint32_t fileAttributes,
                                 IIo** io) = 0;

 protected:
  ~IIoCreator() = default;
};

class IFileWhitelistStatus : public oru::IObject {
 public:
  static constexpr oru::iid_t iid = kIidFileWhitelistStatus;
  virtual oru::result_t GetStatus(qxif::file_whitelist_status* status) = 0;  // place 3
  virtual oru::result_t SetStatus(qxif::file_whitelist_status status) = 0;   // place 4

 protected:
  ~IFileWhitelistStatus() = default;
};

}  // namespace product
