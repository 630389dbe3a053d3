// The asynchronous requests of one kind that the categorization has outstanding with a
// slow product service (cloud reputation, antimalware rating): the provider keeps every
// started operation on its list, so that stopping the component can cancel them all.
//
// The list is intrusive: an operation carries its own link (both pointers null while it
// is on no list) and the list holds no reference. The provider lock guards the list and
// the links of the operations on it, nothing else; it is never held while an operation
// is cancelled or released, nor while the outside service is called.
#pragma once

#include <boost/intrusive/list.hpp>
#include <boost/intrusive_ptr.hpp>

#include "solvik/common/helpers/critical_section.h"
#include "solvik/common/helpers/thread_annotations.h"
#include "solvik/common/oru/object.h"
#include "vesk_platform/oru_interfaces.h"

namespace solvik::vesk {

// The provider's trace lines: "<text>0x<address>" at level 700, and plain texts.
void traceOperationLine(oru::ITracer* tracer, const char* text, const void* operation);
void traceProviderLine(oru::ITracer* tracer, const char* text);

// TResult: the record the service answers with; TProvider: the service; TCallback: the
// callback interface the operation offers the service; TDerived: the provider kind.
template <class TResult, class TProvider, class TCallback, class TDerived>
class AsyncDataProvider {
 public:
  // One request: an object of the component framework offering TCallback to the
  // service. Only the link is the provider's; the request itself belongs to the kind.
  class Operation : public TCallback {
   public:
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Whether the operation is on a provider's list; read while nothing registers or
    // unregisters it (tests, diagnostics).
    bool isRegistered() const { return m_link.is_linked(); }

    friend void intrusive_ptr_add_ref(Operation* operation) { operation->AddRef(); }
    friend void intrusive_ptr_release(Operation* operation) { operation->Release(); }

   protected:
    Operation() = default;
    ~Operation() = default;

   private:
    friend class AsyncDataProvider;
    // Safe-mode link: null while unlinked, cleared by every unlink.
    boost::intrusive::list_member_hook<> m_link;
  };

  // Takes the tracer from the locator; a refusal throws oru::GetInterfaceException.
  explicit AsyncDataProvider(oru::IServiceLocator* serviceLocator)
      : m_tracer(oru::GetRequiredInterface<oru::ITracer>(serviceLocator)) {}

  // Operations still on the list are unlinked (their links cleared) without being
  // cancelled or called, and never touched again.
  ~AsyncDataProvider() {
    CriticalSection::ExclusiveHolder hold(m_lock);
    m_operations.clear();
  }
  AsyncDataProvider(const AsyncDataProvider&) = delete;
  AsyncDataProvider& operator=(const AsyncDataProvider&) = delete;

  // Appends the operation (not on any list) and traces "vesk\tProvider registered: ".
  void RegisterOperation(Operation* operation) VESK_EXCLUDES(m_lock) {
    {
      CriticalSection::ExclusiveHolder hold(m_lock);
      m_operations.push_back(*operation);
    }
    traceOperationLine(m_tracer.get(), "vesk\tProvider registered: ", operation);
  }

  // Unlinks the operation when it is still on the list and traces
  // "vesk\tOperation unregistered: "; an unlinked one is left alone, without a line.
  void UnregisterOperation(Operation* operation) VESK_EXCLUDES(m_lock) {
    {
      CriticalSection::ExclusiveHolder hold(m_lock);
      if (!operation->m_link.is_linked()) return;
      m_operations.erase(m_operations.iterator_to(*operation));
    }
    traceOperationLine(m_tracer.get(), "vesk\tOperation unregistered: ", operation);
  }

  // Asks the service to cancel the operation's request and waits until the operation
  // has completed; the result of the service's cancel, 1 when no request was pending.
  // Defined with the request and completion of an operation, which it waits on.
  oru::result_t Cancel(Operation* operation);

  // Cancels every operation on the list, those registered meanwhile too. Each one is
  // taken off under the lock, with a reference, and cancelled outside it: its
  // completion unregisters under the same lock.
  void CancelAll() VESK_EXCLUDES(m_lock) {
    traceProviderLine(m_tracer.get(), "vesk\tCancel all operations");
    while (boost::intrusive_ptr<Operation> next = takeFirst()) Cancel(next.get());
  }

  oru::ITracer* tracer() const { return m_tracer.get(); }

 private:
  using OperationList = boost::intrusive::list<
      Operation, boost::intrusive::member_hook<Operation, boost::intrusive::list_member_hook<>, &Operation::m_link>,
      boost::intrusive::constant_time_size<false>>;

  // The first operation, unlinked and referenced; null when the list is empty.
  boost::intrusive_ptr<Operation> takeFirst() VESK_EXCLUDES(m_lock) {
    CriticalSection::ExclusiveHolder hold(m_lock);
    if (m_operations.empty()) return nullptr;
    boost::intrusive_ptr<Operation> first(&m_operations.front());
    m_operations.pop_front();
    return first;
  }

  oru::ObjectPtr<oru::ITracer> m_tracer;
  CriticalSection m_lock;
  OperationList m_operations VESK_GUARDED_BY(m_lock);
};

}  // namespace solvik::vesk
