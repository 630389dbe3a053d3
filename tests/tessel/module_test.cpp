// The module's own exports and the module-wide root.
#include <dlfcn.h>

#include "solvik/common/oru/module_count.h"
#include "solvik/common/tessel/root.h"
#include "support/vesk_test.h"
#include "tessel/CVeskMsgReceiver.h"
#include "tessel/exports.h"

namespace {

using vesktest::VeskTest;

class ModuleExports : public VeskTest {};

TEST_F(ModuleExports, CanUnloadFollowsTheObjectCount) {
  // The count belongs to the module, not to the test, so an object left by an earlier test would
  // spoil the results below.
  ASSERT_EQ(oru::ModuleObjectCount(), 0u);
  EXPECT_EQ(oruCanUnloadModule(), 0u);
  oru::IncrementModuleObjectCount();
  // Two objects show that the export follows a count: after one decrement it still answers 1, and
  // only at zero does it answer 0.
  oru::IncrementModuleObjectCount();
  EXPECT_EQ(oruCanUnloadModule(), 1u);
  oru::DecrementModuleObjectCount();
  EXPECT_EQ(oruCanUnloadModule(), 1u);
  oru::DecrementModuleObjectCount();
  EXPECT_EQ(oruCanUnloadModule(), 0u);
}

TEST_F(ModuleExports, BaseReceiverHandlesNoClass) {
  solvik::vesk::CVeskMsgReceiver receiver;
  solvik::vesk::MsgParams params{0, nullptr, nullptr, nullptr};
  using Slot = uint32_t (solvik::vesk::CVeskMsgReceiver::*)(solvik::vesk::MsgParams*);
  const Slot slots[] = {
      &solvik::vesk::CVeskMsgReceiver::pmcPROFILE,
      &solvik::vesk::CVeskMsgReceiver::pmc_VESK_NEED_RELOAD_TO_DRIVER,
      &solvik::vesk::CVeskMsgReceiver::pmc_PRODUCT,
      &solvik::vesk::CVeskMsgReceiver::pmc_VESK_NEW_APP_STARTED,
      &solvik::vesk::CVeskMsgReceiver::pmc_UPDATE_APP_STATISTIC,
      &solvik::vesk::CVeskMsgReceiver::pmc_PROCESS_MONITOR,
      &solvik::vesk::CVeskMsgReceiver::pmcTM_EVENTS,
      &solvik::vesk::CVeskMsgReceiver::pmc_VESK_SCHEDULED_EVENT,
      &solvik::vesk::CVeskMsgReceiver::pmc_VESK_CHANGE_APP_GROUP,
      &solvik::vesk::CVeskMsgReceiver::pmc_TASKTRELFW_LUMO_SETTINGS_CHANGED,
  };
  // Every slot of the base class gives the same code, even with empty parameters.
  for (Slot s : slots) EXPECT_EQ((receiver.*s)(&params), 0x80000043u);
}

// Outlives the single tests, so what it has resolved must not carry over from one root to the
// next.
tessel::ImportCell<tessel::CurrentTimeFn> g_timeCell{tessel::kModuleTime, tessel::kFnCurrentTime};

TEST_F(ModuleExports, ImportCellResolvesOncePerRoot) {
  ASSERT_NE(g_timeCell.get(), nullptr);
  g_timeCell.get();
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleTime, tessel::kFnCurrentTime), 1u);
  // SetRoot makes the cell forget its function, even when the same root comes back: two calls
  // before it cost one lookup, and the call after the return makes it 2.
  tessel::SetRoot(nullptr);
  EXPECT_EQ(g_timeCell.get(), nullptr) << "no root, no function";
  tessel::SetRoot(tesselsim::root());
  EXPECT_NE(g_timeCell.get(), nullptr);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleTime, tessel::kFnCurrentTime), 2u);
}

TEST_F(ModuleExports, MissingExportIsTriedOnce) {
  tesselsim::removeExport(tessel::kModuleTime, tessel::kFnCurrentTime);
  // Set again so that the cell looks up anew after the removal. The failed lookup is remembered
  // too: two calls, one attempt.
  tessel::SetRoot(tesselsim::root());
  EXPECT_EQ(g_timeCell.get(), nullptr);
  EXPECT_EQ(g_timeCell.get(), nullptr);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleTime, tessel::kFnCurrentTime), 1u);
}

TEST(ModuleFile, ExportsOnlyItsCNames) {
  void* module = dlopen(VESK_BIN_DIR "/vesk.tsx", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_NE(dlsym(module, "oruCanUnloadModule"), nullptr);
  // This is the mangled name of tessel::GetRoot(). If that function is renamed, the string has to
  // follow, or the check passes without testing anything.
  EXPECT_EQ(dlsym(module, "_ZN6tessel7GetRootEv"), nullptr) << "internal names stay hidden";
  dlclose(module);
}

}  // namespace
