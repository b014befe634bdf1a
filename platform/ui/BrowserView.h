#pragma once
// The preview page's HTML view: a Qt WebEngine view that shows local HTML and
// MHTML files, with scripts and every remote request switched off. The job asks it
// to load files from its worker thread; the request returns at once and the view
// loads on the UI thread.
#include <functional>
#include <memory>

#include "platform/core/CString.h"
#include "platform/core/Types.h"

class QWidget;
class QWebEngineView;

// Chromium's switches, set before the application object is made: its sandbox
// cannot start for root, so it is switched off only then, and without a GPU device
// it draws in software, and so does Qt Quick, which shows its frames.
void PrepareBrowserEngine();

class SimpleBrowser {
public:
    SimpleBrowser();
    ~SimpleBrowser();
    SimpleBrowser(const SimpleBrowser&) = delete;
    SimpleBrowser& operator=(const SimpleBrowser&) = delete;

    // A child view of parent at the pixel rectangle (left, top, right, bottom) of
    // its client area, showing an empty page. The style's WS_VISIBLE and WS_BORDER
    // are honoured. FALSE when the view cannot be made. Call on the UI thread.
    BOOL CreateBrowserView(DWORD style, int left, int top, int right, int bottom, QWidget* parent, UINT id);

    // Asks the view to load the local file at path (an HTML or MHTML file) and
    // returns at once; callable from any thread. Nothing happens without a view.
    // The view loads one file at a time: a request made while a load is under way
    // starts when it ends, and a later request takes the place of a waiting one,
    // which then ends with it.
    void NavigateTo(LPCWSTR path);

    // Blocks a worker until every load asked for so far has ended (loaded or
    // failed) or timeoutMs has passed; TRUE when they ended. Never call it on the
    // UI thread, which does the loading.
    BOOL WaitForNavigation(DWORD timeoutMs);

    // Runs then on the UI thread once every load asked for so far has ended (at once
    // when they have, or when there is no view); dropped when the view goes while
    // it waits.
    // Callable from any thread; it never blocks.
    void WhenLoaded(std::function<void()> then);

    // Tests: while held, the loads that reach the UI thread wait there unstarted;
    // releasing starts them in order. The program never holds them.
    static void HoldLoads(bool hold);

    // The view itself, null before creation or after its parent went; UI thread only.
    QWebEngineView* View() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
