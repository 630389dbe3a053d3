// The operations every serialisable record answers, as the framework calls them: the
// record's interface table sits at offset 0 of the record object and its slots come in
// this order. The module's record base (`tessel::cRecord`) implements them; the framework
// only ever calls through this face.
#pragma once

#include <cstdint>

namespace tessel {

using result_t = uint32_t;

class IRecord {
 public:
  virtual uint32_t getIID() const = 0;                                                // slot 0
  virtual bool isBasedOn(uint32_t typeId) const = 0;                                  // slot 1
  // Copies the fields of a source of the same class; `strict` picks 0x800000C0 over
  // 0x8000005D for a source of another class; `testOnly` answers without copying.
  virtual result_t assign(const IRecord* source, bool strict, bool testOnly) = 0;     // slot 2
  virtual result_t assignTo(IRecord* target, bool strict) const = 0;                  // slot 3
  // Size in bytes of the record's data, header (and interface table) included.
  virtual uint32_t getSize() const = 0;                                               // slot 4
  virtual uint32_t slot5() const = 0;                                                 // slot 5
  virtual void slot6() = 0;                                                           // slot 6
  // Fields back to their defaults through the type's descriptor; the header word stays.
  virtual result_t reset() = 0;                                                       // slot 7
  // Slots 8 and 9 as we read the framework's calls: after it has read a record stored
  // in an older layout, it names that layout's version (slot 8 also the type name it was
  // stored under), and the record brings its fields up to the current layout. A record
  // without older layouts does nothing.
  virtual void afterLoad(uint32_t layoutVersion, const char* typeName) = 0;          // slot 8
  virtual void afterLoadVersion(uint32_t layoutVersion) = 0;                          // slot 9
  virtual uint32_t slot10() const = 0;                                                // slot 10
  virtual uint32_t slot11() const = 0;                                                // slot 11

 protected:
  ~IRecord() = default;
};

}  // namespace tessel
