#include "platform/ui/DialogTemplate.h"

#include <map>
#include <sstream>

#include "platform/core/Resources.h"
#include "platform/core/TextConversion.h"
#include "platform/ui/WinUser.h"

namespace {

const std::map<std::string, DWORD>& StyleNames() {
    static const std::map<std::string, DWORD> names = {
        {"WS_POPUP", WS_POPUP},       {"WS_CHILD", WS_CHILD},         {"WS_VISIBLE", WS_VISIBLE},
        {"WS_BORDER", WS_BORDER},     {"WS_SYSMENU", WS_SYSMENU},     {"WS_TABSTOP", WS_TABSTOP},
        {"WS_GROUP", WS_GROUP},       {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
        {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
        {"LVS_ICON", LVS_ICON},       {"LVS_REPORT", LVS_REPORT},     {"LVS_SINGLESEL", LVS_SINGLESEL},
        {"LVS_ALIGNLEFT", LVS_ALIGNLEFT},
        {"ES_AUTOHSCROLL", 0x0080},   {"BS_AUTORADIOBUTTON", 0x0009}, {"BS_AUTOCHECKBOX", 0x0003},
        {"SS_BITMAP", 0x000E},        {"SS_ICON", 0x0003},
    };
    return names;
}

bool ParseStyles(const std::string& text, DWORD& out) {
    out = 0;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '|')) {
        if (part.empty()) return false;
        if (part.rfind("0x", 0) == 0 || part.rfind("0X", 0) == 0) {
            try {
                out |= static_cast<DWORD>(std::stoul(part.substr(2), nullptr, 16));
            } catch (...) {
                return false;
            }
        } else if (part == "0") {
        } else {
            auto it = StyleNames().find(part);
            if (it == StyleNames().end()) return false;
            out |= it->second;
        }
    }
    return true;
}

// The quoted text at the end of a line, with \" and \\ escapes.
bool ParseQuoted(std::istream& in, CString& out) {
    in >> std::ws;
    if (in.get() != '"') return false;
    std::string bytes;
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '"') {
            out = FromUtf8(bytes);
            return true;
        }
        if (c == '\\') {
            c = in.get();
            if (c == EOF) return false;
        }
        bytes.push_back(static_cast<char>(c));
    }
    return false;
}

bool IsKnownKind(const std::string& kind) {
    static const char* kinds[] = {"BITMAP", "ICON", "LTEXT", "GROUPBOX", "RADIO", "CHECKBOX",
                                  "EDIT", "PUSHBUTTON", "PROGRESS", "LISTVIEW"};
    for (const char* k : kinds)
        if (kind == k) return true;
    return false;
}

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const std::string& text) {
    DialogTemplate result;
    bool haveHeader = false;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream in(line);
        std::string kind;
        if (!(in >> kind) || kind[0] == '#') continue;
        if (kind == "DIALOG") {
            std::string styles, exStyles;
            if (haveHeader || !(in >> result.id >> result.cx >> result.cy >> styles >> exStyles)) return std::nullopt;
            if (!ParseStyles(styles, result.style) || !ParseStyles(exStyles, result.exStyle)) return std::nullopt;
            haveHeader = true;
            continue;
        }
        if (!haveHeader || !IsKnownKind(kind)) return std::nullopt;
        DialogControlTemplate control;
        control.kind = kind;
        std::string styles;
        if (!(in >> control.id >> control.x >> control.y >> control.cx >> control.cy >> styles)) return std::nullopt;
        if (!ParseStyles(styles, control.style) || !ParseQuoted(in, control.text)) return std::nullopt;
        result.controls.push_back(std::move(control));
    }
    if (!haveHeader) return std::nullopt;
    return result;
}

std::optional<DialogTemplate> LoadDialogTemplate(UINT id) {
    ResourceData data;
    if (!FindResourceData(id, RT_DIALOG, data)) return std::nullopt;
    auto parsed = ParseDialogTemplate(std::string(reinterpret_cast<const char*>(data.data), data.size));
    if (parsed && parsed->id != id) return std::nullopt;
    return parsed;
}
