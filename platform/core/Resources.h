#pragma once
// Resources compiled into the program, found by type and integer id.
#include <cstddef>

#include "platform/core/Types.h"

struct ResourceData {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Resource types as the program names them.
inline constexpr const wchar_t* RT_RCDATA = L"RCDATA";
inline constexpr const wchar_t* RT_PNG = L"PNG";
inline constexpr const wchar_t* RT_ICON = L"ICON";
inline constexpr const wchar_t* RT_BITMAP = L"BITMAP";
inline constexpr const wchar_t* RT_TEXT = L"TEXT";
inline constexpr const wchar_t* RT_STRING = L"STRING";  // string-table entries, UTF-8 text

// Called by the generated registration code before main().
bool RegisterResource(UINT id, const wchar_t* type, const unsigned char* data, std::size_t size);
// FALSE when no resource of that type and id was compiled in.
BOOL FindResourceData(UINT id, const wchar_t* type, ResourceData& out);
