#include "utils/windows/helpers/file_path_converter.h"

#include "solvik/common/oru/result_codes.h"
#include "solvik/common/oru/trace_stream.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/windows/helpers/registry_variables.h"
#include "utils/windows/helpers/split_volume_prefix.h"
#include "utils/windows/helpers/string_text_out.h"

namespace solvik::vesk {
namespace {

constexpr const char* kExpandPrefix = "vesk\t[solvik::vesk::FilePathConverter::ExpandEnvVariables] ";

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
  ~Lock() { LeaveCriticalSection(&m_cs); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION& m_cs;
};

void writeFailedCall(oru::ITracer* tracer, const char* expression, oru::result_t code) {
  oru::TraceLine line(tracer, 500);
  if (!line.active()) return;
  line.stream().WriteFailedCall(kExpandPrefix, expression, code);
  line.Commit();
}

void writeWithCode(oru::ITracer* tracer, const char* text, oru::result_t code) {
  oru::TraceLine line(tracer, 300);
  if (!line.active()) return;
  line << text;
  line.stream().WriteResultCode(code);
  line.Commit();
}

}  // namespace

FilePathConverter::FilePathConverter(oru::IServiceLocator* serviceLocator, product::IEnvironmentExpander* environment)
    : m_tracer(serviceLocator), m_environment(environment) {
  InitializeCriticalSection(&m_prefixesLock);
  oru::result_t result = serviceLocator->GetInterface(product::IFileNameMapper::iid, product::IFileNameMapper::locatorKey,
                                                      m_mapper.outVoid());
  if (oru::failed(result)) {
    m_mapper = nullptr;
    writeWithCode(m_tracer.GetTracer(), "vesk\tFilePathConverter: no file mapper, error=", result);
  }
}

FilePathConverter::~FilePathConverter() { DeleteCriticalSection(&m_prefixesLock); }

bool FilePathConverter::ExpandEnvVariables(const oru::wstring_t& path, oru::wstring_t& expanded) try {
  if (path.empty()) return false;
  oru::wstring_t expandedKeyPath(path);

  if (uint32_t answer = ExpandRegistryVariable(expandedKeyPath, expandedKeyPath))
    writeFailedCall(m_tracer.GetTracer(), "ExpandRegistryVariable(expandedKeyPath, expandedKeyPath) call failed",
                    answer);

  oru::result_t result = oru::eNotInitialized;
  if (m_environment) {
    oru::wstring_t destPath(expanded.allocator());
    WideStringTextOut out(destPath);
    result = m_environment->ExpandEnvironmentVars(expandedKeyPath.c_str(), &out);
    if (oru::succeeded(result)) expanded = std::move(destPath);
  }
  if (oru::failed(result)) {
    writeFailedCall(m_tracer.GetTracer(),
                    "m_environment->ExpandEnvironmentVars(expandedKeyPath.c_str(), destPath) call failed", result);
    // What the registry pass made is still better than nothing.
    expanded = std::move(expandedKeyPath);
  }

  tessel::Trace(tessel::GetRoot(), 400, "vesk\tExpanded path (%S)", expanded.c_str());
  return true;
} catch (...) {
  return false;
}

bool FilePathConverter::ConvertFilePathToNative(const oru::wstring_t& win32Path, oru::wstring_t& nativePath) try {
  if (!m_mapper || win32Path.empty()) return false;
  const char16_t* begin = win32Path.c_str();
  const char16_t* end = begin + win32Path.size();
  const char16_t* prefixEnd = SplitVolumePrefix(begin, end);
  if (prefixEnd == begin) {
    oru::TraceLine line(m_tracer.GetTracer(), 500);
    if (line.active()) {
      line << "vesk\tFailed to split path '" << win32Path.c_str() << "' to prefix and suffix";
      line.Commit();
    }
    return false;
  }

  oru::wstring_t prefix(begin, static_cast<uint32_t>(prefixEnd - begin), win32Path.allocator());
  oru::wstring_t native(win32Path.allocator());
  if (!cachedPrefix(prefix, native)) {
    // The mapper may take its time: the cache is not locked meanwhile, so two threads
    // may convert one prefix; both store the same answer.
    WideStringTextOut out(native);
    oru::result_t result = m_mapper->Win32PrefixToNative(prefix.c_str(), &out);
    if (oru::failed(result)) {
      writeWithCode(m_tracer.GetTracer(), "vesk\tFailed to convert Win32 path to native, error=", result);
      return false;
    }
    storePrefix(prefix, native);
  }

  // Built apart: the output may be the input.
  native.append(prefixEnd, static_cast<uint32_t>(end - prefixEnd));
  nativePath = std::move(native);
  return true;
} catch (...) {
  return false;
}

bool FilePathConverter::ConvertFilePathToWin32(const oru::wstring_t& nativePath, oru::wstring_t& win32Path) try {
  if (!m_mapper || nativePath.empty()) return false;
  oru::wstring_t converted(win32Path.allocator());
  WideStringTextOut out(converted);
  oru::result_t result = m_mapper->KernelFileName2UserFileName(nativePath.c_str(), &out);
  if (oru::failed(result)) {
    writeWithCode(m_tracer.GetTracer(), "vesk\tFailed to convert native path to Win32, error=", result);
    return false;
  }
  win32Path = std::move(converted);
  return true;
} catch (...) {
  return false;
}

void FilePathConverter::clearPrefixCache() {
  Lock g(m_prefixesLock);
  m_prefixes.clear();
}

bool FilePathConverter::cachedPrefix(const oru::wstring_t& prefix, oru::wstring_t& native) {
  Lock g(m_prefixesLock);
  auto it = m_prefixes.find(prefix);
  if (it == m_prefixes.end() || it->second.empty()) return false;
  native = it->second;
  return true;
}

void FilePathConverter::storePrefix(const oru::wstring_t& prefix, const oru::wstring_t& native) {
  Lock g(m_prefixesLock);
  m_prefixes.insert_or_assign(prefix, native);
}

}  // namespace solvik::vesk
