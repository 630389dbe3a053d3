// The loader's bounds: nesting past kMaxNesting, in one document or over a chain of
// includes, is refused like any other bad value, with the file and the place; up to the
// bound everything loads.
#include <filesystem>
#include <fstream>
#include <string>

#include "settings_json_fixture.h"

namespace settingsjsontest {
namespace {

using veskjson::kMaxNesting;

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// An application chain `levels` nodes deep, each the only child of the one above; the
// last one holds an empty children array.
std::string applicationChain(std::size_t levels) {
  std::string text = R"({ "applications": [ )";
  for (std::size_t i = 0; i < levels; ++i) text += R"({ "name": "n)" + std::to_string(i) + R"(", "children": [ )";
  for (std::size_t i = 0; i < levels; ++i) text += "] }";
  return text + " ] }";
}

// Levels are objects and arrays, the document counting as the first.
struct Nesting {
  const char* label;
  std::string text;
  bool refused;             // by the nesting bound (else by a later check, or not at all)
  std::string pointer;      // of the error
  const char* message;      // a part of it
};

class SettingsJsonLimits : public SettingsJsonTest {
 protected:
  static veskjson::Error loadError(const std::string& text) {
    try {
      auto s = veskjson::loadText(text, "deep.json");
    } catch (const veskjson::Error& e) {
      return e;
    }
    ADD_FAILURE() << "loaded";
    return veskjson::Error("", "", "");
  }
};

TEST_F(SettingsJsonLimits, NestingPastTheBoundIsRefusedAtTheValueThatPassesIt) {
  const std::string deepArrays = repeat("[", kMaxNesting - 1) + repeat("]", kMaxNesting - 1);
  const std::string tooDeep = repeat("[", kMaxNesting) + repeat("]", kMaxNesting);
  // Node k of a chain stands at level 3 + 2k: node 126 is the deepest that fits, and
  // its children array takes the last level.
  const std::string nodePath = "/applications/0" + repeat("/children/0", 127);
  const Nesting rows[] = {
      {"arrays up to the bound are parsed", R"({ "config": )" + deepArrays + "}", false, "/config",
       "expected an object, found an array"},
      {"one level more is refused", R"({ "config": )" + tooDeep + "}", true, "/config" + repeat("/0", kMaxNesting - 1),
       "objects and arrays nested deeper than 256 levels"},
      {"an object past the bound", R"({ "a": )" + repeat(R"({ "b": )", kMaxNesting) + "1" + repeat("}", kMaxNesting) +
       "}", true, "/a" + repeat("/b", kMaxNesting - 1), "nested deeper than 256 levels"},
      {"past the bound after a closed sibling",
       R"({ "rules": [ [], )" + repeat("[", kMaxNesting - 1) + repeat("]", kMaxNesting - 1) + "] }", true,
       "/rules/1" + repeat("/0", kMaxNesting - 2), "nested deeper than 256 levels"},
      // 10,000 levels of children: refused before any of it is built.
      {"ten thousand levels of children", applicationChain(10000), true, nodePath, "nested deeper than 256 levels"},
      {"one node too many", applicationChain(128), true, nodePath, "nested deeper than 256 levels"},
  };
  for (const Nesting& row : rows) {
    SCOPED_TRACE(row.label);
    veskjson::Error e = loadError(row.text);
    EXPECT_EQ(e.file(), "deep.json");
    EXPECT_EQ(e.pointer(), row.pointer);
    EXPECT_NE(e.message().find(row.message), std::string::npos) << e.message();
    EXPECT_EQ(e.message().find("nested deeper") != std::string::npos, row.refused) << e.message();
  }
}

// The deepest chain the bound lets through becomes records all the way down, and the
// writer's form of it (as deep) reads back the same.
TEST_F(SettingsJsonLimits, TheDeepestChainLoadsAndReadsBackTheSame) {
  const std::size_t levels = 127;
  auto s = veskjson::loadText(applicationChain(levels));
  const cApplication* node = &s->appRoot;
  for (std::size_t i = 0; i < levels; ++i) {
    ASSERT_EQ(node->children.size(), 1u) << i;
    const cApplication& child = node->children[0];
    const std::string digits = std::to_string(i);
    EXPECT_EQ(text(child.m_sName), u"n" + std::u16string(digits.begin(), digits.end()));
    EXPECT_EQ(child.parentId, node->id) << i;
    EXPECT_EQ(child.id, 0x80001000u + i) << "every node is a group";
    node = &child;
  }
  EXPECT_TRUE(node->children.empty());

  auto again = veskjson::loadText(veskjson::write(*s), "again.json");
  EXPECT_TRUE(veskjson::differences(*s, *again).empty());
}

// A chain of includes is bounded like nesting: each document of the chain is a level.
class SettingsJsonIncludeChain : public SettingsJsonTest {
 protected:
  void SetUp() override {
    SettingsJsonTest::SetUp();
    m_folder = std::filesystem::path(::testing::TempDir()) /
               ("vesk_include_chain_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(m_folder);
    // d0 includes d1, ... d256 includes nothing: 257 documents.
    for (std::size_t i = 0; i <= kMaxNesting; ++i) {
      std::ofstream out(document(i));
      if (i < kMaxNesting) out << R"({ "include": ")" << document(i + 1).filename().string() << R"(", )";
      else out << "{ ";
      out << R"("applications": [ { "name": "d)" << i << R"(" } ] })";
    }
  }

  void TearDown() override {
    std::filesystem::remove_all(m_folder);
    SettingsJsonTest::TearDown();
  }

  std::filesystem::path document(std::size_t i) const { return m_folder / ("d" + std::to_string(i) + ".json"); }

  std::filesystem::path m_folder;
};

TEST_F(SettingsJsonIncludeChain, AChainPastTheBoundIsRefusedWhereItPassesIt) {
  try {
    auto s = veskjson::load(document(0));
    ADD_FAILURE() << "loaded";
  } catch (const veskjson::Error& e) {
    EXPECT_EQ(e.file(), document(kMaxNesting - 1).string());
    EXPECT_EQ(e.pointer(), "/include");
    EXPECT_EQ(e.message(), "includes nested deeper than 256 documents");
  }
  // One document fewer: the whole chain loads, the deepest include first.
  auto s = veskjson::load(document(1));
  ASSERT_EQ(s->appRoot.children.size(), kMaxNesting);
  EXPECT_EQ(text(s->appRoot.children[0].m_sName), u"d256");
  EXPECT_EQ(text(s->appRoot.children[kMaxNesting - 1].m_sName), u"d1");
}

}  // namespace
}  // namespace settingsjsontest
