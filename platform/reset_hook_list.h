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
    std::lock_guard<std::mutex> g(m_lock);
    m_functions.push_back(function);
  }

  void runAll() {
    std::vector<Function> functions;
    {
      std::lock_guard<std::mutex> g(m_lock);
      functions = m_functions;
    }
    for (auto f : functions) f();
  }

 private:
  std::mutex m_lock;
  std::vector<Function> m_functions;
};

}  // namespace platformsim
