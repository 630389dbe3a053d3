// Fakes of the product's file name mapper and environment expander.
#include "platform/oru/control.h"
#include "platform/product/control_files.h"
#include "platform/product/product_state.h"
#include "platform/windows/environment_control.h"
#include "platform/windows/files_control.h"
#include "platform/windows/users.h"
#include "platform/windows/wtext.h"

namespace productsim {
namespace {

using product::result_t;
using winsim::detail::equalNoCase;
using winsim::detail::startsWithNoCase;

constexpr result_t kInvalidArgument = 0x80000046;
constexpr result_t kNotFound = 0x8000004C;

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The Win32 root of a volume without its closing backslash ("C:", "\\srv\share").
std::u16string rootWithoutSeparator(std::u16string root) {
  while (!root.empty() && isSeparator(root.back())) root.pop_back();
  // "C:\" gives "C:", and a text of separators alone gives an empty one.
  return root;
}

// Every %name% of `text` (name without regard to case) becomes `value`.
std::u16string replaceVariable(const std::u16string& text, const std::u16string& name, const std::u16string& value) {
  // Builds a new text from left to right. With the name TEMP and the value "D:\t", "%temp%\a"
  // becomes "D:\t\a".
  const std::u16string quoted = u"%" + name + u"%";
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // The length test comes first, so the slice compared is as long as the quoted name.
    if (text.size() - i >= quoted.size() && equalNoCase(std::u16string_view(text).substr(i, quoted.size()), quoted)) {
      // The value goes straight to the output and is not scanned again in this pass, so a value
      // that contains its own %name% cannot loop.
      out += value;
      i += quoted.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Compares the text exactly, case included, and leaves `code` unset when it returns false. It
// takes no lock; callers hold the one that guards their failure map.
bool findInFailures(const std::map<std::u16string, result_t>& failures, const std::u16string& text, result_t& code) {
  auto it = failures.find(text);
  if (it == failures.end()) return false;
  code = it->second;
  return true;
}

// Native form of a Win32 volume prefix, or empty when no volume has it.
std::u16string prefixToNative(std::u16string_view prefix) {
  // Noted before the separators are stripped, so the answer ends in a backslash exactly when the
  // prefix ended in a separator: "C:" gives the bare device name, "C:\" the device name and a
  // backslash.
  bool closing = !prefix.empty() && isSeparator(prefix.back());
  std::u16string_view body = prefix;
  while (!body.empty() && isSeparator(body.back())) body.remove_suffix(1);
  // Slash and backslash count as equal, other characters are compared without regard to case. A
  // separator facing any other character is a mismatch.
  auto sameRoot = [](std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      bool sa = isSeparator(a[i]), sb = isSeparator(b[i]);
      if (sa != sb || (!sa && !vesk::text::equalNoCase(a[i], b[i]))) return false;
    }
    return true;
  };
  // \\?\X: and \\.\X: name the drive X: itself; \\?\UNC\server\share a share.
  std::u16string win32;
  if (body.size() >= 4 && isSeparator(body[0]) && isSeparator(body[1]) && (body[2] == u'?' || body[2] == u'.') &&
      isSeparator(body[3])) {
    std::u16string_view after = body.substr(4);
    // For "\\?\UNC\srv\share" the rest is "UNC\srv\share"; dropping its first four characters and
    // putting two backslashes in front gives "\\srv\share". For "\\?\C:" the rest is already the
    // drive.
    if (after.size() >= 4 && after.substr(0, 3) == u"UNC" && isSeparator(after[3]))
      win32 = u"\\\\" + std::u16string(after.substr(4));
    else
      win32 = std::u16string(after);
  } else {
    win32 = std::u16string(body);
  }
  // Known volumes are tried before the general share rule below, so a share set up as a volume
  // answers with its own device.
  for (auto& v : winsim::files::volumes()) {
    if (sameRoot(rootWithoutSeparator(v.root), win32)) return v.device + (closing ? u"\\" : u"");
  }
  // Any other share goes to the Mup device: "\\srv\share" becomes "\Device\Mup\srv\share". The
  // size test asks for something after the two separators.
  if (win32.size() > 2 && isSeparator(win32[0]) && isSeparator(win32[1]))
    return u"\\Device\\Mup\\" + win32.substr(2) + (closing ? u"\\" : u"");
  return {};
}

std::u16string nativeToUser(std::u16string_view native) {
  for (auto& v : winsim::files::volumes()) {
    if (!startsWithNoCase(native, v.device)) continue;
    std::u16string_view rest = native.substr(v.device.size());
    // The device name must end at a path boundary. Without this test "\Device\HarddiskVolume10\a"
    // would match the volume "\Device\HarddiskVolume1".
    if (!rest.empty() && rest[0] != u'\\') continue;
    // A bare device gives the root as it is, "C:\". Otherwise the rest brings its own backslash,
    // so the root loses its closing one: "C:" and "\a.txt" make "C:\a.txt".
    return rest.empty() ? v.root : rootWithoutSeparator(v.root) + std::u16string(rest);
  }
  for (std::u16string_view redirector : {u"\\Device\\Mup\\", u"\\Device\\LanmanRedirector\\"}) {
    // Both prefixes end in a backslash, so what follows starts at the server name:
    // "\Device\Mup\srv\share\f" becomes "\\srv\share\f".
    if (startsWithNoCase(native, redirector)) return u"\\\\" + std::u16string(native.substr(redirector.size()));
  }
  return {};
}

void resetFileServices() {
  fileNameMapper().reset();
  environmentExpander().reset();
  orusim::locator().registerService(product::IFileNameMapper::iid, product::IFileNameMapper::locatorKey,
                                    &fileNameMapper());
  // The same mapper is registered under its own key and under key 0, so either lookup reaches one
  // object with one set of records.
  orusim::locator().registerService(product::IFileNameMapper::iid, 0, &fileNameMapper());
  orusim::locator().registerService(product::IEnvironmentExpander::iid, 0, &environmentExpander());
}

detail::ResetHook fileServicesReset(&resetFileServices);

}  // namespace

// ---- file name mapper ----

result_t FileNameMapper::QueryInterface(product::iid_t iid, void** out) {
  // *out is written only on success, and the caller then owes a Release for the reference taken
  // here.
  if (!out) return kInvalidArgument;
  if (iid != 0 && iid != product::IFileNameMapper::iid) return oru::eNoInterface;
  AddRef();
  *out = static_cast<product::IFileNameMapper*>(this);
  return oru::sOk;
}

result_t FileNameMapper::KernelFileName2UserFileName(const char16_t* nativePath, product::TextOut* userPath) {
  std::u16string text(winsim::detail::viewOf(nativePath));
  {
    std::lock_guard<std::mutex> g(lock_);
    // The call is recorded before failures and pointers are looked at, so refused calls are listed
    // too. Past the limit calls are still answered but no longer recorded.
    if (kernelToUser_.size() < winsim::detail::kRecordLimit) kernelToUser_.push_back(text);
    result_t code;
    // The general failure wins over one set for this text and stays in force until it is set to 0
    // or reset() runs.
    if (failKernelToUser_) return failKernelToUser_;
    if (findInFailures(failures_, text, code)) return code;
  }
  if (!nativePath || !userPath) return kInvalidArgument;
  std::u16string user = nativeToUser(text);
  if (user.empty()) return kNotFound;
  return detail::handBack(userPath, user);
}

result_t FileNameMapper::Place4() { return oru::eNotImplemented; }

// Works like KernelFileName2UserFileName with its own record and general failure. The failures per
// text are shared, so a text given to failFor() fails in both methods.
result_t FileNameMapper::Win32PrefixToNative(const char16_t* win32Prefix, product::TextOut* nativePrefix) {
  std::u16string text(winsim::detail::viewOf(win32Prefix));
  {
    std::lock_guard<std::mutex> g(lock_);
    if (prefixToNative_.size() < winsim::detail::kRecordLimit) prefixToNative_.push_back(text);
    result_t code;
    if (failPrefixToNative_) return failPrefixToNative_;
    if (findInFailures(failures_, text, code)) return code;
  }
  if (!win32Prefix || !nativePrefix) return kInvalidArgument;
  std::u16string native = prefixToNative(text);
  if (native.empty()) return kNotFound;
  return detail::handBack(nativePrefix, native);
}

std::vector<std::u16string> FileNameMapper::kernelToUserCalls() const {
  std::lock_guard<std::mutex> g(lock_);
  return kernelToUser_;
}

std::vector<std::u16string> FileNameMapper::prefixToNativeCalls() const {
  std::lock_guard<std::mutex> g(lock_);
  return prefixToNative_;
}

// The text must match the argument of the call character for character; paths are not folded here.
// Code 0 removes the failure.
void FileNameMapper::failFor(const std::u16string& text, result_t code) {
  std::lock_guard<std::mutex> g(lock_);
  if (code)
    failures_[text] = code;
  else
    failures_.erase(text);
}

void FileNameMapper::failKernelToUser(result_t code) {
  std::lock_guard<std::mutex> g(lock_);
  failKernelToUser_ = code;
}

void FileNameMapper::failPrefixToNative(result_t code) {
  std::lock_guard<std::mutex> g(lock_);
  failPrefixToNative_ = code;
}

void FileNameMapper::reset() {
  std::lock_guard<std::mutex> g(lock_);
  kernelToUser_.clear();
  prefixToNative_.clear();
  failures_.clear();
  failKernelToUser_ = failPrefixToNative_ = 0;
  refs_ = 0;
}

// ---- environment expander ----

result_t EnvironmentExpander::QueryInterface(product::iid_t iid, void** out) {
  if (!out) return kInvalidArgument;
  if (iid != 0 && iid != product::IEnvironmentExpander::iid) return oru::eNoInterface;
  AddRef();
  *out = static_cast<product::IEnvironmentExpander*>(this);
  return oru::sOk;
}

result_t EnvironmentExpander::ExpandEnvironmentVars(const char16_t* text, product::TextOut* expanded) {
  std::u16string given(winsim::detail::viewOf(text));
  std::function<void(const std::u16string&)> hook;
  std::vector<std::pair<std::u16string, std::u16string>> own;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (calls_.size() < winsim::detail::kRecordLimit) calls_.push_back(given);
    // The hook is copied under the lock and called without it, so it may call back into this
    // object, for instance failFor(), without a deadlock.
    hook = callHook_;
    auto user = userVariables_.find(winsim::detail::threadEffectiveUserSid());
    // The variables are copied before the hook runs, so one that the hook sets counts only from
    // the next call.
    if (user != userVariables_.end()) own = user->second;
  }
  if (hook) hook(given);
  {
    // Failures are looked up after the hook, so one that the hook sets for this text already
    // applies to the current call.
    std::lock_guard<std::mutex> g(lock_);
    result_t code;
    if (findInFailures(failures_, given, code)) return code;
  }
  if (!text || !expanded) return kInvalidArgument;
  std::u16string out = given;
  // The user's own variables go first and so win over the same names in the simulated environment.
  // A value such as "%SystemRoot%\t" still has its inner name in place when expand() gets the
  // text.
  for (const auto& [name, value] : own) out = replaceVariable(out, name, value);
  return detail::handBack(expanded, winsim::environment::expand(out));
}

std::vector<std::u16string> EnvironmentExpander::calls() const {
  std::lock_guard<std::mutex> g(lock_);
  return calls_;
}

void EnvironmentExpander::failFor(const std::u16string& text, result_t code) {
  std::lock_guard<std::mutex> g(lock_);
  if (code)
    failures_[text] = code;
  else
    failures_.erase(text);
}

void EnvironmentExpander::setUserVariable(const std::u16string& sid, const std::u16string& name,
                                          const std::u16string& value) {
  std::lock_guard<std::mutex> g(lock_);
  // Creates an empty list for a SID seen for the first time.
  auto& own = userVariables_[sid];
  for (auto& [known, old] : own)
    if (equalNoCase(known, name)) {
      // The name is known in some spelling: the value changes in place, while the entry keeps its
      // first spelling and its position in the replacement order.
      old = value;
      return;
    }
  own.emplace_back(name, value);
}

// An empty function turns the hook off.
void EnvironmentExpander::setCallHook(std::function<void(const std::u16string& text)> hook) {
  std::lock_guard<std::mutex> g(lock_);
  callHook_ = std::move(hook);
}

// Drops the users' variables and the hook as well as the records, and sets the reference count
// back to zero.
void EnvironmentExpander::reset() {
  std::lock_guard<std::mutex> g(lock_);
  calls_.clear();
  failures_.clear();
  userVariables_.clear();
  callHook_ = nullptr;
  refs_ = 0;
}

FileNameMapper& fileNameMapper() {
  static FileNameMapper* m = new FileNameMapper;
  return *m;
}

EnvironmentExpander& environmentExpander() {
  static EnvironmentExpander* e = new EnvironmentExpander;
  return *e;
}

}  // namespace productsim
