// Processes, tokens and impersonation, the toolhelp snapshot, the path search and file
// deletion: the part of the Win32 API that the simulated Windows implements in
// platform/windows/processes.cpp and files_delete.cpp. Values are the Windows ones.
#pragma once

#include "vesk_platform/win32.h"

typedef void* HMODULE;
typedef HANDLE* PHANDLE;

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define ERROR_NO_MORE_FILES 18u
#define ERROR_BAD_LENGTH 24u
#define ERROR_NO_TOKEN 1008u
#define ERROR_BAD_TOKEN_TYPE 1349u

// Process access rights.
#define PROCESS_TERMINATE 0x0001u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u

// Token access rights.
#define TOKEN_ASSIGN_PRIMARY 0x0001u
#define TOKEN_DUPLICATE 0x0002u
#define TOKEN_IMPERSONATE 0x0004u
#define TOKEN_QUERY 0x0008u
#define TOKEN_ALL_ACCESS 0x000F01FFu

enum SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous = 0,
  SecurityIdentification = 1,
  SecurityImpersonation = 2,
  SecurityDelegation = 3,
};

enum TOKEN_TYPE {
  TokenPrimary = 1,
  TokenImpersonation = 2,
};

// Toolhelp.
#define TH32CS_SNAPPROCESS 0x00000002u

struct PROCESSENTRY32W {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];
};
static_assert(sizeof(PROCESSENTRY32W) == 556, "PROCESSENTRY32W as on 32-bit Windows");
static_assert(offsetof(PROCESSENTRY32W, th32ProcessID) == 8);
static_assert(offsetof(PROCESSENTRY32W, szExeFile) == 36);


extern "C" {

// Processes.
HANDLE GetCurrentProcess();
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
BOOL ProcessIdToSessionId(DWORD processId, DWORD* sessionId);
DWORD WTSGetActiveConsoleSessionId();
DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR baseName, DWORD size);
DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size);

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry);

// Tokens and impersonation.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
BOOL DuplicateTokenEx(HANDLE existingToken, DWORD desiredAccess, SECURITY_ATTRIBUTES* attributes,
                      SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE newToken);
// Only the calling thread (null) is supported; a null token ends its impersonation.
BOOL SetThreadToken(PHANDLE thread, HANDLE token);
BOOL ImpersonateLoggedOnUser(HANDLE token);
BOOL RevertToSelf();
BOOL UnloadUserProfile(HANDLE token, HANDLE profile);

// Path search and files.
DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD bufferLength, LPWSTR buffer,
                  LPWSTR* filePart);
BOOL DeleteFileW(LPCWSTR fileName);
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes);

}  // extern "C"
