/*
 * Keeps the module-wide root pointer and the imported function cells that depend on it. A cell
 * resolves its function through the root on first use and remembers the outcome, even a failed
 * one. SetRoot swaps the root and empties the used cells under the same lock.
 */
#include "solvik/common/tessel/root.h"

#include <mutex>

namespace tessel {
namespace {

std::atomic<IRoot*> g_root{nullptr};

// Cells that have been used, so that a new root empties them all.
std::mutex& cellsLock() {
  static std::mutex m;
  return m;
}
ImportCellBase* g_cells = nullptr;

}  // namespace

IRoot* GetRoot() { return g_root.load(std::memory_order_acquire); }

void SetRoot(IRoot* root) {
  std::lock_guard<std::mutex> g(cellsLock());
  g_root.store(root, std::memory_order_release);
  for (ImportCellBase* c = g_cells; c; c = c->m_next) c->clear();
}

void ImportCellBase::clear() {
  m_fn.store(nullptr, std::memory_order_release);
  m_tried.store(false, std::memory_order_release);
}

void* ImportCellBase::address() {
  void* fn = m_fn.load(std::memory_order_acquire);
  if (fn || m_tried.load(std::memory_order_acquire)) return fn;
  return resolve();
}

void* ImportCellBase::resolve() {
  std::lock_guard<std::mutex> g(cellsLock());
  if (!m_registered) {
    m_registered = true;
    m_next = g_cells;
    g_cells = this;
  }
  // Another thread may have resolved the cell while this one waited for the lock.
  if (m_tried.load(std::memory_order_acquire)) return m_fn.load(std::memory_order_acquire);
  IRoot* root = g_root.load(std::memory_order_acquire);
  if (!root) return nullptr;  // tried again once a root is there
  void* cell = nullptr;
  root->ResolveExport(&cell, m_module, m_function, m_flags);
  // m_fn goes first: a reader that sees m_tried set must also see the address.
  m_fn.store(cell, std::memory_order_release);
  m_tried.store(true, std::memory_order_release);
  return cell;
}

}  // namespace tessel
