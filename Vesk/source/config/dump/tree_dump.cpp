#include "config/dump/tree_dump.h"

#include <cstdint>

#include "config/apps/AppGroupInfo.h"
#include "config/apps/CApplication.h"
#include "config/apps/CApplicationTree.h"
#include "config/resources/CResource.h"
#include "config/resources/CResourceTree.h"
#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/records/application_flags.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "solvik/common/oru/string.h"
#include "solvik/common/oru/trace_stream.h"
#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {
namespace {

constexpr char kBanner[] =
    "____________________________________________TREE_______________________________________________";
static_assert(sizeof(kBanner) - 1 == 44 + 4 + 47);

template <class Record>
const Record& as(const tessel::IRecord* record) {
  return *static_cast<const Record*>(static_cast<const tessel::cRecord*>(record));
}

// A UTF-8 text by its length: a name may hold a zero byte, which must not cut it short.
oru::TraceStream& writeUtf8(oru::TraceStream& stream, const oru::string_t& text) {
  return stream.WritePadded(nullptr, 0, text.data(), text.size());
}

// An absent string (no buffer) reads as the empty text.
oru::TraceStream& writeUtf16(oru::TraceStream& stream, const tessel::TesselString& text) {
  return stream.WriteUtf16(text.data(), text.data() ? text.length() : 0);
}

// The part every node kind shares. The caller copied the name out under the item's
// shared lock; the words need no lock.
template <class Flags>
oru::TraceStream& writeCommonPart(oru::TraceStream& stream, const oru::string_t& name, uint32_t id,
                                  uint32_t parentId, Flags flags) {
  stream << "Name = ";
  writeUtf8(stream, name);
  stream << ", Id = " << static_cast<unsigned int>(id) << ", ParentId = " << static_cast<unsigned int>(parentId)
         << ", flags = " << flags << ".";
  return stream;
}

void writeData(oru::TraceStream& stream, const tessel::IRecord* data) {
  if (!data) return;
  switch (data->getIID()) {
    case DeviceInfo::kIID: {
      const DeviceInfo& device = as<DeviceInfo>(data);
      stream << "DeviceInfo. ClassGUID = ";
      writeUtf16(stream, device.ClassGUID);
      stream << ", TypeName = ";
      writeUtf16(stream, device.TypeName);
      stream << ".";
      break;
    }
    case RegKeyInfo::kIID: {
      const RegKeyInfo& key = as<RegKeyInfo>(data);
      stream << "RegKeyInfo. KeyPath = ";
      writeUtf16(stream, key.KeyPath);
      stream << ", KeyValue = ";
      writeUtf16(stream, key.KeyValue);
      stream << ", Recursive = " << static_cast<unsigned int>(key.Recursive) << ".";
      break;
    }
    case cResourceData::kIID: {
      const cResourceData& file = as<cResourceData>(data);
      stream << "FileInfo. Path = ";
      writeUtf16(stream, file.Path);
      stream << ", Recursive = " << static_cast<unsigned int>(file.Recursive)
             << ", Operation = " << static_cast<int>(file.Operation) << ".";
      break;
    }
    case cPrivilege::kIID:
      stream << "PrivilegeInfo. Type = " << static_cast<unsigned int>(as<cPrivilege>(data).m_nType) << ".";
      break;
    case VeskNetZone::kIID:
      stream << "VeskNetZone. Id = " << static_cast<unsigned int>(as<VeskNetZone>(data).Id) << ".";
      break;
    case Severity::kIID:
      stream << "Severity. Type = " << static_cast<unsigned int>(as<Severity>(data).Type) << ".";
      break;
    default:
      break;  // web services and other kinds: the common part says enough
  }
}

oru::TraceStream& printNode(oru::TraceStream& stream, const CApplication& application) {
  return printApplicationNode(stream, application);
}
oru::TraceStream& printNode(oru::TraceStream& stream, const CResource& resource) {
  return printResourceNode(stream, resource);
}

}  // namespace

oru::TraceStream& printApplicationNodeBase(oru::TraceStream& stream, const CApplication& application) {
  const oru::string_t name = application.getNameUtf8();
  return writeCommonPart(stream, name, application.getId(), application.getParentId(),
                         static_cast<unsigned long long>(application.getFlags()));
}

oru::TraceStream& printApplicationNode(oru::TraceStream& stream, const CApplication& application) {
  printApplicationNodeBase(stream, application);
  // A second, separate hold of the item's lock: the name's hold is over by now.
  const oru::wstring_t group = application.getGroupInfo().toString();
  stream << ", DefGrName = ";
  stream.WriteUtf16(group.data(), group.size());
  stream << ", Hash = " << static_cast<unsigned long long>(application.getHash())
         << ", IsLaunchChain = " << (application.hasAnyFlag(kAppFlagLaunchChain) ? 1u : 0u) << ".";
  return stream;
}

oru::TraceStream& printResourceNodeBase(oru::TraceStream& stream, const CResource& resource) {
  const oru::string_t name = resource.getNameUtf8();
  return writeCommonPart(stream, name, resource.id(), resource.parentId(),
                         static_cast<unsigned int>(resource.flags()));
}

oru::TraceStream& printResourceNode(oru::TraceStream& stream, const CResource& resource) {
  printResourceNodeBase(stream, resource);
  // The data record changes only under the tree's exclusive lock, which the walk keeps out.
  writeData(stream, resource.data());
  return stream;
}

template <class T>
oru::TraceStream& printTree(oru::TraceStream& stream, const CTreeImpl<T>& tree) {
  // A record whose level is off costs no walk and no lock.
  if (!stream.active()) return stream;
  stream << kBanner << "\r\n";
  {
    typename CTreeImpl<T>::SharedHolder hold(tree);
    using Node = typename CTreeImpl<T>::Node;
    const Node* const feet = tree.feetNode();
    for (auto it = tree.begin(); it.node() && it.node() != feet; ++it) {
      // The depth is what the links say, whatever the item's parent id claims.
      uint32_t depth = 0;
      for (const Node* up = it.node()->parent; up; up = up->parent) ++depth;
      for (uint32_t i = 0; i < depth; ++i) stream << "\t";
      if (it.item()) printNode(stream, *it.item());
      stream << "\r\n";
    }
    stream << "\r\n";
  }
  return stream;
}

template oru::TraceStream& printTree<CApplication>(oru::TraceStream&, const CTreeImpl<CApplication>&);
template oru::TraceStream& printTree<CResource>(oru::TraceStream&, const CTreeImpl<CResource>&);

}  // namespace solvik::vesk
