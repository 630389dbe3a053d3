// The registry path routines and registry variables over texts from the settings and
// the driver, and over registry data any process may write. Input: a path text (units up
// to a 0 unit), then the type byte and the bytes of the value HKLM\Software\F\v; a
// variable in the text such as %HKLM\Software\F^v% reads it.
//
// Every routine gets the same text, each in a buffer of exactly its size. Besides
// staying inside them: UserRegPath2Kernel refuses only an empty path; the user form of a
// kernel path is a terminated new[] text; a refused variable leaves its output alone;
// expanding in place gives what expanding into another string gives; and every key the
// expansion opened is closed again.
#include <cstdint>
#include <iterator>
#include <string>

#include "fuzz_machine.h"
#include "platform/windows/registry_control.h"
#include "utils/windows/helpers/registry_paths.h"
#include "utils/windows/helpers/registry_variables.h"

namespace {

using namespace solvik::vesk;
using veskfuzz::check;
namespace reg = winsim::registry;

const DWORD kValueTypes[] = {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY, REG_NONE};

void setUpRegistry(veskfuzz::Input& input) {
  reg::setString(u"HKLM\\Software\\X", u"Path", u"C:\\Tools");
  reg::setString(u"HKLM\\Software\\X", u"", u"D:\\Default");
  reg::setString(u"HKLM\\Software\\X", u"Expand", u"%SystemRoot%\\x", REG_EXPAND_SZ);
  reg::setString(u"HKCR\\.txt", u"", u"txtfile");
  reg::setString(u"HKU\\S-1-5-18\\Software\\Y", u"v", u"system user");
  const DWORD type = kValueTypes[input.byte() % std::size(kValueTypes)];
  reg::setValue(u"HKLM\\Software\\F", u"v", type, input.rest());
}

void userToKernel(const std::u16string& path) {
  veskfuzz::ExactText text(path);
  oru::wstring_t out(u"untouched");
  const bool answer = UserRegPath2Kernel(text.get(), out);
  check(answer == !path.empty(), "only an empty path is refused");
  if (!answer) check(out.view() == u"untouched", "a refused path leaves the output alone");

  // \system\currentcontrolset becomes \system\controlset???, or nothing changes.
  oru::wstring_t normalized(text.get());
  NormalizeControlSet(normalized);
  check(normalized.size() == path.size() || normalized.size() == path.size() - 4,
        "the control set is replaced once or not at all");
}

void kernelToUser(const std::u16string& path) {
  veskfuzz::ExactText text(path);
  char16_t* user = nullptr;
  check(KernelRegPathToUser(text.get(), &user), "a kernel path has a user form");
  check(user != nullptr, "the user form is given");
  std::u16string copy(user);  // reads up to its terminator
  delete[] user;
  check(copy.size() <= path.size(), "the user form is never longer");
}

void wow64(const std::u16string& path) {
  veskfuzz::ExactText text(path);
  oru::wstring_t out;
  const bool answer = MakeWow64RegistryPath(text.get(), out);
  check(out.size() == path.size() + (answer ? 12 : 0), "the 32-bit view adds wow6432node\\ or nothing");
}

void expand(const std::u16string& path) {
  const oru::wstring_t in(path.c_str(), uint32_t(path.size()));
  oru::wstring_t out(u"untouched");
  const uint32_t answer = ExpandRegistryVariable(in, out);
  check(answer == 0 || answer == 1, "the answer is 0 or 1");
  if (answer != 0) check(out.view() == u"untouched", "a refused variable leaves the output alone");

  oru::wstring_t same(in);
  check(ExpandRegistryVariable(same, same) == answer, "in place answers the same");
  check(answer != 0 || same.view() == out.view(), "in place expands the same");
  check(reg::openKeys().empty(), "every key opened is closed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veskfuzz::Machine machine;
  veskfuzz::Input input(data, size);
  const std::u16string path = input.text();
  setUpRegistry(input);
  userToKernel(path);
  kernelToUser(path);
  wow64(path);
  expand(path);
  return 0;
}
