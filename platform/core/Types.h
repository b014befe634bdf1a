#pragma once
// The integer and handle types that the system's code is written in.
#include <cstddef>
#include <cstdint>

using BOOL = int;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPCWSTR = const wchar_t*;

// A window handle is an opaque number handed out by the window registry
// (Messages.h); it is never dereferenced.
struct HWND__;
using HWND = HWND__*;

constexpr std::size_t MAX_PATH = 260;
