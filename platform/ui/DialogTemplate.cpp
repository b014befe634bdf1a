/*
 * Turns the text of a dialog template into a DialogTemplate. ParseDialogTemplate takes each item
 * from ForEachResourceItem as a kind and a stream of its fields. It reads the single DIALOG header
 * first and then one control per item, with ParseStyles turning every style field into flags.
 * LoadDialogTemplate finds the compiled-in resource and accepts it only when its header names the
 * requested id.
 */
#include "platform/ui/DialogTemplate.h"

#include <map>
#include <sstream>

#include "platform/core/Resources.h"
#include "platform/ui/ResourceText.h"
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

// Any bad part fails the whole field. For example, "WS_CHILD|0x10" gives WS_CHILD | 0x10, while
// "WS_CHILD||WS_VISIBLE" fails on its empty middle part.
bool ParseStyles(const std::string& text, DWORD& out) {
    out = 0;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '|')) {
        if (part.empty()) return false;
        if (part.rfind("0x", 0) == 0 || part.rfind("0X", 0) == 0) {
            // stoul throws on a bare "0x" or on a non-hex start such as "0xZZ", and the catch
            // turns that into a failed parse.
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
    const bool read = ForEachResourceItem(text, [&](const std::string& kind, std::istream& in) {
        if (kind == "DIALOG") {
            std::string styles, exStyles;
            // A second DIALOG line makes the template malformed, so each template has exactly one
            // header.
            if (haveHeader || !(in >> result.id >> result.cx >> result.cy >> styles >> exStyles)) return false;
            if (!ParseStyles(styles, result.style) || !ParseStyles(exStyles, result.exStyle)) return false;
            haveHeader = true;
            return true;
        }
        // Controls are accepted only after the header and only for the kinds that MakeControl can
        // build.
        if (!haveHeader || !IsKnownKind(kind)) return false;
        DialogControlTemplate control;
        control.kind = kind;
        std::string styles;
        if (!(in >> control.id >> control.x >> control.y >> control.cx >> control.cy >> styles)) return false;
        if (!ParseStyles(styles, control.style) || !ReadQuotedText(in, control.text)) return false;
        result.controls.push_back(std::move(control));
        return true;
    });
    // An empty text or a text of comments only has no header, and so parses to nothing.
    if (!read || !haveHeader) return std::nullopt;
    return result;
}

std::optional<DialogTemplate> LoadDialogTemplate(UINT id) {
    ResourceData data;
    if (!FindResourceData(id, RT_DIALOG, data)) return std::nullopt;
    auto parsed = ParseDialogTemplate(std::string(reinterpret_cast<const char*>(data.data), data.size));
    // A resource whose header names a different id is rejected, so a misfiled template never
    // builds the wrong page.
    if (parsed && parsed->id != id) return std::nullopt;
    return parsed;
}
