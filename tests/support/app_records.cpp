#include "support/app_records.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "config/records/cAppRecordItem.h"
#include "support/records.h"

namespace vesktest {
namespace {

using solvik::vesk::cAppRecordItem;

void noteFailure(tessel::result_t& first, tessel::result_t r) {
  if (r && !first) first = r;
}

tessel::result_t fillWords(tessel::TesselVector<uint32_t>& to, const std::vector<uint32_t>& from) {
  to.clear();
  if (tessel::result_t r = to.reserve(static_cast<uint32_t>(from.size()))) return r;
  for (uint32_t v : from) to.push_back(v);
  return 0;
}

std::vector<uint32_t> wordsOf(const tessel::TesselVector<uint32_t>& v) { return std::vector<uint32_t>(v.begin(), v.end()); }

std::u16string textOf(const tessel::TesselString& s) { return std::u16string(s.c_str(), s.length()); }

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

std::string hex(uint64_t v) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(v));
  return buffer;
}

std::string words(const std::vector<uint32_t>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
  return out + "]";
}

void linesOf(const cApplication& record, int depth, std::vector<std::string>& out) {
  AppRecordSpec s = specOf(record);
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += hex(s.id) + " parent=" + hex(s.parentId) + " flags=" + hex(s.flags) + " hash=" + hex(s.hash) + " name=\"" +
          narrow(s.name) + "\" info=\"" + narrow(s.info) + "\" group=\"" + narrow(s.groupPath) +
          "\" chain=" + words(s.launchChain) + " items=";
  for (auto& item : s.items) line += "{" + std::to_string(item.firstValue) + "," + std::to_string(item.secondValue) + "," + words(item.values) + "}";
  out.push_back(line);
  for (const cApplication& child : record.children) linesOf(child, depth + 1, out);
}

void checkLinks(const cApplication& record, std::vector<std::string>& out) {
  for (const cApplication& child : record.children) {
    if (child.holder != &record) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "%x: holder %p != %p", static_cast<unsigned>(child.id),
                    static_cast<const void*>(child.holder), static_cast<const void*>(&record));
      out.push_back(buffer);
    }
    checkLinks(child, out);
  }
}

}  // namespace

void registerAppRecordTypes() {
  registerRecordType<cApplication>("cApplication");
  registerRecordType<cAppRecordItem>("cAppRecordItem");
}

AppRecordSpec appSpec(uint32_t id, uint32_t parentId, std::u16string name, uint64_t flags) {
  AppRecordSpec spec;
  spec.id = id;
  spec.parentId = parentId;
  spec.name = std::move(name);
  spec.flags = flags;
  return spec;
}

tessel::result_t fillAppRecord(cApplication& record, const AppRecordSpec& spec) {
  tessel::result_t first = 0;
  record.id = spec.id;
  record.parentId = spec.parentId;
  record.flags = spec.flags;
  record.hash = spec.hash;
  noteFailure(first, spec.name.empty() ? record.m_sName.clear() : record.m_sName.assign(spec.name.c_str()));
  noteFailure(first, spec.info.empty() ? record.sInfo.clear() : record.sInfo.assign(spec.info.c_str()));
  noteFailure(first, spec.groupPath.empty() ? record.groupPath.clear() : record.groupPath.assign(spec.groupPath.c_str()));
  noteFailure(first, fillWords(record.launchChain, spec.launchChain));
  noteFailure(first, record.items.resize(static_cast<uint32_t>(spec.items.size())));
  for (uint32_t i = 0; i < record.items.size() && i < spec.items.size(); ++i) {
    record.items[i].firstValue = spec.items[i].firstValue;
    record.items[i].secondValue = spec.items[i].secondValue;
    noteFailure(first, fillWords(record.items[i].values, spec.items[i].values));
  }
  return first;
}

AppRecordSpec specOf(const cApplication& record) {
  AppRecordSpec s;
  s.id = record.id;
  s.parentId = record.parentId;
  s.name = textOf(record.m_sName);
  s.flags = record.flags;
  s.hash = record.hash;
  s.info = textOf(record.sInfo);
  s.groupPath = textOf(record.groupPath);
  s.launchChain = wordsOf(record.launchChain);
  for (const cAppRecordItem& item : record.items) s.items.push_back({item.firstValue, item.secondValue, wordsOf(item.values)});
  return s;
}

AppRecordTreeBuilder::AppRecordTreeBuilder(cApplication& root, std::u16string rootName) : m_root(root) {
  AppRecordSpec spec;
  spec.id = spec.parentId = AppSkeleton::kRoot;
  spec.name = std::move(rootName);
  EXPECT_EQ(fillAppRecord(m_root, spec), 0u);
}

AppRecordTreeBuilder& AppRecordTreeBuilder::add(const AppRecordSpec& spec) {
  cApplication* parent = cApplication::findById(m_root, spec.parentId);
  if (!parent) {
    ADD_FAILURE() << "no parent record " << std::hex << spec.parentId << " for " << spec.id;
    return *this;
  }
  cApplication record;
  EXPECT_EQ(fillAppRecord(record, spec), 0u);
  EXPECT_EQ(cApplication::appendChildRecord(*parent, record), 0u);
  return *this;
}

AppRecordTreeBuilder& AppRecordTreeBuilder::group(uint32_t id, uint32_t parentId, std::u16string name, uint64_t flags) {
  AppRecordSpec spec;
  spec.id = id;
  spec.parentId = parentId;
  spec.name = std::move(name);
  spec.flags = flags;
  return add(spec);
}

AppRecordTreeBuilder& AppRecordTreeBuilder::app(uint32_t id, uint32_t parentId, std::u16string name, uint64_t flags,
                                                uint64_t hash, std::u16string info, std::u16string groupPath) {
  AppRecordSpec spec;
  spec.id = id;
  spec.parentId = parentId;
  spec.name = std::move(name);
  spec.flags = flags;
  spec.hash = hash;
  spec.info = std::move(info);
  spec.groupPath = std::move(groupPath);
  return add(spec);
}

const std::vector<uint32_t>& AppSkeleton::preOrder() {
  static const std::vector<uint32_t> ids = {kRoot,   kTrusted, kExplorer, kSystemTools, kNotepad, kLow,
                                            kGames,  kOnline,  kOnlineGame, kChess,     kUnzip,   kChain,
                                            kHigh,   kSetup,   kTool,       kUntrusted, kDropper};
  return ids;
}

void buildAppSkeleton(cApplication& root) {
  using S = AppSkeleton;
  AppRecordTreeBuilder b(root);
  b.group(S::kTrusted, S::kRoot, u"QXAppTrusted")
      .app(S::kExplorer, S::kTrusted, u"C:\\Windows\\explorer.exe", 0x2 | 0x40, 0x1010101010101010ull,
           u"trusted,/Microsoft Windows,/Windows Explorer", u"QXAppTrusted")
      .group(S::kSystemTools, S::kTrusted, u"System Tools")
      .app(S::kNotepad, S::kSystemTools, u"C:\\Windows\\System32\\notepad.exe", 0x2, 0x1111, {},
           u"QXAppTrusted/System Tools")
      .group(S::kLow, S::kRoot, u"QXAppRestrictedLow")
      .group(S::kGames, S::kLow, u"Games")
      .group(S::kOnline, S::kGames, u"Online");
  AppRecordSpec online;
  online.id = S::kOnlineGame;
  online.parentId = S::kOnline;
  online.name = u"C:\\Games\\online.exe";
  online.flags = 0x1 | 0x400;
  online.hash = 0x2020;
  online.info = u",/,/Online Game";
  online.groupPath = u"QXAppRestrictedLow/Games/Online";
  online.items = {{7, 8, {1, 2, 3}}, {9, 0, {}}};
  b.add(online)
      .app(S::kChess, S::kGames, u"C:\\Games\\chess.exe", 0, 0x2121, {}, u"QXAppRestrictedLow/Games")
      .app(S::kUnzip, S::kLow, u"C:\\Tools\\unzip.exe", 0x4000, 0x2222);
  AppRecordSpec chain;
  chain.id = S::kChain;
  chain.parentId = S::kLow;
  chain.name = u"C:\\Windows\\explorer.exe";
  chain.flags = 0x204001 | 0x2;
  chain.hash = 0x1010101010101010ull;
  chain.groupPath = u"QXAppRestrictedLow";
  chain.launchChain = {S::kExplorer, S::kUnzip};
  b.add(chain)
      .group(S::kHigh, S::kRoot, u"QXAppRestrictedHi")
      .app(S::kSetup, S::kHigh, u"C:\\Downloads\\setup*.exe", 0x10000, 0, u"a,/b,/c", u"QXAppRestrictedHi")
      .app(S::kTool, S::kHigh, u"C:\\Downloads\\tool.exe", 0x80000, 0x3131)
      .group(S::kUntrusted, S::kRoot, u"QXAppUntrusted")
      .app(S::kDropper, S::kUntrusted, u"C:\\Temp\\dropper.exe", 0x1000, 0x4040, {}, u"QXAppUntrusted");
}

std::vector<std::string> recordTreeLines(const cApplication& root) {
  std::vector<std::string> out;
  linesOf(root, 0, out);
  return out;
}

std::vector<std::string> wrongHolderLinks(const cApplication& root) {
  std::vector<std::string> out;
  checkLinks(root, out);
  return out;
}

}  // namespace vesktest
