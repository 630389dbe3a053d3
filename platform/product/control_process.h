// Control face of the product's process and module services: the bases service, the
// process monitor with its process, application and process-event control objects, and
// the module information provider with its module objects. Tests register the services
// in the locator, describe processes and modules, inject failures and read the calls
// and the references still held. The system never includes this file.
//
// The fakes belong to the stand-in: Release never frees them, and every reference the
// system takes shows in outstandingReferences() until it gives it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk_platform/product_process.h"

namespace productsim::process {

// Forgets processes, modules, failures and counts, and registers the bases service,
// the process monitor and the module information provider in orusim::locator().
// productsim::reset() (and so orusim::reset()) runs it.
void reset();

// ---- modules (by path, compared without regard to ASCII case) ----
struct ModuleRecord {
  std::u16string path;
  uint32_t flags = 0;  // 0x4 signed and valid, 0x8 trusted
  uint32_t word1 = 0;
  uint32_t word2 = 0;
  uint32_t word3 = 0;
  std::u16string firstName;
  std::u16string signerName;
};
void addModule(const ModuleRecord& module);
// The module object of a path added before (null when unknown); no reference taken.
// Its QueryInterface(0x29D8BE66) answers the IO creator of the file IO fakes
// (control_io.h) for the same path.
product::IModuleInfo* moduleObject(std::u16string_view path);
// The module information provider over these modules, as registered; no reference taken.
product::IModuleInfoProvider* moduleProvider();
// Paths GetModuleInfoByPath was asked for, in order ("(null)" for a null path).
std::vector<std::u16string> modulePathsAsked();

// ---- processes ----
// The event control of a process impersonates the user of the simulated Windows
// process with the same pid (winsim::addProcess), through the Win32 token calls.
struct ProcessRecord {
  uint32_t pid = 0;
  uint64_t uniqueId = 0;
  uint32_t applicationId = 0;
  std::u16string modulePath;  // the application's module; added as a module when new
};
void addProcess(const ProcessRecord& process);
// The process object of a pid added before (null when unknown); no reference taken.
product::IProcess* processObject(uint32_t pid);

// ---- bases ----
void setBasesDate(uint64_t date);

// ---- failures and calls ----
enum class Op {
  kBasesInfo,          // bases service place 3
  kGetProcessByPid,    // process monitor place 5
  kProcessUniqueId,    // process place 3
  kProcessPid,         // process place 4
  kProcessApplication, // process place 5
  kQueryEventControl,  // process QueryInterface(0x434A01B7)
  kApplicationModule,  // application place 4
  kModulePath,         // module place 4
  kModuleSignature,    // module place 7
  kModuleInfoByPath,   // provider place 4
  kImpersonate,        // event control place 18
  kRevert,             // event control place 19
};
// The next call of `op` answers `code` and does nothing else.
void failNext(Op op, oru::result_t code);
// Every call for the module path (compared as modules are) answers `code`, until set to
// 0 again: `op` is kModuleInfoByPath (GetModuleInfoByPath) or kModuleSignature (the
// module's GetModuleSignature). A failure hands out nothing; a success code other than
// 0 does the work as usual and answers that code.
void setPathCode(Op op, std::u16string_view path, oru::result_t code);
// Forgets the calls, the paths asked and the pending failures; objects and references stay.
void clearCalls();
uint32_t calls(Op op);
// References the system holds on any fake now.
uint32_t outstandingReferences();

}  // namespace productsim::process
