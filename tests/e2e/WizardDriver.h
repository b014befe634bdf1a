#pragma once
// Drives the running wizard as a user does, from a thread of its own: it waits
// for pages and boxes to appear, clicks buttons and types text with real mouse and
// key events, and takes screenshots. Every look at a widget runs on the UI thread;
// a click that may open a modal box is queued, so the driver never waits inside
// the UI thread's modal loop.
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <utility>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class CDialog;

namespace e2e {

// The open file dialog or folder browser (the layer's path chooser), or null.
QWidget* ActiveFileDialog();

using namespace std::chrono_literals;

class WizardDriver {
public:
    explicit WizardDriver(std::string screenshotFolder);

    // Waits until the page on that template is the one visible page (true) or the
    // time is up (false, with a failure recorded).
    bool WaitForPage(unsigned templateId, std::chrono::milliseconds timeout = 60s);
    // Waits until condition (run on the UI thread) holds.
    bool WaitUntil(const std::string& what, const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = 60s);

    // A left click on the control of the visible page.
    void Click(int controlId);
    // Replaces the text of an edit of the visible page by typing it.
    void Type(int controlId, const QString& text);
    bool IsVisible(int controlId);
    QString Text(int controlId);

    // Waits for a message box, returns its text and presses the button with that
    // caption ("OK", "Yes", "No"). Empty when none came. With a screenshot name, the
    // screen is saved while the box shows.
    QString AnswerMessageBox(const QString& button, const std::string& screenshot = std::string(),
                             std::chrono::milliseconds timeout = 120s);
    // Waits for the folder browser or the file dialog, types path into its name
    // field and presses Enter.
    bool ChooseInFileDialog(const QString& path, std::chrono::milliseconds timeout = 30s);

    // The name field of the open file dialog (empty when none is open).
    QString FileDialogName();
    // Drags the visible page by offset from a free point of it, as a user moves
    // the wizard; returns where the page stands afterwards.
    QPoint DragPage(QPoint offset);
    QPoint PagePosition();
    // Shows the tooltip of a control as hovering does; returns its text and size.
    std::pair<QString, QSize> ShowTooltip(int controlId);
    // Picks the item with that text from the popup menu of a menu button.
    void PickFromMenu(int controlId, const QString& item);
    // The top-level window with that object name, if one is visible.
    bool WindowShown(const QString& objectName);
    void CloseWindow(const QString& objectName);
    // True while that window is the active one (in front, with the keyboard).
    bool WindowActive(const QString& objectName);
    // The entries of the list named listName in that window.
    QStringList ListEntries(const QString& windowName, const QString& listName);
    // A left click on an entry of that list and a key press in that window, both as
    // the window system delivers them: a window that a modal one holds gets neither.
    void ClickListEntry(const QString& windowName, const QString& listName, int row);
    void PressKey(const QString& windowName, Qt::Key key);
    // The title of the page that the text browser named browserName shows.
    QString ShownPageTitle(const QString& windowName, const QString& browserName);
    // True when the last row of the report list is inside its visible area.
    bool LastRowInView(int controlId);

    // Saves a picture of the whole screen as <folder>/<name>.png.
    void Screenshot(const std::string& name);

    // Posts the quit that ends the program's loop, unless it has ended already.
    void EndProgram();
    // Called once the program's entry has returned: from then on every wait of the
    // driver ends at once and nothing touches the windows.
    static void MarkProgramEnded();
    static bool ProgramEnded();

    const std::vector<std::string>& Failures() const { return m_failures; }
    void Fail(const std::string& what) { m_failures.push_back(what); }

private:
    // The visible page's widget for a control id, or null (UI thread only).
    static QWidget* ControlWidget(int controlId);
    std::string m_screenshotFolder;
    std::vector<std::string> m_failures;
    int m_shots = 0;
};

// The page that is visible now, or null (UI thread only).
CDialog* VisiblePage();

}  // namespace e2e
