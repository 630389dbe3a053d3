// What the categorization of a starting process and of each of its executables gathers
// once: the product's application and module objects, path, hash, application record,
// the settings that steer it and its two asynchronous requests.
//
// An AppCategorizeContext describes one executable and is shared by intrusive count; a
// ProcessCategorizeContext describes one starting process, is owned by its creator and
// holds the context of its main executable and those of the scripts it runs. Both are
// filled by their creator; their fields are read directly by the start handling, the
// categorizer and the rule manager. Neither locks: a context is used on one thread at a
// time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "config/apps/CApplication.h"
#include "core/async_antimalware_rating_provider.h"
#include "core/async_tqr_provider.h"
#include "core/client_context.h"
#include "core/vesk_config.h"
#include "solvik/common/oru/object.h"
#include "solvik/common/oru/service_wrapper.h"
#include "solvik/common/oru/string.h"
#include "solvik/common/oru/tracer_holder.h"
#include "solvik/common/oru/vector.h"
#include "utils/windows/helpers/file_info_ex.h"
#include "vesk_platform/product_modules.h"
#include "vesk_platform/product_process.h"

namespace solvik::vesk {

class CVeskCore;
class SolvikServices;

class AppCategorizeContext {
 public:
  // The restriction group a categorization gave and the method that gave it.
  struct Outcome {
    int32_t restrictionGroup = -1;  // -1 until categorized
    uint32_t method = 0;
  };

  // The framework members from the locator (a refusal throws
  // oru::GetInterfaceException), the core's services and component configuration, and
  // the module information provider; every other field starts empty.
  AppCategorizeContext(oru::IServiceLocator* serviceLocator, CVeskCore& core);
  ~AppCategorizeContext() = default;
  AppCategorizeContext(const AppCategorizeContext&) = delete;
  AppCategorizeContext& operator=(const AppCategorizeContext&) = delete;

  // The module's signature record, asked for once it succeeds: a failed query zeroes the
  // record's flags and its third and fourth words (it reads as unsigned), writes "vesk\t
  // Can't get signature for module: ..." at level 300, and is asked again next time.
  const FileInfoEx& GetSignatureInfo();

  friend void intrusive_ptr_add_ref(AppCategorizeContext* context) { context->m_references.fetch_add(1); }
  friend void intrusive_ptr_release(AppCategorizeContext* context) {
    if (context->m_references.fetch_sub(1) == 1) delete context;
  }

  oru::FrameworkMembers m_framework;  // allocator, tracer, locator

 private:
  std::atomic<uint32_t> m_references{0};

 public:
  oru::ObjectPtr<product::IApplication> m_application;  // the product's application object
  oru::wstring_t m_path;                                // the module's file path
  uint32_t m_appId = 0;
  uint32_t m_parentAppId = 0;   // a script's: its interpreter's application id
  CApplicationPtr m_appRecord;  // null when the tree has no application with m_appId
  uint8_t m_md5[16] = {};
  oru::ObjectPtr<product::IModuleInfo> m_moduleInfo;
  Outcome m_outcome;
  bool m_taskRunning = false;
  ClientContext m_clientContext;  // handed to the antimalware rating
  uint32_t m_ratingFlags = 0;
  bool m_isInterpreter = false;
  bool m_cloudRescan = false;  // the late cloud answer may rescan this application
  SolvikServices* m_services;
  std::shared_ptr<VeskConfig> m_config;
  boost::intrusive_ptr<AsyncTQRProvider2::Operation> m_cloudOperation;
  boost::intrusive_ptr<AsyncAntimalwareRatingProvider::Operation> m_ratingOperation;
  FileInfoEx m_signatureInfo;
  bool m_signatureCached = false;
  uint32_t m_analyzeTimeout;  // seconds
  uint32_t m_spareWord = 0;
  uint8_t m_spareByte = 0;
  oru::ServiceWrapper<product::IModuleInfoProvider> m_moduleInfoProvider;
  bool m_isNewOrChanged = false;
};

class ProcessCategorizeContext {
 public:
  using AppContextPtr = boost::intrusive_ptr<AppCategorizeContext>;

  // Takes the tracer from the locator (a refusal throws oru::GetInterfaceException),
  // keeps the given values and writes "vesk\tInit ProcessCategorizeContext: pid=<pid>,
  // containerId=<id>" at level 600; every other field starts empty.
  ProcessCategorizeContext(oru::IServiceLocator* serviceLocator, product::IProcess* process, uint32_t pid,
                           uint32_t containerId, bool taskRunning, const ClientContext& clientContext);
  ~ProcessCategorizeContext() = default;
  ProcessCategorizeContext(const ProcessCategorizeContext&) = delete;
  ProcessCategorizeContext& operator=(const ProcessCategorizeContext&) = delete;

  oru::ObjectPtr<oru::ITracer> m_tracer;
  product::IProcess* m_process;  // borrowed for the context's life
  uint32_t m_pid;
  oru::wstring_t m_imagePath;
  oru::wstring_t m_commandLine;
  oru::wstring_t m_spareText;
  uint32_t m_containerId;
  oru::ObjectPtr<product::IProcess> m_parentProcess;  // null when the parent is unknown
  uint32_t m_parentPid = 0;
  uint32_t m_parentAppId = 0;
  oru::vector_t<uint8_t> m_sid;  // empty when the SID is unavailable
  AppContextPtr m_mainContext;
  std::vector<AppContextPtr> m_interpretedApps;  // in the order the process lists its scripts
  uint64_t m_uniquePid = 0;
  bool m_taskRunning;
  ClientContext m_clientContext;
};

}  // namespace solvik::vesk
