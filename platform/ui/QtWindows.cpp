#include "platform/ui/QtWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWindow>

#include "platform/ui/Dialog.h"

namespace {
LPARAM PackPoint(QPoint p) {
    return static_cast<LPARAM>(MAKEWPARAM(static_cast<WORD>(static_cast<short>(p.x())), static_cast<WORD>(static_cast<short>(p.y()))));
}
}  // namespace

CDialogWindow::CDialogWindow(CDialog* dialog, QWidget* owner)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_dialog(dialog), m_owner(owner) {
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("page"));
    if (auto* ownerWindow = dynamic_cast<CDialogWindow*>(owner)) ownerWindow->m_owned.emplace_back(this);
}

CDialogWindow::~CDialogWindow() {
    for (HWND handle : m_handles) UnregisterWindowHandle(handle);
    if (m_dialog) m_dialog->OnWindowDestroyed();
    // The windows this one owns go with it (their page objects stay).
    std::vector<QPointer<QWidget>> owned;
    owned.swap(m_owned);
    for (QPointer<QWidget>& window : owned) delete window.data();
}

void CDialogWindow::NotifyClicked(int id, HWND control) {
    if (m_dialog && m_dialog->m_hWnd)
        m_dialog->WindowProc(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void CDialogWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dialog) return QWidget::mousePressEvent(event);
    QPoint global = event->globalPosition().toPoint();
    if (m_dialog->WindowProc(WM_NCHITTEST, 0, PackPoint(global)) != HTCAPTION) return QWidget::mousePressEvent(event);
    event->accept();
    // The window manager moves the window where it can; elsewhere (no window
    // manager, or one without the move request) the window follows the mouse itself.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    m_dragging = true;
    m_dragOffset = global - pos();
}

void CDialogWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void CDialogWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging) return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    event->accept();
}

void CDialogWindow::closeEvent(QCloseEvent* event) {
    // The system's close request is the page's IDCANCEL, answered by its Close handler.
    event->ignore();
    if (m_dialog && m_dialog->m_hWnd) PostMessageW(m_dialog->m_hWnd, WM_CLOSE, 0, 0);
}

void CDialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (m_dialog && m_dialog->m_hWnd)
        m_dialog->WindowProc(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_dialog->m_hWnd), PackPoint(event->globalPos()));
    event->accept();
}

void CDialogWindow::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.end();
    if (m_dialog && m_dialog->m_hWnd) m_dialog->WindowProc(WM_PAINT, 0, 0);
}

// ---- buttons ----
void CPageButton::SetImages(const QIcon& normal, const QIcon& hot) {
    m_normal = normal;
    m_hot = hot.isNull() ? normal : hot;
    ShowHot(underMouse() || isDown());
}

void CPageButton::ShowHot(bool hot) {
    const QIcon& icon = hot ? m_hot : m_normal;
    setIcon(icon);
    if (!icon.isNull()) {
        QList<QSize> sizes = icon.availableSizes();
        if (!sizes.isEmpty()) setIconSize(sizes.first());
    }
}

void CPageButton::enterEvent(QEnterEvent* event) {
    ShowHot(true);
    QPushButton::enterEvent(event);
}

void CPageButton::leaveEvent(QEvent* event) {
    ShowHot(false);
    QPushButton::leaveEvent(event);
}

// ---- key filter ----
namespace {
class KeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        auto* window = dynamic_cast<CDialogWindow*>(widget->window());
        if (!window || !window->Dialog()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        WPARAM code = 0;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: code = VK_RETURN; break;
            case Qt::Key_Escape: code = VK_ESCAPE; break;
            default:
                // Other keys keep their own meaning in the controls; the pages only
                // filter Enter and Esc, so they need not be translated.
                return false;
        }
        MSG msg{window->Dialog()->m_hWnd, WM_KEYDOWN, code, 0};
        if (window->Dialog()->PreTranslateMessage(&msg)) return true;
        // A key code emptied by the page is no key: nothing acts on it.
        return msg.wParam == 0;
    }
};
}  // namespace

void InstallKeyFilter() {
    static QPointer<KeyFilter> filter;
    if (filter || !QApplication::instance()) return;
    filter = new KeyFilter(QApplication::instance());
    QApplication::instance()->installEventFilter(filter);
}
