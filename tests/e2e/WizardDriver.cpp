/*
 * Lets an end-to-end test run on its own thread and operate the wizard's Qt windows as a user
 * would. Reads of widget state go through Ui, which runs a lambda on the UI thread and hands back
 * its result. Clicks that may open a modal box go through PostToUi, which queues the work without
 * waiting. Waits poll every 50 ms, and while they poll, an unexpected message box is recorded as a
 * failure and dismissed. The shared flag g_programEnded, set by MarkProgramEnded, makes Ui and
 * PostToUi do nothing from then on, and failures pile up in the driver rather than stopping the
 * test.
 */
#include "WizardDriver.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <atomic>
#include <thread>
#include <type_traits>

#include "platform/ui/Dialog.h"
#include "platform/ui/QtWindows.h"
#include "platform/ui/UiThread.h"

namespace e2e {
namespace {
// The pause between polls; with the default 60 s timeout, a condition is checked up to about 1200
// times.
constexpr auto kPollInterval = 50ms;
// Shared by every driver and both threads, so it is atomic. Nothing in this file sets it back to
// false once it is true.
std::atomic<bool> g_programEnded{false};

// Work on the UI thread while the program runs; a default result once it has ended
// (the UI thread and its bridge are gone then).
template <class Work>
auto Ui(Work&& work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    // Checked before touching the bridge. Result() then gives false, an empty QString or a null
    // pointer, depending on what the work returns.
    if (g_programEnded.load() || !UiThreadBridge()) return Result();
    return OnUiThread(std::forward<Work>(work));
}

// Runs work on the UI thread without waiting: the work may open a modal box.
void PostToUi(std::function<void()> work) {
    // Dropped silently after the end. Queued work reports nothing back, so a click on a control
    // that is not there simply does nothing.
    if (g_programEnded.load()) return;
    if (CUiThreadBridge* bridge = UiThreadBridge()) bridge->Post(std::move(work));
}

// Takes the text only when the active modal widget is a visible QMessageBox. An empty string also
// means "no box", so a box with empty text counts as absent.
QString VisibleBoxText() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return (box && box->isVisible()) ? box->text() : QString();
}
// What a person would see as unfinished on the visible page: a caption cut short,
// a button running out of the page, two visible buttons over each other.
std::vector<std::string> LookProblems() {
    std::vector<std::string> problems;
    CDialog* page = VisiblePage();
    QWidget* window = page ? page->GetWidget() : nullptr;
    if (!window) return problems;
    // Hidden buttons are left out of every check below, also as the other side of an overlap.
    std::vector<QPushButton*> buttons;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisible()) buttons.push_back(button);
    for (QPushButton* button : buttons) {
        // A button without a caption is named generically in the messages.
        const std::string name = button->text().isEmpty() ? "an icon button" : button->text().toStdString();
        // A caption counts as cut when the button is narrower than its size hint asks, e.g. 70 px
        // wide against a hint of 88 px.
        if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
            problems.push_back("the caption of \"" + name + "\" is cut");
        // The button's whole rectangle must lie within the page's rectangle; touching the edge
        // still counts as inside.
        if (!window->rect().contains(button->geometry())) problems.push_back("\"" + name + "\" runs out of the page");
        // The caption-bar icons are drawn transparently where the template puts
        // them, touching each other on one page; captioned buttons never overlap.
        if (button->text().isEmpty()) continue;
        // Comparing the pointers with < looks at each pair from one side only, so an overlap is
        // reported once, not twice.
        for (QPushButton* other : buttons)
            if (other < button && !other->text().isEmpty() && other->geometry().intersects(button->geometry()))
                problems.push_back("\"" + name + "\" lies over \"" + other->text().toStdString() + "\"");
    }
    return problems;
}

// The text and size of the tooltip on screen; an empty text when none shows.
std::pair<QString, QSize> VisibleTooltip() {
    // Qt shows a tooltip in a top-level label of its private class QTipLabel, so it is found by
    // class name; the first visible one is taken.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            if (auto* label = qobject_cast<QLabel*>(w)) return std::make_pair(label->text(), label->size());
    return std::make_pair(QString(), QSize());
}

// The visible top-level window with that object name, or null.
QWidget* ShownTopLevel(const QString& objectName) {
    // Only top-level widgets are searched, and the first visible one with the name wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible()) return w;
    return nullptr;
}
}  // namespace

// Pages of earlier steps may still exist hidden; only a visible CDialogWindow whose dialog is a
// CDialog counts, and the first one found is returned.
CDialog* VisiblePage() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<CDialogWindow*>(widget);
        if (!window || !window->isVisible()) continue;
        if (auto* page = dynamic_cast<CDialog*>(window->Dialog())) return page;
    }
    return nullptr;
}

WizardDriver::WizardDriver(std::string screenshotFolder) : m_screenshotFolder(std::move(screenshotFolder)) {}

// Goes through the visible page, so a control id on a page that is not showing gives null.
QWidget* WizardDriver::ControlWidget(int controlId) {
    CDialog* page = VisiblePage();
    CWnd* control = page ? page->GetDlgItem(controlId) : nullptr;
    return control ? control->GetWidget() : nullptr;
}

// Runs the condition on the UI thread every 50 ms until it holds. Leaving the loop without success
// records a failure and returns false.
bool WizardDriver::WaitUntil(const std::string& what, const std::function<bool()>& condition,
                             std::chrono::milliseconds timeout) {
    // The deadline uses steady_clock, so changing the wall clock does not move it.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end && !g_programEnded.load()) {
        // After the end, Ui returns false, so the condition never counts as met.
        if (Ui([&] { return condition(); })) return true;
        // A box that nobody expected would wait for ever: note its text and close it.
        const QString box = Ui([] { return VisibleBoxText(); });
        if (!box.isEmpty()) {
            Fail("unexpected message box while waiting for " + what + ": " + box.toStdString());
            // The box is already visible, so a 1 s wait is enough for the answer.
            AnswerMessageBox("OK", std::string(), 1s);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    Fail("timed out waiting for " + what);
    return false;
}

// Compares the template id of the visible page, so while an earlier page is still showing, the
// wait goes on.
bool WizardDriver::WaitForPage(unsigned templateId, std::chrono::milliseconds timeout) {
    return WaitUntil("page " + std::to_string(templateId), [templateId] {
        CDialog* page = VisiblePage();
        return page && page->GetTemplateId() == templateId;
    }, timeout);
}

void WizardDriver::Click(int controlId) {
    // Queued, not waited for: a click may open a modal box, and a waiting Ui call would then be
    // stuck behind that box's loop. The control is looked up when the work runs, on the page
    // visible at that moment.
    PostToUi([controlId] {
        if (QWidget* widget = ControlWidget(controlId)) QTest::mouseClick(widget, Qt::LeftButton);
    });
}

void WizardDriver::Type(int controlId, const QString& text) {
    // Runs and waits. The window is activated and the widget focused so the key events reach it.
    Ui([controlId, text] {
        QWidget* widget = ControlWidget(controlId);
        if (!widget) return;
        widget->activateWindow();
        widget->setFocus();
        // In a line edit, selecting everything first makes the typed text replace the old text,
        // e.g. typing abc over old leaves abc.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
        QTest::keyClicks(widget, text);
    });
}

bool WizardDriver::IsVisible(int controlId) {
    return Ui([controlId] {
        QWidget* widget = ControlWidget(controlId);
        return widget && widget->isVisible();
    });
}

// Reads through the page's control wrapper, so the text is what GetWindowText reports; a missing
// control gives an empty string.
QString WizardDriver::Text(int controlId) {
    return Ui([controlId] {
        CDialog* page = VisiblePage();
        CWnd* control = page ? page->GetDlgItem(controlId) : nullptr;
        CString text;
        if (control) control->GetWindowText(text);
        return QString::fromStdWString(text);
    });
}

QString WizardDriver::AnswerMessageBox(const QString& button, const std::string& screenshot,
                                       std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Polls for a visible box. Once one shows, its text is kept, the screen is saved if a name was
    // given, and a click on the button is queued.
    while (std::chrono::steady_clock::now() < end && !g_programEnded.load()) {
        const QString text = Ui([] { return VisibleBoxText(); });
        if (!text.isEmpty()) {
            if (!screenshot.empty()) {
                std::this_thread::sleep_for(300ms);  // the box has been drawn
                Screenshot(screenshot);
            }
            // Queued rather than waited for: the click ends the box's modal loop. The box is
            // looked up again when the work runs, and the caption must match exactly, so an
            // unknown caption leaves the box open.
            PostToUi([button] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == button) {
                        QTest::mouseClick(b, Qt::LeftButton);
                        return;
                    }
                }
            });
            // The box is gone before the driver goes on.
            const auto closed = std::chrono::steady_clock::now() + 10s;
            // Waits up to 10 s for the box to go; the text is returned even if the box is still
            // showing then.
            while (std::chrono::steady_clock::now() < closed && Ui([] { return !VisibleBoxText().isEmpty(); }))
                std::this_thread::sleep_for(kPollInterval);
            return text;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    Fail("no message box came (wanted to press " + button.toStdString() + ")");
    return QString();
}

QWidget* ActiveFileDialog() {
    // Recognizes the chooser only by the object name pathChooser on the active modal widget; any
    // other modal widget gives null.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->objectName() == QStringLiteral("pathChooser") ? modal : nullptr;
}

bool WizardDriver::ChooseInFileDialog(const QString& path, std::chrono::milliseconds timeout) {
    // Three steps in order: wait for the chooser, queue the typing, then wait for it to close.
    const bool open = WaitUntil("a file dialog", [] {
        auto* dialog = ActiveFileDialog();
        return dialog && dialog->isVisible();
    }, timeout);
    if (!open) return false;
    // Queued like a click, because Return ends the chooser's modal loop.
    PostToUi([path] {
        auto* dialog = ActiveFileDialog();
        if (!dialog) return;
        // The name field is found by the object name fileNameEdit; without it nothing is typed,
        // and the later wait for the chooser to close fails.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    // The wait for the chooser to close has its own 30 s, whatever timeout was passed.
    return WaitUntil("the file dialog to close", [] {
        return ActiveFileDialog() == nullptr;
    }, 30s);
}

QString WizardDriver::FileDialogName() {
    return Ui([] {
        auto* dialog = ActiveFileDialog();
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        return name ? name->text() : QString();
    });
}

QPoint WizardDriver::DragPage(QPoint offset) {
    Ui([offset] {
        CDialog* page = VisiblePage();
        QWidget* window = page ? page->GetWidget() : nullptr;
        if (!window) return;
        // A free point below the banner, clear of every control.
        QPoint from(-1, -1);
        // Scans a 7 px grid from y = 90 and from x = 20 up to 20 px short of the right edge,
        // stopping at the first point with no child widget; on a 500 px wide page, x runs 20, 27
        // and so on up to 475.
        for (int y = 90; y < window->height() && from.x() < 0; y += 7)
            for (int x = 20; x < window->width() - 20; x += 7)
                if (!window->childAt(x, y)) {
                    from = QPoint(x, y);
                    break;
                }
        // With no free point, there is no drag, and the position returned is simply the current
        // one.
        if (from.x() < 0) return;
        // The events a window system sends for a press, two moves and a release: the
        // window follows the pointer, so each position is taken where it is then.
        const QPoint grip = window->mapToGlobal(from);
        const auto send = [window](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(window->mapFromGlobal(global)), QPointF(global), button, held, {});
            QApplication::sendEvent(window, &event);
        };
        send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        // Moves by half the offset first, e.g. (40, 20) for (80, 40), then by the full offset; the
        // release lands where the last move did.
        send(QEvent::MouseMove, grip + offset / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, grip + offset, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, grip + offset, Qt::LeftButton, Qt::NoButton);
    });
    // Gives the window time to settle at its new place before its position is read.
    std::this_thread::sleep_for(200ms);
    return PagePosition();
}

QPoint WizardDriver::PagePosition() {
    // Gives (-1, -1) when no page shows.
    return Ui([] {
        CDialog* page = VisiblePage();
        return page && page->GetWidget() ? page->GetWidget()->pos() : QPoint(-1, -1);
    });
}

std::pair<QString, QSize> WizardDriver::ShowTooltip(int controlId) {
    // Sends the ToolTip help event that hovering would cause, at the control's centre, with local
    // and matching global coordinates.
    Ui([controlId] {
        QWidget* widget = ControlWidget(controlId);
        if (!widget) return;
        const QPoint at = widget->rect().center();
        QHelpEvent hover(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &hover);
    });
    // A loaded machine can take a while to show the tip: wait for it rather than
    // read it after a fixed pause, then give it a moment to settle at its size.
    std::pair<QString, QSize> shown;
    // Polls every 100 ms for up to 5 s, which is 50 polls, and stops at the first tip text that is
    // not empty.
    for (int waited = 0; waited < 5000 && shown.first.isEmpty(); waited += 100) {
        std::this_thread::sleep_for(100ms);
        shown = Ui(VisibleTooltip);
    }
    // With no tip, gives an empty text and an invalid size.
    if (shown.first.isEmpty()) return shown;
    std::this_thread::sleep_for(200ms);
    return Ui(VisibleTooltip);
}

void WizardDriver::PickFromMenu(int controlId, const QString& item) {
    // Click is queued, so the driver waits for the popup to appear before looking for the item.
    Click(controlId);
    WaitUntil("the popup menu", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
    // Queued because choosing an item may open a box. The text must match the action text exactly,
    // including any & mnemonic marker.
    PostToUi([item] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            if (action->text() == item) {
                // Clicks the centre of the action's rectangle inside the menu.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
    });
}

bool WizardDriver::WindowShown(const QString& objectName) {
    return Ui([objectName] { return ShownTopLevel(objectName) != nullptr; });
}

void WizardDriver::CloseWindow(const QString& objectName) {
    // Queued like a click, so the driver does not wait for the window's close handling.
    PostToUi([objectName] {
        if (QWidget* window = ShownTopLevel(objectName)) window->close();
    });
}

bool WizardDriver::WindowActive(const QString& objectName) {
    return Ui([objectName] {
        QWidget* window = ShownTopLevel(objectName);
        return window && QApplication::activeWindow() == window;
    });
}

QStringList WizardDriver::ListEntries(const QString& windowName, const QString& listName) {
    // Gives an empty list when the window or the list is missing.
    return Ui([windowName, listName] {
        QWidget* window = ShownTopLevel(windowName);
        auto* list = window ? window->findChild<QListWidget*>(listName) : nullptr;
        QStringList entries;
        for (int row = 0; list && row < list->count(); ++row) entries << list->item(row)->text();
        return entries;
    });
}

void WizardDriver::ClickListEntry(const QString& windowName, const QString& listName, int row) {
    // The row is scrolled into view first so that it has a rectangle on screen. Its centre is
    // mapped from viewport to window coordinates because the click goes to the QWindow, which
    // routes it as the window system would. A row out of range is ignored.
    Ui([windowName, listName, row] {
        QWidget* window = ShownTopLevel(windowName);
        auto* list = window ? window->findChild<QListWidget*>(listName) : nullptr;
        if (!list || row < 0 || row >= list->count() || !window->windowHandle()) return;
        list->scrollToItem(list->item(row));
        const QPoint at = list->viewport()->mapTo(window, list->visualItemRect(list->item(row)).center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    });
}

void WizardDriver::PressKey(const QString& windowName, Qt::Key key) {
    Ui([windowName, key] {
        QWidget* window = ShownTopLevel(windowName);
        // Sent to the QWindow, so a window held by a modal one does not get the key.
        if (window && window->windowHandle()) QTest::keyClick(window->windowHandle(), key);
    });
}

QString WizardDriver::ShownPageTitle(const QString& windowName, const QString& browserName) {
    return Ui([windowName, browserName] {
        QWidget* window = ShownTopLevel(windowName);
        auto* browser = window ? window->findChild<QTextBrowser*>(browserName) : nullptr;
        return browser ? browser->documentTitle() : QString();
    });
}

bool WizardDriver::LastRowInView(int controlId) {
    // The last top-level row must lie fully between 0 and the viewport height. A row with no
    // rectangle in view gives an invalid rect and counts as out of view.
    return Ui([controlId] {
        auto* tree = qobject_cast<QTreeWidget*>(ControlWidget(controlId));
        if (!tree || tree->topLevelItemCount() == 0) return false;
        const QRect row = tree->visualItemRect(tree->topLevelItem(tree->topLevelItemCount() - 1));
        return row.isValid() && row.top() >= 0 && row.bottom() <= tree->viewport()->height();
    });
}

void WizardDriver::EndProgram() {
    if (g_programEnded.load()) return;
    // Only asks the loop to quit; MarkProgramEnded still has to be called once the program's entry
    // has returned.
    if (CUiThreadBridge* bridge = UiThreadBridge()) bridge->PostQuit();
}

void WizardDriver::MarkProgramEnded() { g_programEnded.store(true); }

bool WizardDriver::ProgramEnded() { return g_programEnded.load(); }

void WizardDriver::Screenshot(const std::string& name) {
    char prefix[16];
    // The counter goes up on every call, even one whose save fails, giving names such as
    // 03-name.png; %02d keeps the first 99 in name order.
    std::snprintf(prefix, sizeof prefix, "%02d-", ++m_shots);
    const QString file = QString::fromStdString(m_screenshotFolder + "/" + prefix + name + ".png");
    const bool saved = Ui([file] {
        QScreen* screen = QGuiApplication::primaryScreen();
        // grabWindow(0) takes the whole primary screen, not just the wizard.
        return screen && screen->grabWindow(0).save(file);
    });
    if (!saved) Fail("screenshot " + name + " could not be saved");
    // After the picture is taken, each look problem of the visible page is recorded under the
    // screenshot's name.
    for (const std::string& problem : Ui([] { return LookProblems(); })) Fail(name + ": " + problem);
}

}  // namespace e2e
