#pragma once
// The Qt widgets behind the layer's windows. Only the layer includes this.
#include <QCheckBox>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Types.h"
#include "platform/ui/WidgetText.h"

class CWnd;

// The top-level window of a page: frameless, moved by dragging any free point,
// turning the system's close request into the page's IDCANCEL. It speaks to its
// page through the page's messages only; onDestroyed tells the page that the
// window is going (from any cause).
class CDialogWindow : public QWidget {
public:
    CDialogWindow(CWnd* dialog, QWidget* owner, std::function<void()> onDestroyed);
    ~CDialogWindow() override;

    CWnd* Dialog() const { return m_dialog; }
    void DetachDialog() {
        m_dialog = nullptr;
        m_onDestroyed = nullptr;
    }
    // Handles of the page and its controls, released when the window goes.
    std::vector<HWND> m_handles;
    // Sends BN_CLICKED of a control to the page.
    void NotifyClicked(int id, HWND control);
    // The page window that owns this one (null for none), as the system keeps owners:
    // an owned window goes when its owner goes, but is a top-level window of its
    // own, with its own taskbar button, shown and minimised on its own.
    QWidget* Owner() const { return m_owner.data(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CWnd* m_dialog;
    std::function<void()> m_onDestroyed;
    QPointer<QWidget> m_owner;
    std::vector<QPointer<QWidget>> m_owned;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// A push button of the pages: caption with an image (normal, and hot while the
// mouse is over it or it is pressed), or an icon alone for the icon buttons.
class CPageButton : public QPushButton {
public:
    explicit CPageButton(QWidget* parent) : QPushButton(parent) { setAttribute(Qt::WA_Hover); }
    void SetImages(const QIcon& normal, const QIcon& hot);
    // Runs before a click reaches the page; false keeps the click from it.
    std::function<bool()> m_beforeClick;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ShowHot(bool hot);
    QIcon m_normal;
    QIcon m_hot;
};

// The system's check box; its tick is drawn over the themed box, which the style
// sheet can only fill.
class CCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The system's auto radio button: a click always selects it. Each one starts its
// own group, so selecting one never clears another; the pages do that.
class CAutoRadioButton : public QRadioButton {
public:
    explicit CAutoRadioButton(QWidget* parent) : QRadioButton(parent) { setAutoExclusive(false); }

protected:
    void nextCheckState() override { setChecked(true); }
};

// Installs, once, the filter that hands key presses to the pages' PreTranslateMessage.
void InstallKeyFilter();
