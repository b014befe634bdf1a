#pragma once
// Dialog templates: the controls of a page, compiled in as resources of type
// "DIALOG" and read when a window is made from them.
//
// Text format, one item a line, "#" starts a comment line:
//   DIALOG <id> <width> <height> <styles> <extended styles>
//   <KIND> <id> <x> <y> <width> <height> <styles> "<text>"
// Rectangles in dialog units; id -1 for a control without one; styles as names
// joined by "|" (WS_VISIBLE, LVS_REPORT, ...), hexadecimal numbers, or "0".
// Kinds: BITMAP (text: the bitmap resource id), ICON, LTEXT, GROUPBOX, RADIO,
// CHECKBOX, EDIT, PUSHBUTTON, PROGRESS, LISTVIEW.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Types.h"

inline constexpr const wchar_t* RT_DIALOG = L"DIALOG";

struct DialogControlTemplate {
    std::string kind;
    int id = -1;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    CString text;
};

struct DialogTemplate {
    UINT id = 0;
    int cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::vector<DialogControlTemplate> controls;
};

// Parses a template's text; nothing when it is malformed.
std::optional<DialogTemplate> ParseDialogTemplate(const std::string& text);
// The compiled-in template with that id, parsed; nothing when missing or malformed.
std::optional<DialogTemplate> LoadDialogTemplate(UINT id);
