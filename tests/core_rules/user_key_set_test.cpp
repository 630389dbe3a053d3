// The user keys whose exclusions the driver has: bytewise keys, a prefix of a longer key
// being a key of its own, and what the set holds after each change.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/user_key_set.h"
#include "support/vesk_test.h"

namespace rulestest {
namespace {

using Key = std::vector<uint8_t>;

class UserKeys : public vesktest::VeskTest {
 protected:
  solvik::vesk::UserKeySet keys;
};

TEST_F(UserKeys, KeysAreWholeByteStrings) {
  const Key user{1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0};
  const Key prefix{1, 5, 0, 0, 0, 0, 0, 5, 21};
  const Key empty;
  EXPECT_FALSE(keys.contains(user));
  keys.insert(user);
  keys.insert(user);
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_TRUE(keys.contains(user));
  EXPECT_FALSE(keys.contains(prefix)) << "a prefix is another user";
  EXPECT_FALSE(keys.contains(empty));

  keys.insert(prefix);
  keys.insert(empty);  // a process without a SID has the empty key
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_TRUE(keys.contains(empty));

  keys.erase(user);
  EXPECT_FALSE(keys.contains(user));
  EXPECT_TRUE(keys.contains(prefix));
  keys.erase(user);  // absent: nothing changes
  EXPECT_EQ(keys.size(), 2u);
}

}  // namespace
}  // namespace rulestest
