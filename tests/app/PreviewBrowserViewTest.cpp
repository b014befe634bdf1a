// The browser view: loads local HTML and MHTML files when a worker asks, reads
// pages without a character set as UTF-8, and runs no script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <atomic>
#include <thread>

#include "platform/ui/BrowserView.h"
#include "TestSupport.h"

using testing_support::TempFolder;
using testing_support::WriteFileBytes;

namespace {

QApplication* EnsureApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    PrepareBrowserEngine();
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Runs the UI thread's loop until done() holds or the time is up.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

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
    const CString page = folder.Join(L"out put.html");
    // "Grüße" as UTF-8 bytes, with no character set declared.
    ASSERT_TRUE(WriteFileBytes(page, "<Html><body><p>Gr\xC3\xBC\xC3\x9F" "e</p><script>document.body.innerHTML='scripted'</script></body> </html>"));
    QWidget parent;
    parent.resize(780, 487);
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateBrowserView(kPreviewStyle, 8, 100, 510, 420, &parent, 32772));
    parent.show();
    EXPECT_EQ(browser.View()->parentWidget()->geometry(), QRect(8, 100, 502, 320));

    std::atomic<bool> waited{false};
    std::atomic<BOOL> ended{FALSE};
    std::thread worker([&] {
        browser.NavigateTo(page);
        ended = browser.WaitForNavigation(30000);
        waited = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return waited.load(); }, 40000));
    worker.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(PlainText(browser.View()), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"));
}

TEST(PreviewBrowserView, LoadsMhtml) {
    EnsureApplication();
    TempFolder folder;
    const CString page = folder.Join(L"temp.mht");
    ASSERT_TRUE(WriteFileBytes(page,
        "From: <Saved by Parlowen>\r\n"
        "Subject: wait\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"B\"; type=\"text/html\"\r\n"
        "\r\n"
        "--B\r\n"
        "Content-Type: text/html; charset=\"utf-8\"\r\n"
        "Content-Location: file:///wait.html\r\n"
        "\r\n"
        "<html><body><p>Please wait</p><img src=\"file:///wait.gif\"></body></html>\r\n"
        "--B\r\n"
        "Content-Type: image/gif\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Location: file:///wait.gif\r\n"
        "\r\n"
        "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\r\n"
        "--B--\r\n"));
    QWidget parent;
    parent.resize(780, 487);
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateBrowserView(kPreviewStyle, 8, 100, 510, 420, &parent, 32772));
    parent.show();
    browser.NavigateTo(page);
    std::atomic<bool> waited{false};
    std::thread worker([&] {
        browser.WaitForNavigation(30000);
        waited = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return waited.load(); }, 40000));
    worker.join();
    EXPECT_EQ(PlainText(browser.View()), QStringLiteral("Please wait"));
}
