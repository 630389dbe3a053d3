// Control face of the simulated registry: tests and the host build keys and values,
// inject failures and read which keys the system opened. The system never includes it.
//
// Paths start with a root: HKLM or HKEY_LOCAL_MACHINE, HKU or HKEY_USERS, HKCU or
// HKEY_CURRENT_USER (the process user's hive HKEY_USERS\<sid>), HKCR or
// HKEY_CLASSES_ROOT (HKEY_LOCAL_MACHINE\SOFTWARE\Classes). Names compare without regard
// to case and keep the case they were first given. Paths read back are full paths from
// HKEY_LOCAL_MACHINE or HKEY_USERS, in the stored case.
//
// After winsim::reset() the registry holds HKLM\SOFTWARE\Classes, HKLM\SYSTEM,
// HKU\.DEFAULT and the process user's hive HKU\S-1-5-18.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk_platform/win32.h"

namespace winsim::registry {

// Creates the key and every missing key above it.
void createKey(std::u16string_view path);
// Removes the key with everything below it; handles open on it see ERROR_KEY_DELETED.
bool deleteKey(std::u16string_view path);
bool keyExists(std::u16string_view path);

// A value of any type with raw bytes (odd sizes and missing terminators included).
// The empty name is the key's default value. The key is created when missing.
void setValue(std::u16string_view keyPath, std::u16string_view name, DWORD type, std::vector<uint8_t> data);
// A text stored with its terminator.
void setString(std::u16string_view keyPath, std::u16string_view name, std::u16string_view text,
               DWORD type = REG_SZ);
void setDword(std::u16string_view keyPath, std::u16string_view name, DWORD value);
// Each text with its terminator, then the closing empty text.
void setMultiString(std::u16string_view keyPath, std::u16string_view name, const std::vector<std::u16string>& texts);
bool deleteValue(std::u16string_view keyPath, std::u16string_view name);
// The bytes of a UTF-16 text, with or without its terminator.
std::vector<uint8_t> bytesOf(std::u16string_view text, bool terminator = true);

// Each RegOpenKeyExW, RegOpenKeyW and RegOpenCurrentUser the system made, in order
// (the first 4096 since reset, as every call record here).
struct KeyOpen {
  std::string function;
  HKEY parent;             // as given (null for RegOpenCurrentUser)
  std::u16string subKey;   // as given; empty for a null subkey
  REGSAM access;
  LONG result;
  std::u16string path;     // the full path asked for, also when the open failed
  HKEY handle;             // null on failure
};
std::vector<KeyOpen> keyOpens();

// The key handles open now (not the predefined ones), oldest first.
struct OpenKey {
  HKEY handle;
  std::u16string path;
  REGSAM access;
};
std::vector<OpenKey> openKeys();

// Each RegQueryValueExW / RegQueryValueW, in order (the first 4096).
struct ValueQuery {
  std::string function;
  std::u16string path;     // the key's full path (empty for an invalid handle)
  std::u16string name;     // value name ("" for the default value)
  bool withBuffer;         // a data buffer was given
  DWORD bytesOffered;      // the size the caller passed (0 without a size pointer)
  LONG result;
};
std::vector<ValueQuery> valueQueries();

// Failures. The n-th open (or query) from now (1 = the next) fails with `error`; 0
// turns it off. A key path given to failOpenOf fails every open of that key until reset.
void failOpen(uint32_t nth, LONG error);
void failOpenOf(std::u16string_view path, LONG error);
void failQuery(uint32_t nth, LONG error);

}  // namespace winsim::registry
