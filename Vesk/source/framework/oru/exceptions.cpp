#include "solvik/common/oru/exceptions.h"

#include <cstring>

#include "solvik/common/oru/result_codes.h"
#include "solvik/common/oru/text.h"

namespace oru {
namespace {

// "0x" and exactly 8 lower-case hexadecimal digits.
void appendHex8(wstring_t& out, uint32_t value) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  char16_t text[10] = {u'0', u'x'};
  for (int i = 0; i < 8; ++i) text[2 + i] = kDigits[(value >> (28 - 4 * i)) & 0xF];
  out.append(text, 10);
}

const char* kObjClientSource = "oru/rtl/error_handling/objclient";

// A locale multibyte text appended as UTF-16; a character without a UTF-16 form
// throws bad_cast.
void appendLocaleText(wstring_t& out, const char* text) {
  if (!text) text = "(null)";
  wstring_t wide;
  result_t r = text::NarrowToWide(text, text + std::strlen(text), wide);
  if (r == eOutOfMemory) ThrowBadAllocation();
  if (r != sOk) throw bad_cast();
  out.append(wide);
}

void appendDecimal(wstring_t& out, int32_t value) {
  char16_t digits[12];
  char16_t* end = digits + 12;
  char16_t* at = end;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    *--at = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) *--at = u'-';
  out.append(at, static_cast<uint32_t>(end - at));
}

}  // namespace

// ---- Exception ----

Exception::Exception(const char* file, int32_t line) : m_file(file), m_line(line) {}

Exception::Exception(const char16_t* message, const char* file, int32_t line)
    : m_file(file), m_line(line), m_message(message) {}

Exception::Exception(const wstring_t& message, const char* file, int32_t line)
    : m_file(file), m_line(line), m_message(message) {}

Exception::Exception(const Exception& other)
    : std::exception(other),
      m_file(other.m_file),
      m_line(other.m_line),
      m_message(other.m_message),
      m_nested(other.m_nested ? other.m_nested->clone() : nullptr) {}

Exception& Exception::operator=(const Exception& other) {
  if (this == &other) return *this;
  // Copy first, so that a failed copy leaves this one as it was.
  Exception* nested = other.m_nested ? other.m_nested->clone() : nullptr;
  try {
    m_message = other.m_message;
  } catch (...) {
    delete nested;
    throw;
  }
  delete m_nested;
  m_nested = nested;
  m_file = other.m_file;
  m_line = other.m_line;
  return *this;
}

Exception::~Exception() { delete m_nested; }

wstring_t Exception::description() const { return m_message; }

void Exception::setNested(const Exception& nested) {
  Exception* copy = nested.clone();
  delete m_nested;
  m_nested = copy;
}

// ---- result-code family ----

ResultCodeException::ResultCodeException(const char16_t* message, const char* file, int32_t line, result_t code)
    : ExceptionBase(message, file, line), m_code(code) {}

ResultCodeException::ResultCodeException(const wstring_t& message, const char* file, int32_t line,
                                         result_t code)
    : ExceptionBase(message, file, line), m_code(code) {}

ResultCodeException::ResultCodeException(const char* file, int32_t line, result_t code)
    : ExceptionBase(file, line), m_code(code) {}

const char* ResultCodeException::what() const noexcept { return "ResultCodeException"; }

wstring_t ResultCodeException::description() const {
  wstring_t text = message();
  if (!text.empty()) text += u": ";
  appendHex8(text, m_code);
  text += u" (";
  text += ResultCodeToText(m_code);
  text += u")";
  return text;
}

CheckResultFailedException::CheckResultFailedException(const char* file, int32_t line, result_t code)
    : ExceptionBase(file, line, code) {}

const char* CheckResultFailedException::what() const noexcept { return "CheckResultFailedException"; }

SystemException::SystemException(const char16_t* message, const char* file, int32_t line, result_t code)
    : ExceptionBase(message, file, line, code) {}

SystemException::SystemException(const wstring_t& message, const char* file, int32_t line, result_t code)
    : ExceptionBase(message, file, line, code) {}

const char* SystemException::what() const noexcept { return "SystemException"; }

GetInterfaceException::GetInterfaceException(iid_t iid, result_t code)
    : ExceptionBase(kObjClientSource, 110, code), m_iid(iid) {}

const char* GetInterfaceException::what() const noexcept { return "GetInterfaceException"; }

wstring_t GetInterfaceException::description() const {
  wstring_t text = ResultCodeException::description();
  text += u": iid = ";
  appendHex8(text, m_iid);
  return text;
}

CreateInstanceException::CreateInstanceException(uint32_t id, result_t code)
    : ExceptionBase(kObjClientSource, 84, code), m_id(id) {}

const char* CreateInstanceException::what() const noexcept { return "CreateInstanceException"; }

wstring_t CreateInstanceException::description() const {
  wstring_t text = ResultCodeException::description();
  text += u": iid = ";
  appendHex8(text, m_id);
  return text;
}

CheckFailedException::CheckFailedException(const char* file, int32_t line) : ExceptionBase(file, line) {}

const char* CheckFailedException::what() const noexcept { return "CheckFailedException"; }

namespace contract {
const char* RequireViolation::what() const noexcept { return "RequireViolation"; }
const char* InvariantViolation::what() const noexcept { return "InvariantViolation"; }
const char* EnsureViolation::what() const noexcept { return "EnsureViolation"; }
}  // namespace contract

wstring_t GetExceptionDisplayText(const Exception& e) {
  wstring_t text;
  appendLocaleText(text, e.what());
  text.append(u" - ");
  text.append(e.description());
  text.append(u". At ");
  appendLocaleText(text, e.file());
  text.append(u"(");
  appendDecimal(text, e.line());
  text.append(u") ");
  return text;
}

}  // namespace oru
