#pragma once
// Threads that show a shell dialog or drive the browser view bracket that use with
// CoInitialize and CoUninitialize. Nothing here needs a per-thread component
// library, so the pair keeps its call sites and does nothing.
#include <cstdint>

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

inline HRESULT CoInitialize(void* /*reserved*/) { return S_OK; }
inline void CoUninitialize() {}
