#include "core/user_key_set.h"

namespace solvik::vesk {

bool UserKeySet::contains(KeyView key) {
  CriticalSection::ExclusiveHolder hold(m_lock);
  return m_keys.find(key) != m_keys.end();
}

void UserKeySet::insert(KeyView key) {
  // The copy is made before the section is entered.
  Key copy(key.begin(), key.end());
  CriticalSection::ExclusiveHolder hold(m_lock);
  m_keys.insert(std::move(copy));
}

void UserKeySet::erase(KeyView key) {
  CriticalSection::ExclusiveHolder hold(m_lock);
  if (auto it = m_keys.find(key); it != m_keys.end()) m_keys.erase(it);
}

size_t UserKeySet::size() {
  CriticalSection::ExclusiveHolder hold(m_lock);
  return m_keys.size();
}

}  // namespace solvik::vesk
