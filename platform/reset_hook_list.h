// A list of reset functions that the parts of a stand-in register at load, so that one
// reset call puts every part back without an edit elsewhere when a part is added.
#pragma once

#include <mutex>
#include <vector>

namespace platformsim {

class ResetHookList {
 public:
  using Function = void (*)();

  void add(Function function) {
    std::lock_guard<std::mutex> g(lock_);
    functions_.push_back(function);
  }

  void runAll() {
    std::vector<Function> functions;
    {
      std::lock_guard<std::mutex> g(lock_);
      functions = functions_;
    }
    for (auto f : functions) f();
  }

 private:
  std::mutex lock_;
  std::vector<Function> functions_;
};

}  // namespace platformsim
