/*
 * CWnd ties a program window to a QWidget and a registered handle. Each operation on the widget
 * goes through OnUiThread, so a worker's call runs on the UI thread while the worker waits. A
 * window bound with BindNewHandle owns its handle and unregisters it on release. One filled by
 * Attach shares another window's handle and widget and only forgets them. WindowProc searches the
 * message maps from the class up through its bases and hands unmatched messages to DefWindowProc.
 */
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <cwchar>

#include "platform/ui/ModalLoops.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WidgetText.h"

// ---- wait cursor ----
void CCmdTarget::BeginWaitCursor() {
    // Override cursors stack, so each BeginWaitCursor needs its own EndWaitCursor.
    OnUiThread([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
}
void CCmdTarget::EndWaitCursor() {
    OnUiThread([] {
        // An EndWaitCursor with no cursor pushed does nothing.
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    });
}

// ---- CWnd ----
CWnd::~CWnd() { ReleaseHandle(); }

// Releasing first keeps a rebound window from leaving its previous handle registered.
void CWnd::BindNewHandle(QWidget* widget, int id) {
    ReleaseHandle();
    m_widget = widget;
    m_nID = id;
    m_hWnd = RegisterWindowHandle(this);
    m_bOwnsHandle = true;
}

void CWnd::ReleaseHandle() {
    if (m_bOwnsHandle && m_hWnd) UnregisterWindowHandle(m_hWnd);
    m_bOwnsHandle = false;
    m_hWnd = nullptr;
}

QWidget* CWnd::GetWidget() const {
    // An attached copy reports no widget once its handle is no longer registered, that is, after
    // the owning window has released it.
    if (!m_bOwnsHandle && m_hWnd && !FindWindowTarget(m_hWnd)) return nullptr;
    return m_widget.data();
}

CWnd* CWnd::FromHandle(HWND handle) { return dynamic_cast<CWnd*>(FindWindowTarget(handle)); }

void CWnd::Attach(CWnd& control) {
    OnUiThread([&] {
        m_hWnd = control.m_hWnd;
        m_widget = control.m_widget;
        m_nID = control.m_nID;
        m_pOwnerPage = control.m_pOwnerPage;
        m_bOwnsHandle = false;
        if (m_widget) OnAttached();
    });
}

// Nothing is attached when there is no dialog or the dialog has no item with this id.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (!pDX || !pDX->m_pDlgWnd) return;
    if (CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id)) control.Attach(*item);
}

BOOL CWnd::ShowWindow(int command) {
    return OnUiThread([&]() -> BOOL {
        QWidget* w = GetWidget();
        if (!w) return FALSE;
        // The result is the visibility before the change: hiding a visible window returns TRUE.
        BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
        switch (command) {
            case SW_HIDE: w->hide(); break;
            case SW_MINIMIZE: w->showMinimized(); break;
            case SW_RESTORE: w->showNormal(); break;
            default:
                if (w->isWindow()) {
                    if (w->isMinimized()) w->showNormal();
                    else w->show();
                    // Screens without a window system (offscreen) stack nothing.
                    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                        w->raise();
                        w->activateWindow();
                    }
                } else {
                    w->show();
                }
                break;
        }
        return wasVisible;
    });
}

BOOL CWnd::IsWindowVisible() const {
    return OnUiThread([&]() -> BOOL { return GetWidget() && GetWidget()->isVisible() ? TRUE : FALSE; });
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return OnUiThread([&]() -> BOOL {
        QWidget* w = GetWidget();
        if (!w) return FALSE;
        // Returns the state before the change: enabling a disabled window returns TRUE.
        BOOL wasDisabled = w->isEnabled() ? FALSE : TRUE;
        w->setEnabled(enable != FALSE);
        return wasDisabled;
    });
}

BOOL CWnd::IsWindowEnabled() const {
    return OnUiThread([&]() -> BOOL { return GetWidget() && GetWidget()->isEnabled() ? TRUE : FALSE; });
}

void CWnd::SetWindowText(LPCWSTR text) {
    CString copy(text);
    OnUiThread([&] {
        if (QWidget* w = GetWidget()) SetWidgetText(w, ToQString(copy));
    });
}

void CWnd::GetWindowText(CString& text) const {
    // After the bridge is shut down, a worker gets an empty string.
    text = OnUiThread([&]() -> CString { return GetWidget() ? FromQString(WidgetText(GetWidget())) : CString(); });
}

int CWnd::GetWindowTextLength() const {
    CString text;
    GetWindowText(text);
    return text.GetLength();
}

BOOL CWnd::IsIconic() const {
    return OnUiThread([&]() -> BOOL { return GetWidget() && GetWidget()->isMinimized() ? TRUE : FALSE; });
}

void CWnd::GetClientRect(RECT* rect) const {
    if (!rect) return;
    *rect = OnUiThread([&]() -> RECT {
        QWidget* w = GetWidget();
        if (!w) return RECT{};
        // The origin is always 0,0: a 300 by 200 widget gives {0, 0, 300, 200}, and no widget
        // gives all zeros.
        return RECT{0, 0, w->width(), w->height()};
    });
}

void CWnd::SetFocus() {
    OnUiThread([&] {
        if (QWidget* w = GetWidget()) w->setFocus();
    });
}

BOOL CWnd::RedrawWindow(const RECT*, void*, UINT flags) {
    return OnUiThread([&]() -> BOOL {
        QWidget* w = GetWidget();
        if (!w) return FALSE;
        if (flags & RDW_UPDATENOW) w->repaint();
        else w->update();
        return TRUE;
    });
}

void CWnd::Invalidate(BOOL) {
    OnUiThread([&] {
        if (QWidget* w = GetWidget()) w->update();
    });
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

CWnd* CWnd::GetParent() const { return m_pOwnerPage; }

CWnd* CWnd::GetDlgItem(int) const { return nullptr; }

BOOL CWnd::DestroyWindow() {
    return OnUiThread([&]() -> BOOL {
        // Reads m_widget directly, so an attached copy can destroy the widget too. deleteLater
        // frees it when the event loop, or PumpEventsUntil, handles deferred deletes.
        QWidget* w = m_widget.data();
        if (!w) return FALSE;
        w->hide();
        w->deleteLater();
        m_widget = nullptr;
        ReleaseHandle();
        return TRUE;
    });
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::OnNcHitTest(CPoint) { return HTCLIENT; }

const CMessageMap* CWnd::GetThisMessageMap() {
    static const CMessageMap map{nullptr, {}};
    return &map;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    for (const CMessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const CMessageMapEntry& entry : map->entries) {
            if (entry.message != message) continue;
            // A command matches only when both halves agree: MAKEWPARAM(1001, BN_CLICKED) reaches
            // the entry with id 1001 and code 0.
            if (message == WM_COMMAND && (entry.code != HIWORD(wParam) || entry.id != LOWORD(wParam))) continue;
            return entry.handler(this, wParam, lParam);
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled before the widget test, so WM_QUIT ends every modal loop even for a window without a
    // widget.
    if (message == WM_QUIT) {
        QuitAllModalLoops();
        return 0;
    }
    if (message == WM_NCHITTEST) return HTCLIENT;
    // Every window has a text: a page its title, a control its caption or contents.
    QWidget* w = m_widget.data();
    if (!w) return 0;
    switch (message) {
        case WM_SETTEXT:
            SetWidgetText(w, ToQString(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L""));
            return TRUE;
        case WM_GETTEXTLENGTH:
            return FromQString(WidgetText(w)).GetLength();
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<wchar_t*>(lParam);
            if (!buffer || wParam == 0) return 0;
            CString text = FromQString(WidgetText(w));
            // One unit is kept for the terminator: with wParam 4 and the text "Hello", "Hel" is
            // copied and 3 is returned.
            std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
            std::wmemcpy(buffer, text.c_str(), n);
            buffer[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        default: return 0;
    }
}
