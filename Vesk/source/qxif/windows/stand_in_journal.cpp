#include "qxif/windows/stand_in_journal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace solvik::windows::vesk {
namespace {

std::atomic<StandInJournal*> g_installed{nullptr};

}  // namespace

StandInJournal::StandInJournal() {
  StandInJournal* none = nullptr;
  if (!g_installed.compare_exchange_strong(none, this)) {
    std::fprintf(stderr, "StandInJournal: a journal is installed already\n");
    std::abort();
  }
}

StandInJournal::~StandInJournal() { g_installed.store(nullptr); }

std::vector<StandInCall> StandInJournal::calls() const {
  SpinRwLock::SharedHolder hold(m_lock);
  return m_calls;
}

void StandInJournal::clear() {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  m_calls.clear();
}

void StandInJournal::setResult(const std::string& operation, int32_t result) {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  m_results[operation] = result;
}

void StandInJournal::setRuleIds(uint32_t pid, std::vector<std::pair<uint64_t, uint32_t>> ids) {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  m_ruleIds[pid] = std::move(ids);
}

void StandInJournal::write(StandInCall call) {
  StandInJournal* journal = g_installed.load();
  if (!journal) return;
  SpinRwLock::ExclusiveHolder hold(journal->m_lock);
  journal->m_calls.push_back(std::move(call));
}

int32_t StandInJournal::resultOf(const std::string& operation, int32_t fallback) {
  StandInJournal* journal = g_installed.load();
  if (!journal) return fallback;
  SpinRwLock::SharedHolder hold(journal->m_lock);
  auto it = journal->m_results.find(operation);
  return it == journal->m_results.end() ? fallback : it->second;
}

std::vector<std::pair<uint64_t, uint32_t>> StandInJournal::ruleIdsOf(uint32_t pid) {
  StandInJournal* journal = g_installed.load();
  if (!journal) return {};
  SpinRwLock::SharedHolder hold(journal->m_lock);
  auto it = journal->m_ruleIds.find(pid);
  return it == journal->m_ruleIds.end() ? std::vector<std::pair<uint64_t, uint32_t>>{} : it->second;
}

}  // namespace solvik::windows::vesk
