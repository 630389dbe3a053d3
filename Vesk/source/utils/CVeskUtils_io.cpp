// The IO-object part of CVeskUtils, kept apart from the text conversions.
#include "solvik/common/oru/object.h"
#include "solvik/common/oru/trace_stream.h"
#include "utils/CVeskUtils.h"
#include "utils/windows/helpers/file_whitelist_status.h"
#include "vesk_platform/product_io.h"
#include "vesk_platform/product_modules.h"

namespace solvik::vesk {
namespace {

// Fixed source name of this unit's check lines (never __FILE__, which carries a build path).
constexpr const char kSource[] = "Vesk/source/utils/CVeskUtils";
constexpr const char kCondition[] = "((oru::sOk) == _result)";
constexpr uint32_t kCheckLevel = 300;

void traceCheckFailure(const FileWhitelistStatusHelpers& helpers, int32_t line, const char* expression,
                       oru::result_t code) {
  oru::TraceLine trace(helpers.tracer(), kCheckLevel);
  // Without an active trace at this level nothing is composed; otherwise the line is complete,
  // with its result code, before Commit.
  if (!trace.active()) return;
  trace.stream().WriteCheckFailure(kSource, line, expression, kCondition).WriteResultCode(code);
  trace.Commit();
}

}  // namespace

oru::result_t CVeskUtils::CreateIoFromModuleInfo(const FileWhitelistStatusHelpers& helpers,
                                                 product::IModuleInfo* moduleInfo, product::IIo** io) {
  *io = nullptr;
  // *io is already null here, so an early return leaves the caller nothing to release.
  if (!moduleInfo) return oru::eInvalidArgument;
  oru::ObjectPtr<product::IIoCreator> ioCreator;
  oru::result_t rc = moduleInfo->QueryInterface(product::IIoCreator::iid, ioCreator.outVoid());
  // Success without an object is turned into a failure, because CreateIo below is called through
  // this pointer.
  if (rc == oru::sOk && !ioCreator) rc = oru::eNoInterface;
  if (rc != oru::sOk) {
    ioCreator.detach();  // a refusal hands out nothing to release
    traceCheckFailure(helpers, 478, "oru::query_interface_cast(moduleInfo, ioCreator.Ref())", rc);
    return rc;
  }
  oru::ObjectPtr<product::IIo> created;
  rc = ioCreator->CreateIo(oru::io_access_mode::Read | oru::io_access_mode::ForceRead, oru::io_share_mode::Read,
                           oru::io_disposition::OpenIfExist, oru::file_attributes::Normal, created.out());
  if (rc == oru::sOk && !created) rc = oru::eUnexpected;
  if (rc != oru::sOk) {
    // detach() gives the pointer up without a release; otherwise the destructor would release
    // whatever a failed call had left in it.
    created.detach();
    traceCheckFailure(helpers, 486,
                      "ioCreator->CreateIo( oru::io_access_mode::Read | oru::io_access_mode::ForceRead, "
                      "oru::io_share_mode::Read, oru::io_disposition::OpenIfExist, oru::file_attributes::Normal, io )",
                      rc);
    return rc;
  }
  *io = created.detach();
  // The reference held by created has passed to *io; the one on ioCreator is released on return.
  return oru::sOk;
}

oru::result_t CVeskUtils::CreateFileIo(const FileWhitelistStatusHelpers& helpers, const char16_t* path,
                                       product::IModuleInfo* moduleInfo, product::IIo** io) {
  *io = nullptr;
  // With module information given, the path is not looked at and may be null.
  if (moduleInfo) return CreateIoFromModuleInfo(helpers, moduleInfo, io);
  if (!path) return oru::eInvalidArgument;
  oru::ObjectPtr<product::IModuleInfo> module;
  product::IModuleInfoProvider* provider = helpers.provider();
  // A missing provider becomes a result code, so it takes the same traced way out as a failed
  // lookup.
  oru::result_t rc = provider ? provider->GetModuleInfoByPath(path, module.out()) : oru::eNotInitialized;
  // Without this, a lookup that succeeds with no module would pass null on and come back untraced
  // as eInvalidArgument.
  if (rc == oru::sOk && !module) rc = oru::eUnexpected;
  if (rc != oru::sOk) {
    module.detach();
    traceCheckFailure(helpers, 468,
                      "ServiceWrapper<solvik::IModuleInfoProvider>::Get()->GetModuleInfoByPath(path, module.Ref())",
                      rc);
    return rc;
  }
  // The module pointer is only lent: this scope keeps its reference until the call has returned.
  return CreateIoFromModuleInfo(helpers, module.get(), io);
}

}  // namespace solvik::vesk
