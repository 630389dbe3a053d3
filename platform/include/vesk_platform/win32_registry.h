// The registry, the environment, files and volumes, the system version and module
// lookup: the part of the Win32 API that the simulated Windows implements in
// platform/windows/registry.cpp, environment.cpp, files.cpp and system_version.cpp.
// Values are the Windows ones.
#pragma once

#include <cstddef>

#include "vesk_platform/win32.h"

typedef BYTE* LPBYTE;
typedef LONG* PLONG;
typedef DWORD REGSAM;
typedef void* HMODULE;
typedef intptr_t (*FARPROC)();

#define ERROR_INVALID_DATA 13u
#define ERROR_BAD_PATHNAME 161u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_ENVVAR_NOT_FOUND 203u
#define ERROR_KEY_DELETED 1018u

// ---- registry ----

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;

// The predefined keys carry the Windows values; code compares them.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))

// Key access rights.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000u
#endif

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

// ---- files and volumes ----

#ifndef MAX_PATH
#define MAX_PATH 260
#endif


// ---- system version ----

#define VER_PLATFORM_WIN32_NT 2u
#define VER_NT_WORKSTATION 1u
#define VER_NT_SERVER 3u

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276, "OSVERSIONINFOW as on Windows");

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "OSVERSIONINFOEXW as on Windows");
static_assert(offsetof(OSVERSIONINFOEXW, dwMajorVersion) == 4);
static_assert(offsetof(OSVERSIONINFOEXW, dwMinorVersion) == 8);
static_assert(offsetof(OSVERSIONINFOEXW, dwBuildNumber) == 12);
static_assert(offsetof(OSVERSIONINFOEXW, dwPlatformId) == 16);
static_assert(offsetof(OSVERSIONINFOEXW, szCSDVersion) == 20);
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMajor) == 276);
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMinor) == 278);
static_assert(offsetof(OSVERSIONINFOEXW, wSuiteMask) == 280);
static_assert(offsetof(OSVERSIONINFOEXW, wProductType) == 282);

// The shape of kernel32's IsWow64Process, reached only through GetProcAddress because
// old systems lack it.
typedef BOOL (*IsWow64ProcessFunction)(HANDLE process, BOOL* wow64);

extern "C" {

// Registry. Each returns the Windows error number (0 on success) and leaves it in
// GetLastError as well.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// The whole access the caller may have; a null or empty subkey hands back `key` itself.
LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
// The hive of the user the calling thread acts as (HKEY_USERS\.DEFAULT when that hive is
// not loaded).
LONG RegOpenCurrentUser(REGSAM access, PHKEY result);
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataBytes);
// The default value of `key\subKey` as text; sizes in bytes, terminator included.
LONG RegQueryValueW(HKEY key, LPCWSTR subKey, LPWSTR data, PLONG dataBytes);
LONG RegCloseKey(HKEY key);

// Environment.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

// Files and volumes.
DWORD GetFileAttributesW(LPCWSTR fileName);
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size);
// A pointer whose high word is 0 is one character, upper-cased and handed back in the
// low word; otherwise the text is upper-cased in place.
LPWSTR CharUpperW(LPWSTR text);
BOOL GetVolumeInformationW(LPCWSTR rootPath, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                           LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize);

// System version, Windows folder and modules.
BOOL GetVersionExW(OSVERSIONINFOW* info);
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
HMODULE GetModuleHandleW(LPCWSTR moduleName);
FARPROC GetProcAddress(HMODULE module, const char* procName);

}  // extern "C"
