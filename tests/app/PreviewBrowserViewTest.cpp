// The browser view: loads local HTML and MHTML files when a worker asks, reads
// pages without a character set as UTF-8, and runs no script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/BrowserView.h"
#include "TestSupport.h"
#include "WorkFolderTestSupport.h"

using testing_support::TempFolder;
using testing_support::WriteFileBytes;

namespace {

// Reuses the process's existing QApplication, so every test shares one that is never deleted;
// otherwise it keeps any QT_QPA_PLATFORM already set, or falls back to offscreen so the tests run
// without a display, and calls PrepareBrowserEngine before the application is constructed.
QApplication* EnsureApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    PrepareBrowserEngine();
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Runs the UI thread's loop until done() holds or the time is up.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    // done() is checked before the clock, so a condition that already holds returns true even with
    // a zero timeout; false means the time ran out.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        // Each pass handles events for at most 20 ms, so the timeout is overshot by at most about
        // that much.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// toPlainText answers through a callback that runs on the UI thread, so the loop has to spin until
// it arrives; if the 20 s spin runs out, the result is an empty string.
QString PlainText(QWebEngineView* view) {
    QString text;
    bool ready = false;
    view->page()->toPlainText([&](const QString& result) {
        text = result;
        ready = true;
    });
    SpinUntil([&] { return ready; });
    return text;
}

constexpr DWORD kPreviewStyle = 0x54800000;  // child, visible, clipping siblings, border

}  // namespace

TEST(PreviewBrowserView, LoadsHtmlAskedForByAWorkerAsUtf8) {
    EnsureApplication();
    TempFolder folder;
    // The space in the file name checks that a local path with a space still loads.
    const CString page = folder.Join(L"out put.html");
    // "Grüße" as UTF-8 bytes, with no character set declared.
    ASSERT_TRUE(WriteFileBytes(page, "<Html><body><p>Gr\xC3\xBC\xC3\x9F" "e</p><script>document.body.innerHTML='scripted'</script></body> </html>"));
    QWidget parent;
    parent.resize(780, 487);
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateBrowserView(kPreviewStyle, 8, 100, 510, 420, &parent, 32772));
    parent.show();
    // The last two numbers are right and bottom edges, not a size: 510 - 8 = 502 wide and 420 -
    // 100 = 320 high.
    EXPECT_EQ(browser.View()->parentWidget()->geometry(), QRect(8, 100, 502, 320));

    std::atomic<bool> waited{false};
    std::atomic<BOOL> ended{FALSE};
    std::thread worker([&] {
        browser.NavigateTo(page);
        ended = browser.WaitForNavigation(30000);
        waited = true;
    });
    // The 40 s spin outlasts the worker's 30 s wait, so the worker always ends before the spin
    // gives up, and the UI thread keeps serving the view meanwhile.
    ASSERT_TRUE(SpinUntil([&] { return waited.load(); }, 40000));
    worker.join();
    EXPECT_TRUE(ended);
    // Only the paragraph's text is expected: had the script run, the body would read "scripted".
    EXPECT_EQ(PlainText(browser.View()), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"));
}

// Runs the UI thread's loop while a worker waits for the view's loads.
BOOL WaitFromWorker(SimpleBrowser& browser) {
    // ended is read only after join, which orders the worker's write before the read; the spin's
    // result is ignored because join waits out the worker's own 30 s limit anyway.
    std::atomic<bool> waited{false};
    BOOL ended = FALSE;
    std::thread worker([&] {
        ended = browser.WaitForNavigation(30000);
        waited = true;
    });
    SpinUntil([&] { return waited.load(); }, 40000);
    worker.join();
    return ended;
}

// Runs the event loop instead of sleeping, so the view can load and paint during the pause;
// SpinUntil's default caps it at 20 s.
void Pause(int ms) {
    QElapsedTimer timer;
    timer.start();
    SpinUntil([&] { return timer.elapsed() > ms; });
}

// A 50 x 50 PNG filled with one colour, returned as raw bytes.
std::string PngBytes(QRgb colour) {
    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(PreviewBrowserView, ShowsAnMhtmlPageWithItsPicture) {
    EnsureApplication();
    TempFolder folder;
    const CString page = folder.Join(L"temp.mht");
    // The picture goes into the archive base64-encoded, as its part's Content-Transfer-Encoding
    // says; 0xFFFF0000 is opaque red.
    const std::string png = QByteArray::fromStdString(PngBytes(0xFFFF0000)).toBase64().toStdString();
    ASSERT_TRUE(WriteFileBytes(page,
        "From: <Saved by Parlowen>\r\n"
        "Subject: wait\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"B\"; type=\"text/html\"\r\n"
        "\r\n"
        "--B\r\n"
        "Content-Type: text/html; charset=\"utf-8\"\r\n"
        "Content-Location: http://parlowen/wait.htm\r\n"
        "\r\n"
        "<html><body style=\"margin:0\"><img src=\"http://parlowen/wait.png\" width=\"50\" height=\"50\">"
        "<p>Please wait</p></body></html>\r\n"
        "--B\r\n"
        "Content-Type: image/png\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Location: http://parlowen/wait.png\r\n"
        "\r\n" + png + "\r\n"
        "--B--\r\n"));
    QWidget parent;
    parent.resize(780, 487);
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateBrowserView(kPreviewStyle, 8, 100, 510, 420, &parent, 32772));
    parent.show();
    browser.NavigateTo(page);
    ASSERT_TRUE(WaitFromWorker(browser));
    EXPECT_EQ(PlainText(browser.View()), QStringLiteral("Please wait"));
    // The picture comes from the archive itself, although remote requests are off.
    Pause(500);
    const QImage shot = parent.grab().toImage();
    // With margin:0 the picture starts at the view's top-left: 8 + 1 border pixel + 20 gives x =
    // 29, and 100 + 1 + 20 gives y = 121, well inside the red square.
    EXPECT_EQ(shot.pixel(8 + 1 + 20, 100 + 1 + 20), 0xFFFF0000u);
}

// Any fetch of the image or the stylesheet would reach the local server and leave a pending
// connection behind.
TEST(PreviewBrowserView, MakesNoRemoteRequest) {
    EnsureApplication();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    TempFolder folder;
    const CString page = folder.Join(L"output.html");
    // listen() picked a free port, so the URL is built from serverPort().
    const std::string url = "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/x.png";
    ASSERT_TRUE(WriteFileBytes(page, "<Html><body><p>text</p><img src=\"" + url + "\"><link rel=\"stylesheet\" href=\"" +
                                         url + "\"></body> </html>"));
    QWidget parent;
    parent.resize(780, 487);
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateBrowserView(kPreviewStyle, 8, 100, 510, 420, &parent, 32772));
    browser.NavigateTo(page);
    ASSERT_TRUE(WaitFromWorker(browser));
    // Gives a late request time to arrive before the server is checked.
    Pause(300);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_EQ(PlainText(browser.View()), QStringLiteral("text"));
}

// With no view, a navigation has nothing to wait for, so the wait ends with TRUE at once.
TEST(PreviewBrowserView, WithoutAViewRequestsEndAtOnce) {
    EnsureApplication();
    SimpleBrowser browser;
    browser.NavigateTo(L"/nonexistent/output.html");
    EXPECT_TRUE(WaitFromWorker(browser));
    EXPECT_EQ(browser.View(), nullptr);
    QWidget parent;
    // 5, 5 lies left of and above 10, 10, so the area is negative and creation fails; a null
    // parent fails too.
    EXPECT_FALSE(browser.CreateBrowserView(kPreviewStyle, 10, 10, 5, 5, &parent, 32772));
    EXPECT_FALSE(browser.CreateBrowserView(kPreviewStyle, 8, 100, 510, 420, nullptr, 32772));
}

// The view is a child of parent, so it goes when the block ends; the browser must notice this,
// report no view, and end the pending wait with TRUE.
TEST(PreviewBrowserView, AViewThatGoesWithItsParentEndsTheWait) {
    EnsureApplication();
    TempFolder folder;
    const CString page = folder.Join(L"output.html");
    ASSERT_TRUE(WriteFileBytes(page, "<Html><body><p>x</p></body> </html>"));
    SimpleBrowser browser;
    {
        QWidget parent;
        ASSERT_TRUE(browser.CreateBrowserView(kPreviewStyle, 8, 100, 510, 420, &parent, 32772));
        browser.NavigateTo(page);
    }
    EXPECT_EQ(browser.View(), nullptr);
    EXPECT_TRUE(WaitFromWorker(browser));
}

class PreviewWaitPageTest : public PrivateTempTest {};

TEST_F(PreviewWaitPageTest, ThePleaseWaitPageShowsItsAnimation) {
    EnsureApplication();
    CString path;
    ASSERT_TRUE(m_app.WriteWaitPage(path));
    QWidget parent;
    parent.resize(780, 487);
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateBrowserView(kPreviewStyle, 8, 100, 510, 420, &parent, 32772));
    parent.show();
    browser.NavigateTo(path);
    ASSERT_TRUE(WaitFromWorker(browser));
    Pause(500);
    // Somewhere in the view the dots of the animation are drawn in a dark colour.
    const QImage shot = parent.grab(QRect(9, 101, 500, 318)).toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 100);
}

// A page asked for while the one before it may still be loading ends the wait only
// when it has loaded, and that end does come: a view whose end never came kept the
// work folder until the page was left. The second request follows the first at
// stepped delays, so that some land in each stage of the first load.
TEST_F(PreviewWaitPageTest, APageAskedForWhileTheWaitPageLoadsEndsWithItsOwnLoad) {
    EnsureApplication();
    CString waitPage;
    ASSERT_TRUE(m_app.WriteWaitPage(waitPage));
    TempFolder folder;
    QWidget parent;
    parent.resize(780, 487);
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateBrowserView(kPreviewStyle, 8, 100, 510, 420, &parent, 32772));
    parent.show();
    // Twenty-one delays, 0, 3, ... 60 ms, each with its own file named after the delay, so the
    // text read back shows which page loaded.
    for (int delayMs = 0; delayMs <= 60; delayMs += 3) {
        SCOPED_TRACE(delayMs);
        const std::string text = "after " + std::to_string(delayMs);
        const CString after = folder.Join(CString(std::to_wstring(delayMs).c_str()) + L".html");
        ASSERT_TRUE(WriteFileBytes(after, "<html><body><p>" + text + "</p></body></html>"));
        std::atomic<bool> asked{false};
        // Both requests come from a worker, as in the page's jobs; the UI thread spins until the
        // second has been given.
        std::thread worker([&] {
            browser.NavigateTo(waitPage);
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            browser.NavigateTo(after);
            asked = true;
        });
        SpinUntil([&] { return asked.load(); });
        worker.join();
        bool loaded = false;
        // Registered after both requests, the callback must still fire, and it must fire for the
        // later page: the text checked is the later page's, not the wait page's.
        browser.WhenLoaded([&loaded] { loaded = true; });
        ASSERT_TRUE(SpinUntil([&] { return loaded; }, 30000)) << "the later page's load never ended";
        EXPECT_EQ(PlainText(browser.View()), QString::fromStdString(text));
    }
}
