// Building and reading trees of application records in tests: a plain description of one
// record, a builder that places records below their parent ids, a standard skeleton
// (root, the four trust groups at their ids, sub-groups, applications, a template and a
// launch chain), and a line-per-record dump for comparing trees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/records/cApplication.h"

namespace vesktest {

using solvik::vesk::cApplication;

// cApplication (0xbf8d1300) and cAppRecordItem (0xbf8d3e00) with the stand-in root, so
// that it can create, reset and release them. The root forgets them at every reset:
// call it in SetUp.
void registerAppRecordTypes();

struct AppItemSpec {
  uint32_t firstValue = 0;
  uint32_t secondValue = 0;
  std::vector<uint32_t> values;
  bool operator==(const AppItemSpec&) const = default;
};

// The own fields of one record (its children apart).
struct AppRecordSpec {
  uint32_t id = 0;
  uint32_t parentId = 0;
  std::u16string name;
  uint64_t flags = 0;
  uint64_t hash = 0;
  std::u16string info;       // sInfo
  std::u16string groupPath;  // the default group path
  std::vector<uint32_t> launchChain;
  std::vector<AppItemSpec> items;
  bool operator==(const AppRecordSpec&) const = default;
};

// The usual few fields.
AppRecordSpec appSpec(uint32_t id, uint32_t parentId, std::u16string name, uint64_t flags = 0);

// Writes the spec into the record's own fields; the first heap code.
tessel::result_t fillAppRecord(cApplication& record, const AppRecordSpec& spec);
// Reads a record's own fields back.
AppRecordSpec specOf(const cApplication& record);

// Places records below the record with their parent id (the first one depth first from
// the root); a missing parent or a heap failure fails the current test.
class AppRecordTreeBuilder {
 public:
  // Makes `root` the root record: id and parent id 0x80000001 and the name.
  explicit AppRecordTreeBuilder(cApplication& root, std::u16string rootName = u"Applications");

  AppRecordTreeBuilder& add(const AppRecordSpec& spec);
  AppRecordTreeBuilder& group(uint32_t id, uint32_t parentId, std::u16string name, uint64_t flags = 0);
  AppRecordTreeBuilder& app(uint32_t id, uint32_t parentId, std::u16string name, uint64_t flags = 0,
                            uint64_t hash = 0, std::u16string info = {}, std::u16string groupPath = {});

  cApplication& root() { return m_root; }

 private:
  cApplication& m_root;
};

// The ids of the standard skeleton.
struct AppSkeleton {
  static constexpr uint32_t kRoot = 0x80000001;
  static constexpr uint32_t kTrusted = 0x80000003;
  static constexpr uint32_t kLow = 0x80000005;
  static constexpr uint32_t kHigh = 0x80000006;
  static constexpr uint32_t kUntrusted = 0x80000007;
  static constexpr uint32_t kSystemTools = 0x80000010;  // below kTrusted
  static constexpr uint32_t kGames = 0x80000011;        // below kLow
  static constexpr uint32_t kOnline = 0x80000012;       // below kGames
  static constexpr uint32_t kExplorer = 10;             // signed, below kTrusted
  static constexpr uint32_t kNotepad = 11;              // below kSystemTools
  static constexpr uint32_t kOnlineGame = 20;           // below kOnline, carries items
  static constexpr uint32_t kChess = 21;                // below kGames
  static constexpr uint32_t kUnzip = 22;                // below kLow
  static constexpr uint32_t kSetup = 30;                // template, below kHigh
  static constexpr uint32_t kTool = 31;                 // below kHigh
  static constexpr uint32_t kDropper = 40;              // below kUntrusted
  static constexpr uint32_t kChain = 0x20000029;        // launch chain [10, 22], below kLow
  // Every record in pre-order, the root first.
  static const std::vector<uint32_t>& preOrder();
};

// Builds the skeleton into `root` (made the root record first).
void buildAppSkeleton(cApplication& root);

// One line per record in pre-order, indented by depth: id, parent id, flags, hash, name,
// info, group path, launch chain and items.
std::vector<std::string> recordTreeLines(const cApplication& root);

// Records below `root` whose holder link does not point at the record that holds them
// (as "id: holder <got> != <want>"); empty when every link is right.
std::vector<std::string> wrongHolderLinks(const cApplication& root);

}  // namespace vesktest
