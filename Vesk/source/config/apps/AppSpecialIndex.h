// The application tree's own indexes of two kinds of application: the template map
// (template applications by id; they are not in the items cache) and the launch-chain
// list (ids of the launch-chain applications, in the order they entered the tree). The
// tree keeps them in step with every node that enters or leaves it; the caller of
// every operation here holds the tree's lock (exclusively for the changes).
#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "config/apps/CApplication.h"
#include "solvik/common/oru/vector.h"

namespace solvik::vesk {

class AppSpecialIndex {
 public:
  AppSpecialIndex() = default;
  AppSpecialIndex(const AppSpecialIndex&) = delete;
  AppSpecialIndex& operator=(const AppSpecialIndex&) = delete;

  // A template goes into the map (an id already there keeps its first item); else a
  // launch-chain application's id goes at the end of the list.
  void indexSpecialApp(const CApplicationPtr& item);
  // The map entry that holds this very item goes, whatever the item's flags are now (a
  // second template with the same id never entered it and takes nothing out); else a
  // launch-chain application's id leaves the list once, at its first occurrence.
  void unindexSpecialApp(const CApplicationPtr& item);
  // Empties both.
  void clear();

  // Every template, in ascending id, appended to `out`.
  void forEachTemplateApp(std::deque<CApplicationPtr>& out) const;
  CApplicationPtr findTemplate(uint32_t id) const;
  std::size_t templateCount() const { return m_templates.size(); }

  const oru::vector_t<uint32_t>& launchChains() const { return m_launchChains; }
  // Takes the first occurrence of `id` out of the list; false when it is not there.
  bool removeLaunchChainId(uint32_t id);

 private:
  std::map<uint32_t, CApplicationPtr> m_templates;
  oru::vector_t<uint32_t> m_launchChains;
};

}  // namespace solvik::vesk
