/*
 * Copies parsed nodes and rules into settings records, whose texts and lists need blocks that can
 * be refused. The result codes go through check, which turns a non-zero one into a failure at the
 * value being copied. The node writers fill a record, then recurse into child slots that already
 * sit in the parent's list. Node ids must be final by then, since finalId, finalParentId and the
 * refs of launch chains and rules are read here.
 */
#include "host/settings_json/reader/records.h"

#include <cstring>

#include "host/settings_json/record_types.h"

namespace veskjson {
namespace {

// Zero means success. Callers go on to use the block or slot right after the call, so they depend
// on fail not returning.
void check(tessel::result_t code, const Value& at, const char* what) {
  if (code) at.fail(std::string("the root heap refused ") + what + " (" + hexText(code) + ")");
}

// A node without a data key returns early and leaves record.data untouched. In the other cases the
// texts are checked one by one, while the assign result is kept in code for the single check at
// the end.
void writeData(cResource& record, const Node& node) {
  const Data& d = node.data;
  tessel::result_t code = 0;
  switch (d.kind) {
    case DataKind::kNone:
      return;
    case DataKind::kPrivilege: {
      cPrivilege data(d.word);
      code = record.data.assign(&data);
      break;
    }
    case DataKind::kSeverity: {
      Severity data;
      data.Type = d.word;
      code = record.data.assign(&data);
      break;
    }
    case DataKind::kNetZone: {
      VeskNetZone data;
      data.Id = d.word;
      code = record.data.assign(&data);
      break;
    }
    case DataKind::kFile: {
      cResourceData data;
      setText(data.Path, d.text1, node.at);
      data.Recursive = d.recursive;
      data.Operation = d.operation;
      code = record.data.assign(&data);
      break;
    }
    case DataKind::kRegKey: {
      RegKeyInfo data;
      setText(data.KeyPath, d.text1, node.at);
      setText(data.KeyValue, d.text2, node.at);
      data.Recursive = d.regRecursive;
      data.EmptyValue = d.emptyValue;
      code = record.data.assign(&data);
      break;
    }
    case DataKind::kDevice: {
      DeviceInfo data;
      setText(data.ClassGUID, d.text1, node.at);
      setText(data.TypeName, d.text2, node.at);
      code = record.data.assign(&data);
      break;
    }
  }
  check(code, node.at, "the data record");
}

}  // namespace

// Clearing comes first, so an empty text leaves the target empty and reserves nothing. Sizes are
// in char16_t units except in the memcpy, which counts bytes: for "abc" it copies 6 bytes, sets
// length 3 and puts the terminator at data[3].
void setText(tessel::TesselString& target, const std::u16string& text, const Value& at) {
  target.clear();
  if (text.empty()) return;
  check(target.reserve(static_cast<uint32_t>(text.size())), at, "a text");
  tessel::TesselStringLayout* layout = target.layout();
  std::memcpy(layout->data, text.data(), text.size() * sizeof(char16_t));
  layout->length = static_cast<uint32_t>(text.size());
  layout->data[text.size()] = 0;
}

void writeApplication(cApplication& record, const Node& node, const Refs& refs) {
  record.id = node.finalId;
  record.parentId = node.finalParentId;
  record.flags = node.appFlags;
  record.hash = node.hash;
  setText(record.m_sName, node.name, node.at);
  setText(record.sInfo, node.info, node.at);
  setText(record.groupPath, node.groupPath, node.at);
  check(record.launchChain.reserve(static_cast<uint32_t>(node.launchChain.size())), node.at, "a launch chain");
  for (const IdRef& id : node.launchChain)
    check(record.launchChain.push_back(refs.resolve(id, Tree::kApplications)), node.at, "a launch chain");
  check(record.items.reserve(static_cast<uint32_t>(node.items.size())), node.at, "the items");
  for (const Item& item : node.items) {
    cAppRecordItem recordItem;
    recordItem.firstValue = item.first;
    recordItem.secondValue = item.second;
    check(recordItem.values.reserve(static_cast<uint32_t>(item.values.size())), node.at, "item values");
    for (uint32_t word : item.values) check(recordItem.values.push_back(word), node.at, "item values");
    check(record.items.push_back(recordItem), node.at, "the items");
    // A copy that could not get its values' block would come out empty.
    if (record.items[record.items.size() - 1].values.size() != item.values.size())
      check(tessel::kOutOfMemory, node.at, "item values");
  }
  // Room for all children first: nothing moves while the subtrees are filled in.
  check(record.children.reserve(static_cast<uint32_t>(node.children.size())), node.at, "the children");
  for (const auto& child : node.children) {
    cApplication* slot = nullptr;
    check(record.children.appendDefault(&slot), child->at, "a child record");
    // The child points back at its parent record, so that record must already be at its final
    // address. This holds at every depth, because each parent list gets its full size before the
    // first child is filled.
    slot->holder = &record;
    writeApplication(*slot, *child, refs);
  }
}

// Takes no Refs: the only id a resource node refers to is its parent's, and resolveParents has
// already put that into finalParentId.
void writeResource(cResource& record, const Node& node) {
  record.id = node.finalId;
  record.parentId = node.finalParentId;
  record.flags = node.resFlags;
  setText(record.name, node.name, node.at);
  writeData(record, node);
  check(record.children.reserve(static_cast<uint32_t>(node.children.size())), node.at, "the children");
  for (const auto& child : node.children) {
    tessel::result_t code = 0;
    cResource* slot = record.children.appendDefault(&record, &code);
    // A null slot fails even if no code came with it, and is then reported as out of memory, so
    // the dereference below never sees null.
    check(slot ? 0 : (code ? code : tessel::kOutOfMemory), child->at, "a child record");
    writeResource(*slot, *child);
  }
}

void writeRules(cAppRuleVector& target, const std::vector<PendingRule>& rules, const Refs& refs) {
  // The reserve below reports its failure at the first rule, so the list must not be empty there.
  if (rules.empty()) return;
  check(target.reserve(static_cast<uint32_t>(rules.size())), rules.front().at, "the rules");
  for (const PendingRule& rule : rules) {
    cAppRule record;
    // The optional is read without a test: numberRules must have filled the missing ids before
    // this.
    record.id = *rule.id;
    record.flags = rule.flags;
    record.type = rule.type;
    record.appId = refs.resolve(rule.app, Tree::kApplications);
    record.resId = refs.resolve(rule.res, Tree::kResources);
    // A rule without "res2" holds a default IdRef with an empty ref and value 0, so this resolves
    // to 0 with no lookup.
    record.resId2 = refs.resolve(rule.res2, Tree::kResources);
    record.access = rule.access;
    check(target.push_back(record), rule.at, "a rule");
  }
}

}  // namespace veskjson
