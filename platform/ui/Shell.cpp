#include "platform/ui/Shell.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/ui/HtmlHelp.h"
#include "platform/ui/WidgetText.h"
#include "platform/ui/UiThread.h"

namespace {
std::function<std::intptr_t(const CString&, const CString&)>& Hook() {
    static std::function<std::intptr_t(const CString&, const CString&)> hook;
    return hook;
}
constexpr std::intptr_t SE_ERR_NOASSOC = 31;
constexpr std::intptr_t kHandedOn = 42;
}  // namespace

void SetShellExecuteHook(std::function<std::intptr_t(const CString&, const CString&)> hook) { Hook() = std::move(hook); }

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
    CString verbText(verb), fileText(file);
    std::intptr_t result = OnUiThread([&]() -> std::intptr_t {
        if (Hook()) return Hook()(verbText, fileText);
        // A compiled help file opens in the program's own help window when its
        // pages stand beside it: no desktop needs a viewer for the format.
        if (verbText == L"open" && ShowHtmlHelp(fileText)) return kHandedOn;
        bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(fileText)));
        return opened ? kHandedOn : SE_ERR_NOASSOC;
    });
    return reinterpret_cast<HINSTANCE>(result);
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON: return 32;
        default: return 0;
    }
}
