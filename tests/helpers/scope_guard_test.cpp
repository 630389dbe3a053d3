#include "solvik/common/helpers/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "support/vesk_test.h"
#include "vesk_platform/win32.h"

namespace {

using solvik::ScopeGuard;

TEST(ScopeGuard, RunsOnceWhenTheScopeEnds) {
  int runs = 0;
  {
    ScopeGuard guard([&] { ++runs; });
    EXPECT_TRUE(guard.active());
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
}

TEST(ScopeGuard, RunsWhenTheScopeIsLeftByAnException) {
  int runs = 0;
  EXPECT_THROW(
      {
        ScopeGuard guard([&] { ++runs; });
        throw std::runtime_error("leave");
      },
      std::runtime_error);
  EXPECT_EQ(runs, 1);
}

TEST(ScopeGuard, DisarmedGuardDoesNothing) {
  int runs = 0;
  {
    ScopeGuard guard([&] { ++runs; });
    guard.disarm();
    EXPECT_FALSE(guard.active());
  }
  try {
    ScopeGuard guard([&] { ++runs; });
    guard.disarm();
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(runs, 0);
}

TEST(ScopeGuard, MovedGuardRunsOnlyOnce) {
  int runs = 0;
  {
    ScopeGuard first([&] { ++runs; });
    ScopeGuard second(std::move(first));
    EXPECT_FALSE(first.active());
    EXPECT_TRUE(second.active());
  }
  EXPECT_EQ(runs, 1);
}

TEST(ScopeGuard, ThrowingCleanUpDoesNotEscape) {
  bool ran = false;
  auto leave = [&] {
    ScopeGuard guard([&] {
      ran = true;
      throw std::runtime_error("clean-up failed");
    });
  };
  EXPECT_NO_THROW(leave());
  EXPECT_TRUE(ran);
}

class ScopeGuardHandles : public vesktest::VeskTest {};

// The {function, argument} form closing a handle, as the registry and token code use
// it; the fixture fails on a handle left open or closed twice.
TEST_F(ScopeGuardHandles, FunctionAndArgumentFormClosesTheHandle) {
  const uint32_t before = winsim::openHandleCount();
  {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    auto close = solvik::makeScopeGuard(&CloseHandle, event);
    EXPECT_EQ(winsim::openHandleCount(), before + 1);
  }
  EXPECT_EQ(winsim::openHandleCount(), before);

  HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(kept, nullptr);
  {
    auto close = solvik::makeScopeGuard(&CloseHandle, kept);
    close.disarm();
  }
  EXPECT_EQ(winsim::openHandleCount(), before + 1);
  CloseHandle(kept);
}

}  // namespace
