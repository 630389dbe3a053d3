#include "config/records/cResource.h"

namespace solvik::vesk {

cResource::cResource(const cResource& source) : cRecord(source) { copyFields(source); }

cResource& cResource::operator=(const cResource& source) {
  copyFields(source);
  return *this;
}

cResource::cResource(cResource& source, TakeBuffers) noexcept : cRecord(source) {
  id = source.id;
  parentId = source.parentId;
  children.takeFrom(source.children);
  holder = source.holder;
  flags = source.flags;
  *name.layout() = *source.name.layout();
  *source.name.layout() = {nullptr, 0, 0};
  data.swap(source.data);
}

cResource::~cResource() {
  data.release();
  tessel::TesselString::destroyRange(&name, &name + 1);
  children.release();
}

tessel::result_t cResource::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  return copyFields(*static_cast<const cResource*>(static_cast<const cRecord*>(source)));
}

tessel::result_t cResource::copyFields(const cResource& source) {
  if (&source == this) return 0;
  tessel::result_t result = 0;
  auto note = [&result](tessel::result_t r) {
    if (r && !result) result = r;
  };
  id = source.id;
  parentId = source.parentId;
  note(children.assign(source.children, this));
  flags = source.flags;
  note(name.assign(source.name));
  note(data.assign(source.data.get()));
  return result;
}

tessel::result_t cResource::appendChild(const cResource& child) { return children.append(child, this); }

cResource* cResource::appendDefaultChild(tessel::result_t* code) { return children.appendDefault(this, code); }

cResource* cResource::findById(uint32_t wanted) {
  return const_cast<cResource*>(static_cast<const cResource*>(this)->findById(wanted));
}

const cResource* cResource::findById(uint32_t wanted) const {
  if (id == wanted) return this;
  for (const cResource& child : children) {
    if (const cResource* hit = child.findById(wanted)) return hit;
  }
  return nullptr;
}

tessel::result_t cResource::addToTree(const cResource& record) {
  if (record.id == kRootResourceId && record.parentId == kRootResourceId) {
    id = kRootResourceId;
    parentId = record.parentId;
    flags = record.flags;
    return name.assign(record.name);
  }
  if (id == record.parentId) return appendChild(record);
  if (record.parentId != 0) {
    if (cResource* parent = findById(record.parentId)) {
      uint32_t before = parent->children.size();
      uint32_t childFlags = record.flags;  // `record` may move with the vector it lies in
      tessel::result_t r = parent->appendChild(record);
      if (parent->children.size() != before) parent->flags |= childFlags & kResourceWriteBackMask;
      return r;
    }
  }
  return kResourceParentMissing;
}

void cResource::relinkChildren() {
  for (cResource& child : children) {
    child.holder = this;
    child.relinkChildren();
  }
}

}  // namespace solvik::vesk
