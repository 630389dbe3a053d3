// vesk-host's command line: a wrong one is a usage error (exit 2, one line on stderr)
// before anything is set up or loaded.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/vesk_test.h"

namespace {

struct HostRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs the host with `arguments` (already quoted for the shell).
HostRun runHost(const std::string& arguments) {
  HostRun run;
  std::string command = std::string(VESK_BIN_DIR "/vesk-host ") + arguments + " 2>&1 </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

class HostUsage : public vesktest::VeskTest {};

TEST_F(HostUsage, AWrongCommandLineIsOneLineAndExitTwo) {
  struct Row {
    const char* arguments;
    const char* line;
  };
  const Row rows[] = {
      {"''", "vesk-host: the module path is empty (usage: vesk-host [module path])\n"},
      {"" VESK_BIN_DIR "/vesk.tsx extra more",
       "vesk-host: unexpected argument \"extra\" (usage: vesk-host [module path])\n"},
      {"'' ''", "vesk-host: unexpected argument \"\" (usage: vesk-host [module path])\n"},
  };
  for (const Row& row : rows) {
    HostRun run = runHost(row.arguments);
    EXPECT_EQ(run.exitCode, 2) << row.arguments;
    EXPECT_EQ(run.output, row.line) << row.arguments;
  }
}

// The module it is given still loads and unloads as before.
TEST_F(HostUsage, TheModulePathAloneRunsTheScenario) {
  HostRun run = runHost(VESK_BIN_DIR "/vesk.tsx");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("vesk-host: loaded " VESK_BIN_DIR "/vesk.tsx\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("vesk-host: module unloaded, 0 process-heap block(s) left\n"), std::string::npos)
      << run.output;
}

}  // namespace
