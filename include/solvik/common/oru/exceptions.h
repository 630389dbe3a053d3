// The framework's exceptions: each carries the source file and line of the throw site,
// a UTF-16 message and, for the result-code family, the code that the catch at the edge
// of an operation hands back. An exception can be stored as Exception* and thrown again
// with its own type (rethrow, clone).
#pragma once

#include <cstdint>
#include <exception>
#include "solvik/common/oru/string.h"
#include "vesk_platform/oru_interfaces.h"

namespace oru {

class Exception : public std::exception {
 public:
  // `file` must outlive the exception (a literal or a static constant): only the
  // pointer is kept.
  Exception(const char* file, int32_t line);
  // The message keeps the allocator of the text it is copied from; a null text is empty.
  Exception(const char16_t* message, const char* file, int32_t line);
  Exception(const wstring_t& message, const char* file, int32_t line);
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);
  ~Exception() override;

  virtual wstring_t description() const;  // a copy of the message
  [[noreturn]] virtual void rethrow() const = 0;
  virtual Exception* clone() const = 0;

  const char* file() const { return m_file; }
  int32_t line() const { return m_line; }
  const wstring_t& message() const { return m_message; }

  // The exception this one was raised from; owned, deep-copied with this one.
  const Exception* nested() const { return m_nested; }
  void setNested(const Exception& nested);

 private:
  const char* m_file;
  int32_t m_line;
  wstring_t m_message;
  Exception* m_nested = nullptr;
};

// Supplies rethrow and clone typed for the most derived class.
template <class Derived, class Base>
class ExceptionBase : public Base {
 public:
  using Base::Base;

  [[noreturn]] void rethrow() const override { throw static_cast<const Derived&>(*this); }
  Exception* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
};

class ResultCodeException : public ExceptionBase<ResultCodeException, Exception> {
 public:
  ResultCodeException(const char16_t* message, const char* file, int32_t line, result_t code);
  ResultCodeException(const wstring_t& message, const char* file, int32_t line, result_t code);
  ResultCodeException(const char* file, int32_t line, result_t code);

  const char* what() const noexcept override;
  // message, ": " when there is one, "0x%08x (<code text>)".
  wstring_t description() const override;
  result_t code() const { return m_code; }

 private:
  result_t m_code;
};

// A framework call returned a failure code at a checked site.
class CheckResultFailedException : public ExceptionBase<CheckResultFailedException, ResultCodeException> {
 public:
  CheckResultFailedException(const char* file, int32_t line, result_t code);
  const char* what() const noexcept override;
};

// A wrapped system call failed; the code holds the mapped failure.
class SystemException : public ExceptionBase<SystemException, ResultCodeException> {
 public:
  SystemException(const char16_t* message, const char* file, int32_t line, result_t code);
  SystemException(const wstring_t& message, const char* file, int32_t line, result_t code);
  const char* what() const noexcept override;
};

// A service locator refused an interface.
class GetInterfaceException : public ExceptionBase<GetInterfaceException, ResultCodeException> {
 public:
  GetInterfaceException(iid_t iid, result_t code);
  const char* what() const noexcept override;
  wstring_t description() const override;  // adds ": iid = 0x%08x"
  iid_t iid() const { return m_iid; }

 private:
  iid_t m_iid;
};

// An object could not be created.
class CreateInstanceException : public ExceptionBase<CreateInstanceException, ResultCodeException> {
 public:
  CreateInstanceException(uint32_t id, result_t code);
  const char* what() const noexcept override;
  wstring_t description() const override;  // adds ": iid = 0x%08x"
  uint32_t id() const { return m_id; }

 private:
  uint32_t m_id;
};

// A check without a result code failed.
class CheckFailedException : public ExceptionBase<CheckFailedException, Exception> {
 public:
  CheckFailedException(const char* file, int32_t line);
  const char* what() const noexcept override;
};

// Contract violations of the framework; the component never throws them, the catch
// routines recognise them.
namespace contract {

class RequireViolation : public ExceptionBase<RequireViolation, Exception> {
 public:
  using ExceptionBase::ExceptionBase;
  const char* what() const noexcept override;
};

class InvariantViolation : public ExceptionBase<InvariantViolation, Exception> {
 public:
  using ExceptionBase::ExceptionBase;
  const char* what() const noexcept override;
};

class EnsureViolation : public ExceptionBase<EnsureViolation, Exception> {
 public:
  using ExceptionBase::ExceptionBase;
  const char* what() const noexcept override;
};

}  // namespace contract

// what (locale multibyte to UTF-16), " - ", description, ". At ", the source file
// (likewise), "(", line, ") ". A conversion failure throws std::bad_cast ("bad cast").
wstring_t GetExceptionDisplayText(const Exception& e);

}  // namespace oru
