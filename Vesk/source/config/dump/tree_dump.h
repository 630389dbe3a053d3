// The settings trees written into a trace record for diagnosis: a banner line, then one
// line per node in pre-order, indented by one tab per ancestor, with the node's fields.
//
// Numbers follow the stream's current base (and its show-base flag); wide texts go
// through the stream's UTF-16 writer. The tree's lock is held shared for the whole walk,
// so the tree's writers wait until the dump is done. Each node's own lock is taken only
// for the moments its name (and, for an application, its default group) is copied out,
// one hold after the other: the spin locks are not re-entrant.
//
// Copying a name or group path can run out of memory; the exception passes on (the locks
// are released) and the record keeps what was written so far.
#pragma once

#include "config/tree/CTreeImpl.h"

namespace oru {
class TraceStream;
}  // namespace oru

namespace solvik::vesk {

class CApplication;
class CResource;

// Banner, every node of the tree from the first top-level node up to feet, and a final
// empty line. Instantiated for CApplication and CResource.
template <class T>
oru::TraceStream& printTree(oru::TraceStream& stream, const CTreeImpl<T>& tree);

// "Name = …, Id = …, ParentId = …, flags = …."
oru::TraceStream& printApplicationNodeBase(oru::TraceStream& stream, const CApplication& application);
// The common part, then ", DefGrName = …, Hash = …, IsLaunchChain = …."
oru::TraceStream& printApplicationNode(oru::TraceStream& stream, const CApplication& application);

// "Name = …, Id = …, ParentId = …, flags = …."
oru::TraceStream& printResourceNodeBase(oru::TraceStream& stream, const CResource& resource);
// The common part, directly followed by the text of the data record for the kinds that
// have one (file, registry key, device, privilege, network zone, severity).
oru::TraceStream& printResourceNode(oru::TraceStream& stream, const CResource& resource);

}  // namespace solvik::vesk
