#include "platform/ui/QtWindows.h"

#include <QApplication>
#include <algorithm>
#include <map>
#include <vector>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QWindow>

#include "platform/ui/Wnd.h"

namespace {
LPARAM PackPoint(QPoint p) {
    return static_cast<LPARAM>(MAKEWPARAM(static_cast<WORD>(static_cast<short>(p.x())), static_cast<WORD>(static_cast<short>(p.y()))));
}
}  // namespace

CDialogWindow::CDialogWindow(CWnd* dialog, QWidget* owner, std::function<void()> onDestroyed)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      m_dialog(dialog),
      m_onDestroyed(std::move(onDestroyed)),
      m_owner(owner) {
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("page"));
    if (auto* ownerWindow = dynamic_cast<CDialogWindow*>(owner)) ownerWindow->m_owned.emplace_back(this);
}

CDialogWindow::~CDialogWindow() {
    for (HWND handle : m_handles) UnregisterWindowHandle(handle);
    if (m_onDestroyed) m_onDestroyed();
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

// The wizard's pages follow one another in one place: a page window appears where
// the last page window of its size stood, wherever the user moved that one to.
namespace {
struct PagePlace {
    QSize size;
    QPoint topLeft;
};
PagePlace& LastPagePlace() {
    static PagePlace place;
    return place;
}
}  // namespace

void CDialogWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible()) LastPagePlace() = {size(), pos()};
}

namespace {
// The smallest gap kept between two buttons of one row.
constexpr int kButtonGap = 6;

// Buttons widened for their captions (CPageButton::ShowHot) may reach the next
// button of their row: the buttons to the right move along, keeping a gap.
// Buttons that the template stacks in one place (Next over Stop) stay stacked.
void SpreadWidenedButtons(QWidget* page) {
    std::map<int, std::vector<CPageButton*>> rows;
    for (CPageButton* button : page->findChildren<CPageButton*>(Qt::FindDirectChildrenOnly))
        if (button->property("templateX").isValid() && !button->text().isEmpty()) rows[button->y()].push_back(button);
    for (auto& [y, row] : rows) {
        const auto templateX = [](CPageButton* b) { return b->property("templateX").toInt(); };
        const auto templateRight = [&](CPageButton* b) { return templateX(b) + b->property("templateWidth").toInt(); };
        std::stable_sort(row.begin(), row.end(), [&](CPageButton* a, CPageButton* b) { return templateX(a) < templateX(b); });
        CPageButton* previous = nullptr;
        int right = 0;  // the right edge of the buttons placed so far
        for (CPageButton* button : row) {
            const bool stacked = previous && templateX(button) < templateRight(previous);
            const int x = stacked ? previous->x() + templateX(button) - templateX(previous)
                                  : std::max(templateX(button), previous ? right + kButtonGap : 0);
            if (x != button->x()) button->move(x, button->y());
            right = stacked ? std::max(right, x + button->width()) : x + button->width();
            if (!stacked) previous = button;
        }
    }
}
}  // namespace

void CDialogWindow::showEvent(QShowEvent* event) {
    SpreadWidenedButtons(this);
    const PagePlace& place = LastPagePlace();
    if (!event->spontaneous() && place.size == size() && place.topLeft != pos()) move(place.topLeft);
    QWidget::showEvent(event);
    LastPagePlace() = {size(), pos()};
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
    // The template's rectangles were made for a narrower font: a caption with its
    // image that does not fit widens the button to the right, keeping its place.
    if (!text().isEmpty() && sizeHint().width() > width()) resize(sizeHint().width(), height());
}

// ---- check boxes ----
void CCheckBox::paintEvent(QPaintEvent* event) {
    QCheckBox::paintEvent(event);
    if (checkState() == Qt::Unchecked) return;
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(isEnabled() ? QColor(0x1c, 0x1c, 0x1c) : QColor(0x6a, 0x6a, 0x6a));
    pen.setWidthF(std::max(1.6, box.width() / 6.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QRectF in = box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.18, -box.height() * 0.2);
    if (checkState() == Qt::PartiallyChecked) {
        painter.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        return;
    }
    QPainterPath tick;
    tick.moveTo(in.left(), in.top() + in.height() * 0.55);
    tick.lineTo(in.left() + in.width() * 0.38, in.bottom());
    tick.lineTo(in.right(), in.top());
    painter.drawPath(tick);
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
