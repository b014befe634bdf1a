#pragma once
// Pictures compiled in as resources: PNG images, bitmaps and icons by id.
// Every picture resource is stored as a PNG file; the type says how it is used.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/core/Handles.h"
#include "platform/core/Resources.h"
#include "platform/ui/WinUser.h"

using HINSTANCE = HMODULE;
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();

// An integer resource id in the place of a name.
inline LPCWSTR MAKEINTRESOURCEW(UINT id) { return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id)); }
#define MAKEINTRESOURCE(id) MAKEINTRESOURCEW(id)

// The picture of that id and type; null when there is none.
QImage LoadResourceImage(UINT id, const wchar_t* type);
QPixmap LoadResourcePixmap(UINT id, const wchar_t* type);

// Icons: resource type "ICON". A handle stays valid for the life of the process.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// IMAGE_ICON (and IMAGE_BITMAP) of an integer id; cx and cy 0 keep the stored size.
HICON LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
QIcon IconFromHandle(HICON icon);
QPixmap PixmapFromIconHandle(HICON icon);
