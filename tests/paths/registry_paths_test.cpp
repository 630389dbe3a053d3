// User-form registry paths to kernel patterns, the 32-bit view, and kernel paths back
// to the short user form.
#include "path_test.h"
#include "platform/oru/control.h"
#include "utils/windows/helpers/registry_paths.h"

namespace {

using namespace solvik::vesk;
using pathtest::narrow;
using pathtest::PathTest;
using pathtest::str;

class RegistryPathsTest : public PathTest {};

std::u16string toKernel(const char16_t* user) {
  oru::wstring_t out;
  if (!UserRegPath2Kernel(user, out)) return u"<false>";
  return std::u16string(out.view());
}

TEST_F(RegistryPathsTest, UserPathsToKernelPatterns) {
  struct Case {
    const char16_t* user;
    const char16_t* kernel;
  } cases[] = {
      // The rest keeps its case, so only the all-lower-case control set is folded.
      {u"HKLM\\SYSTEM\\CurrentControlSet\\Services", u"\\registry\\machine\\SYSTEM\\CurrentControlSet\\Services"},
      {u"hklm\\system\\currentcontrolset\\services\\x", u"\\registry\\machine\\system\\controlset???\\services\\x"},
      {u"HKEY_LOCAL_MACHINE\\system\\currentcontrolset", u"\\registry\\machine\\system\\controlset???"},
      {u"Hkey_Local_Machine\\Software", u"\\registry\\machine\\Software"},
      {u"HKLM", u"\\registry\\machine"},
      {u"hkcu\\software\\x", u"\\registry\\user\\*\\software\\x"},
      {u"HKEY_CURRENT_USER\\Software\\A", u"\\registry\\user\\*\\Software\\A"},
      {u"HKEY_USERS\\S-1-5-18\\x", u"\\registry\\user\\S-1-5-18\\x"},
      {u"HKEY_CURRENT_CONFIG\\x", u"\\registry\\machine\\system\\controlset???\\x"},
      // That row runs no control-set pass of its own.
      {u"hkey_current_config\\system\\currentcontrolset",
       u"\\registry\\machine\\system\\controlset???\\system\\currentcontrolset"},
      {u"HKCR\\CLSID", u"\\registry\\machine\\software\\classes\\CLSID"},
      {u"HKEY_CLASSES_ROOT\\.txt", u"\\registry\\machine\\software\\classes\\.txt"},
      // Plain prefix matches: no separator is needed after the alias.
      {u"hklmx\\foo", u"\\registry\\machinex\\foo"},
      {u"hkey_usersx", u"\\registry\\userx"},
      {u"HKCUSTOM\\a", u"\\registry\\user\\*STOM\\a"},
      // No alias: copied as it is.
      {u"\\registry\\machine\\x", u"\\registry\\machine\\x"},
      {u"SOFTWARE\\x", u"SOFTWARE\\x"},
      {u"hkl", u"hkl"},
      {u"HK\u0130LM\\x", u"HK\u0130LM\\x"},  // only ASCII letters fold
  };
  for (auto& c : cases) EXPECT_EQ(toKernel(c.user), c.kernel) << narrow(c.user);
}

TEST_F(RegistryPathsTest, NullOrEmptyLeavesTheOutputAlone) {
  oru::wstring_t out(u"kept");
  EXPECT_FALSE(UserRegPath2Kernel(nullptr, out));
  EXPECT_FALSE(UserRegPath2Kernel(u"", out));
  EXPECT_EQ(out, u"kept");
  EXPECT_FALSE(MakeWow64RegistryPath(nullptr, out));
  EXPECT_EQ(out, u"kept");
}

TEST_F(RegistryPathsTest, OutputMayBeTheInputAndKeepsItsAllocator) {
  oru::wstring_t s(u"HKLM\\Software\\Vendor\\system\\currentcontrolset", &orusim::allocator());
  ASSERT_TRUE(MakeWow64RegistryPath(s.c_str(), s));
  EXPECT_EQ(s, u"hklm\\software\\wow6432node\\vendor\\system\\currentcontrolset");
  ASSERT_TRUE(UserRegPath2Kernel(s.c_str(), s));
  EXPECT_EQ(s, u"\\registry\\machine\\software\\wow6432node\\vendor\\system\\controlset???");
  EXPECT_EQ(s.allocator(), &orusim::allocator());
}

TEST_F(RegistryPathsTest, NormalizeControlSetFoldsTheFirstLowerCaseOccurrence) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"\\system\\currentcontrolset", u"\\system\\controlset???"},
      {u"a\\system\\currentcontrolset\\b\\system\\currentcontrolset",
       u"a\\system\\controlset???\\b\\system\\currentcontrolset"},
      {u"\\System\\CurrentControlSet", u"\\System\\CurrentControlSet"},
      {u"\\system\\currentcontrolse", u"\\system\\currentcontrolse"},
      {u"", u""},
  };
  for (auto& c : cases) {
    oru::wstring_t s(c.in);
    NormalizeControlSet(s);
    EXPECT_EQ(s, c.out) << narrow(c.in);
  }
}

TEST_F(RegistryPathsTest, ThirtyTwoBitView) {
  struct Case {
    const char16_t* in;
    bool result;
    const char16_t* out;
  } cases[] = {
      {u"HKLM\\Software\\Classes\\CLSID", true, u"hklm\\software\\classes\\wow6432node\\clsid"},
      {u"HKLM\\Software\\Vendor", true, u"hklm\\software\\wow6432node\\vendor"},
      {u"HKLM\\System\\X", false, u"hklm\\system\\x"},
      {u"HKLM\\Software", false, u"hklm\\software"},  // no separator after it
      {u"HKCU\\SOFTWARE\\\u00c4PFEL", true, u"hkcu\\software\\wow6432node\\\u00c4pfel"},  // A-Z only
      {u"a\\software\\x\\software\\y", true, u"a\\software\\wow6432node\\x\\software\\y"},
      {u"", false, u""},
  };
  for (auto& c : cases) {
    oru::wstring_t out(u"old");
    EXPECT_EQ(MakeWow64RegistryPath(c.in, out), c.result) << narrow(c.in);
    EXPECT_EQ(out, c.out) << narrow(c.in);
  }
}

TEST_F(RegistryPathsTest, ThirtyTwoBitViewThenKernelPattern) {
  // Both patterns of a resource, as the resource cache makes them.
  oru::wstring_t view;
  ASSERT_TRUE(MakeWow64RegistryPath(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Run", view));
  EXPECT_EQ(toKernel(view.c_str()), u"\\registry\\machine\\software\\wow6432node\\vendor\\run");
  ASSERT_TRUE(MakeWow64RegistryPath(u"HKLM\\System\\CurrentControlSet\\Software\\x", view));
  EXPECT_EQ(toKernel(view.c_str()), u"\\registry\\machine\\system\\controlset???\\software\\wow6432node\\x");
}

TEST_F(RegistryPathsTest, KernelPathsBackToTheUserForm) {
  struct Case {
    const char16_t* kernel;
    const char16_t* user;
  } cases[] = {
      {u"\\REGISTRY\\MACHINE\\Software", u"hklm\\Software"},
      {u"\\registry\\user\\S-1-5-21-9\\Software\\X", u"hkey_users\\S-1-5-21-9\\Software\\X"},
      {u"\\registry\\userdata", u"hkey_usersdata"},
      {u"\\Registry\\Machine", u"hklm"},
      {u"\\device\\x", u"\\device\\x"},
      {u"\\registry\\mach", u"\\registry\\mach"},
      {u"", u""},
  };
  for (auto& c : cases) {
    pathtest::Text out;
    ASSERT_TRUE(KernelRegPathToUser(c.kernel, &out)) << narrow(c.kernel);
    EXPECT_EQ(str(out.get()), c.user);
  }
  pathtest::Text untouched(new char16_t[1]{0});
  const char16_t* sentinel = untouched.get();
  EXPECT_FALSE(KernelRegPathToUser(nullptr, &untouched));
  EXPECT_EQ(untouched.get(), sentinel);
  EXPECT_FALSE(KernelRegPathToUser(u"\\registry\\machine", nullptr));
}

TEST_F(RegistryPathsTest, KernelToUserAllocationFailureThrows) {
  pathtest::failArrayAllocation(1);
  pathtest::Text out;
  EXPECT_THROW(KernelRegPathToUser(u"\\registry\\machine\\x", &out), std::bad_alloc);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
