// Control face of the product's file services: the file name mapper (0x32dda863, under
// key 0x16626bd1 and key 0) over the simulated volumes, and the environment expander (0x6dd4bcbb)
// over the simulated environment. Both are registered in orusim::locator() by
// productsim::reset(). The system never includes this file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/oru/control.h"
#include "vesk_platform/product.h"

namespace productsim {

// Place 3: a native path on a volume of winsim::files::volumes() becomes the volume's
// root followed by the rest (\Device\HarddiskVolume2\a -> C:\a); \Device\Mup\ and
// \Device\LanmanRedirector\ become \\. Place 5: a Win32 prefix (X:\, \\?\X:\,
// \\server\share, \\?\UNC\server\share) becomes the volume's device name, with a
// closing backslash when the prefix has one; a share on no volume goes to \Device\Mup.
// Anything else gives 0x8000004C.
class FileNameMapper final : public orusim::Counted<product::IFileNameMapper> {
 public:
  product::result_t QueryInterface(product::iid_t iid, void** out) override;
  product::result_t KernelFileName2UserFileName(const char16_t* nativePath, product::TextOut* userPath) override;
  product::result_t Place4() override;
  product::result_t Win32PrefixToNative(const char16_t* win32Prefix, product::TextOut* nativePrefix) override;

  // The texts each place was given, in order (the first 4096 since reset).
  std::vector<std::u16string> kernelToUserCalls() const;
  std::vector<std::u16string> prefixToNativeCalls() const;
  // A call (either place) given exactly this text fails with `code` (0 clears).
  void failFor(const std::u16string& text, product::result_t code);
  // Every call of a place fails with `code` until cleared with 0.
  void failKernelToUser(product::result_t code);
  void failPrefixToNative(product::result_t code);
  void reset();

 private:
  mutable std::mutex lock_;
  std::vector<std::u16string> kernelToUser_;
  std::vector<std::u16string> prefixToNative_;
  std::map<std::u16string, product::result_t> failures_;
  product::result_t failKernelToUser_ = 0;
  product::result_t failPrefixToNative_ = 0;
};

// Place 3 expands for the user the calling thread acts as: that user's own variables
// first (each %name% of one, name without regard to case), then as
// ExpandEnvironmentStringsW does over the machine's block (which also sees the values
// just put in), without counting a Win32 call.
class EnvironmentExpander final : public orusim::Counted<product::IEnvironmentExpander> {
 public:
  product::result_t QueryInterface(product::iid_t iid, void** out) override;
  product::result_t ExpandEnvironmentVars(const char16_t* text, product::TextOut* expanded) override;

  // The texts given, in order (the first 4096 since reset).
  std::vector<std::u16string> calls() const;
  // A call given exactly this text fails with `code` (0 clears).
  void failFor(const std::u16string& text, product::result_t code);
  // A variable of one user's environment (USERPROFILE, APPDATA, ...), by the user's SID.
  void setUserVariable(const std::u16string& sid, const std::u16string& name, const std::u16string& value);
  // Called on the calling thread with each text before it is answered, outside the
  // fake's lock, so a test can look at the caller's state mid-call (null: none).
  void setCallHook(std::function<void(const std::u16string& text)> hook);
  void reset();

 private:
  mutable std::mutex lock_;
  std::vector<std::u16string> calls_;
  std::map<std::u16string, product::result_t> failures_;
  std::map<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>> userVariables_;
  std::function<void(const std::u16string&)> callHook_;
};

FileNameMapper& fileNameMapper();
EnvironmentExpander& environmentExpander();

}  // namespace productsim
