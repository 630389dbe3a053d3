#include "utils/windows/helpers/file_whitelist_status.h"

#include "solvik/common/oru/trace_stream.h"
#include "utils/CVeskUtils.h"

namespace solvik::vesk {
namespace {

constexpr uint32_t kFailedCallLevel = 500;
constexpr uint32_t kDetailLevel = 700;

void traceFailedCall(const FileWhitelistStatusHelpers& helpers, const char* prefix, const char* expression,
                     oru::result_t code) {
  oru::TraceLine trace(helpers.tracer(), kFailedCallLevel);
  if (!trace.active()) return;
  trace.stream().WriteFailedCall(prefix, expression, code);
  trace.Commit();
}

void traceStatus(const FileWhitelistStatusHelpers& helpers, const char* method, qxif::file_whitelist_status status) {
  oru::TraceLine trace(helpers.tracer(), kDetailLevel);
  if (!trace.active()) return;
  trace << "vesk\t" << method << ", file status: " << static_cast<unsigned int>(status);
  trace.Commit();
}

void tracePath(const FileWhitelistStatusHelpers& helpers, const char* text, const char16_t* path) {
  oru::TraceLine trace(helpers.tracer(), kDetailLevel);
  if (!trace.active()) return;
  trace << text << path;  // a null path writes "(null)"
  trace.Commit();
}

}  // namespace

bool FileWhitelistStatusHelpers::TryGetFileWhitelistStatus(const FileWhitelistStatusHelpers& helpers,
                                                           product::IModuleInfo* moduleInfo, const char16_t* path,
                                                           oru::ObjectPtr<product::IFileWhitelistStatus>& fileStatus) {
  fileStatus.reset();
  oru::ObjectPtr<product::IIo> ioNew;
  if (CVeskUtils::CreateFileIo(helpers, path, moduleInfo, ioNew.out()) == oru::sOk && ioNew) {
    oru::result_t ret = ioNew->QueryInterface(product::IFileWhitelistStatus::iid, fileStatus.outVoid());
    if (oru::succeeded(ret) && fileStatus) {
      tracePath(helpers, "vesk\tGet file status iface Ok. path: ", path);
      return true;
    }
    fileStatus.detach();  // a refusal hands out nothing to release
    traceFailedCall(helpers, "vesk\t[solvik::vesk::FileWhitelistStatusHelpers::TryGetFileWhitelistStatus] ",
                    "ret = oru::query_interface_cast(ioNew.Get(), fileStatus) call failed",
                    oru::failed(ret) ? ret : oru::eNoInterface);
  }
  tracePath(helpers, "vesk\tCant get file status iface. path: ", path);
  return false;
}

void FileWhitelistStatusHelpers::Reset(const FileWhitelistStatusHelpers& helpers, const char16_t* path) {
  oru::ObjectPtr<product::IFileWhitelistStatus> fileStatus;
  if (!TryGetFileWhitelistStatus(helpers, nullptr, path, fileStatus)) return;
  oru::result_t rc = fileStatus->SetStatus(qxif::file_whitelist_status::Unknown);
  if (oru::failed(rc))
    traceFailedCall(helpers, "vesk\t[solvik::vesk::FileWhitelistStatusHelpers::Reset] ",
                    "fileStatus->SetStatus(qxif::file_whitelist_status::Unknown) call failed", rc);
}

void FileWhitelistStatusHelpers::Set(const FileWhitelistStatusHelpers& helpers, product::IModuleInfo* moduleInfo,
                                     qxif::file_whitelist_status status) {
  {
    oru::ObjectPtr<product::IFileWhitelistStatus> fileStatus;
    if (TryGetFileWhitelistStatus(helpers, moduleInfo, nullptr, fileStatus)) {
      oru::result_t rc = fileStatus->SetStatus(status);
      if (oru::failed(rc))
        traceFailedCall(helpers, "vesk\t[solvik::vesk::FileWhitelistStatusHelpers::Set] ",
                        "fileStatus->SetStatus(status) call failed", rc);
    }
  }
  traceStatus(helpers, "solvik::vesk::FileWhitelistStatusHelpers::Set", status);
}

qxif::file_whitelist_status FileWhitelistStatusHelpers::Get(const FileWhitelistStatusHelpers& helpers,
                                                            product::IModuleInfo* moduleInfo) {
  qxif::file_whitelist_status whitelistStatus = qxif::file_whitelist_status::Unknown;
  {
    oru::ObjectPtr<product::IFileWhitelistStatus> fileStatus;
    if (TryGetFileWhitelistStatus(helpers, moduleInfo, nullptr, fileStatus)) {
      oru::result_t rc = fileStatus->GetStatus(&whitelistStatus);
      if (oru::failed(rc))
        traceFailedCall(helpers, "vesk\t[solvik::vesk::FileWhitelistStatusHelpers::Get] ",
                        "fileStatus->GetStatus(whitelistStatus) call failed", rc);
    }
  }
  traceStatus(helpers, "solvik::vesk::FileWhitelistStatusHelpers::Get", whitelistStatus);
  return whitelistStatus;
}

}  // namespace solvik::vesk
