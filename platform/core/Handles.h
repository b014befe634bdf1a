#pragma once
// Kernel handles, the thread's last error and the module path: the few system
// calls of the start-up code. A HANDLE here is an opaque number, never a pointer.
#include "platform/core/CString.h"
#include "platform/core/Types.h"

struct HANDLE__;
using HANDLE = HANDLE__*;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;

// Per thread, as the system keeps it.
DWORD GetLastError();
void SetLastError(DWORD error);

// A machine-wide named mutex: a lock file under /tmp named after it, held with
// flock for the life of the handle. The kernel drops the lock when the process
// ends, crash included, so a stale file never blocks a later start. When another
// process already holds it the handle is still returned and the last error is
// ERROR_ALREADY_EXISTS; when the file cannot be opened the result is null and the
// last error says why. The mutex is never owned or waited on: the attribute and
// initial-owner arguments are accepted for the callers' sake.
HANDLE CreateMutexW(void* securityAttributes, BOOL initialOwner, LPCWSTR name);
// The lock file that stands for a mutex name ("Global\" and other separators
// become "-").
CString MutexLockFilePath(LPCWSTR name);
BOOL CloseHandle(HANDLE handle);

// The full path of the running program (module null); 0 on failure, else the
// number of characters written (truncated to size - 1).
struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
HMODULE GetModuleHandleW(LPCWSTR moduleName);
DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size);
