#include "solvik/common/tessel/text_buffer.h"

#include <cstring>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_string.h"

namespace tessel {
namespace {

constinit ImportCell<WideToNarrowFn> g_wideToNarrow(kModuleStrings, kFnWideToNarrow);

}  // namespace

cHeapBuffer::~cHeapBuffer() { releaseHeapBlock(); }

void cHeapBuffer::releaseHeapBlock() {
  if (!onHeap()) return;
  IRoot* root = GetRoot();
  if (!root) return;
  root->second()->Free(m_data);
  m_data = m_inline;
  m_capacity = m_inlineCapacity;
}

result_t cHeapBuffer::reserve(uint32_t bytes) {
  if (bytes <= m_capacity) return 0;
  IRoot* root = GetRoot();
  if (!root) return kNoRoot;
  void* block = nullptr;
  if (result_t r = root->second()->Allocate(&block, bytes)) return r;
  if (m_size) std::memcpy(block, m_data, m_size);
  releaseHeapBlock();
  m_data = static_cast<uint8_t*>(block);
  m_capacity = bytes;
  return 0;
}

result_t cHeapBuffer::resize(uint32_t bytes) {
  if (result_t r = reserve(bytes)) return r;
  if (bytes > m_size) std::memset(m_data + m_size, 0, bytes - m_size);
  m_size = bytes;
  return 0;
}

void cHeapBuffer::clear() {
  releaseHeapBlock();
  m_size = 0;
}

result_t cInlineBuffer::assignWide(const char16_t* text, uint32_t units) {
  clear();
  if (!text) units = 0;
  if (!GetRoot()) return kNoRoot;
  WideToNarrowFn convert = g_wideToNarrow.get();
  if (!convert) return kFunctionMissing;
  uint32_t needed = 0;
  result_t r = convert(text, units, reinterpret_cast<char*>(data()), capacity(), &needed, kCodePage8Bit);
  if (r == kBufferTooSmall && needed > capacity()) {
    // The conversion names what it needs; one more try with exactly that room.
    r = reserve(needed);
    if (r == 0) r = convert(text, units, reinterpret_cast<char*>(data()), capacity(), &needed, kCodePage8Bit);
  }
  if (r != 0 || needed == 0 || needed > capacity()) {
    clear();
    return r ? r : 0x80000040;
  }
  setFilled(needed);
  return 0;
}

const char* cInlineBuffer::c_str() const {
  return size() ? reinterpret_cast<const char*>(data()) : "";
}

}  // namespace tessel
