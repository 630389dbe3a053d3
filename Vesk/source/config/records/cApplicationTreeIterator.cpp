#include "config/records/cApplicationTreeIterator.h"

namespace solvik::vesk {

bool cApplicationTreeIterator::push(const cApplication* record, uint32_t index) {
  uint32_t count = m_stack.size();
  if (count == m_stack.capacity()) {
    uint64_t grown = 2ull * count + 2;
    if (grown > tessel::TesselVector<Frame>::kMaxCount) grown = tessel::TesselVector<Frame>::kMaxCount;
    if (grown <= count) {
      m_failure = tessel::kOutOfMemory;
      return false;
    }
    if (tessel::result_t r = m_stack.reserve(static_cast<uint32_t>(grown))) {
      m_failure = r;
      return false;
    }
  }
  // Room is there: the push cannot fail now.
  m_stack.push_back(Frame{record, index});
  return true;
}

const cApplication* cApplicationTreeIterator::next() {
  if (m_failure) return nullptr;
  if (m_stack.empty() && !push(m_current, m_index)) return nullptr;
  for (;;) {
    if (m_current && m_index < m_current->children.size()) {
      const cApplication* child = &m_current->children[m_index];
      ++m_index;
      m_stack[m_stack.size() - 1] = Frame{m_current, m_index};
      m_index = 0;
      m_current = child->children.empty() ? nullptr : child;
      if (!push(m_current, 0)) return nullptr;
      return child;
    }
    if (m_stack.empty()) return nullptr;
    m_stack.resize(m_stack.size() - 1);
    if (m_stack.empty()) return nullptr;
    const Frame& top = m_stack[m_stack.size() - 1];
    m_current = top.record;
    m_index = top.index;
  }
}

}  // namespace solvik::vesk
