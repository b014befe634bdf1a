#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <cwchar>

#include "platform/ui/Dialog.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/QtWindows.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/UiThread.h"

void Repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void SetWidgetText(QWidget* widget, const QString& text) {
    if (widget->isWindow()) {
        widget->setWindowTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    }
}

QString WidgetText(QWidget* widget) {
    if (widget->isWindow()) return widget->windowTitle();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    return {};
}

// ---- wait cursor ----
void CCmdTarget::BeginWaitCursor() {
    OnUiThread([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
}
void CCmdTarget::EndWaitCursor() {
    OnUiThread([] {
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    });
}

// ---- CWnd ----
CWnd::~CWnd() { ReleaseHandle(); }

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

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (!pDX || !pDX->m_pDlgWnd) return;
    if (CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id)) control.Attach(*item);
}

BOOL CWnd::ShowWindow(int command) {
    return OnUiThread([&]() -> BOOL {
        QWidget* w = GetWidget();
        if (!w) return FALSE;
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

CWnd* CWnd::GetDlgItem(int id) const {
    const CDialog* dialog = dynamic_cast<const CDialog*>(this);
    if (!dialog) return nullptr;
    return OnUiThread([&]() -> CWnd* {
        auto it = dialog->m_items.find(id);
        return it == dialog->m_items.end() || !it->second->m_widget ? nullptr : it->second.get();
    });
}

BOOL CWnd::DestroyWindow() {
    return OnUiThread([&]() -> BOOL {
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
            if (message == WM_COMMAND && (entry.code != HIWORD(wParam) || entry.id != LOWORD(wParam))) continue;
            return entry.handler(this, wParam, lParam);
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUIT) {
        QuitAllModalLoops();
        return 0;
    }
    if (message == WM_NCHITTEST) return HTCLIENT;
    if (!m_bHandlesControlMessages) return 0;
    bool handled = false;
    LRESULT result = HandleControlMessage(message, wParam, lParam, handled);
    return handled ? result : 0;
}

LRESULT CWnd::HandleControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    QWidget* w = m_widget.data();
    handled = true;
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
            std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
            std::wmemcpy(buffer, text.c_str(), n);
            buffer[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        default: break;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        switch (message) {
            case BM_GETCHECK: return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
            case BM_SETCHECK:
                if (button->isCheckable()) button->setChecked(wParam == BST_CHECKED);
                return 0;
            case BM_CLICK: button->click(); return 0;
            default: break;
        }
    }
    if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        // The system keeps its own range: a bar of range (n, n) still holds it, where
        // Qt would turn an empty range into a busy indicator.
        int low = bar->property("rangeLow").isValid() ? bar->property("rangeLow").toInt() : bar->minimum();
        int high = bar->property("rangeHigh").isValid() ? bar->property("rangeHigh").toInt() : bar->maximum();
        switch (message) {
            case PBM_SETRANGE32:
            case PBM_SETRANGE: {
                int oldLow = low, oldHigh = high;
                if (message == PBM_SETRANGE32) {
                    low = static_cast<int>(wParam);
                    high = static_cast<int>(lParam);
                } else {
                    low = LOWORD(static_cast<std::uintptr_t>(lParam));
                    high = HIWORD(static_cast<std::uintptr_t>(lParam));
                }
                bar->setProperty("rangeLow", low);
                bar->setProperty("rangeHigh", high);
                int pos = bar->property("position").toInt();
                pos = std::clamp(pos, std::min(low, high), std::max(low, high));
                bar->setProperty("position", pos);
                bar->setRange(low, high > low ? high : low + 1);
                bar->setValue(pos);
                return static_cast<LRESULT>(MAKEWPARAM(static_cast<WORD>(oldLow), static_cast<WORD>(oldHigh)));
            }
            case PBM_SETPOS: {
                int old = bar->property("position").toInt();
                int pos = std::clamp(static_cast<int>(wParam), std::min(low, high), std::max(low, high));
                bar->setProperty("position", pos);
                bar->setValue(pos);
                return old;
            }
            case PBM_GETPOS: return bar->property("position").toInt();
            case PBM_GETRANGE: return wParam ? low : high;
            default: break;
        }
    }
    LRESULT result = 0;
    if (HandleListViewMessage(w, message, wParam, lParam, result)) return result;
    handled = false;
    return 0;
}
