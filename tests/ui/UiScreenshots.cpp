// Screenshots of the wizard for a person to look at (not compared pixel by pixel):
// the first page, the recovery-mode page, the Help menu's About box and the close
// question, each as the screen shows it. Run under Xvfb:
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/tests/ui_screenshots <folder>
// It drives the real start-up (CParlowenApp::InitInstance with the first page's
// modal loop) from timers, as a user would click.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "app/ParlowenApp.h"
#include "app/pages/CParlowenDlg.h"
#include "app/pages/CQuorvixRecoveryModeDlg.h"
#include "platform/ui/BrowserView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/UiThread.h"

namespace {

QString g_folder;
int g_failures = 0;

// What the screen shows of the window, or the widget's own drawing where the
// screen cannot be read.
void Save(QWidget* window, const char* name) {
    if (!window) {
        std::fprintf(stderr, "ui_screenshots: no window for %s\n", name);
        ++g_failures;
        return;
    }
    QApplication::processEvents();
    QPixmap shot;
    if (QScreen* screen = window->screen()) shot = screen->grabWindow(window->winId());
    if (shot.isNull() || shot.size() != window->size()) shot = window->grab();
    QString path = g_folder + "/" + name + ".png";
    if (!shot.save(path)) {
        std::fprintf(stderr, "ui_screenshots: cannot write %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Runs step once the event loop has drawn what the last step changed.
void Later(int ms, std::function<void()> step) { QTimer::singleShot(ms, std::move(step)); }

void ClickButtonOf(QWidget* box, const QString& text) {
    for (auto* button : box->findChildren<QAbstractButton*>())
        if (button->text() == text) return button->click();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_screenshots <folder>\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);
    testing_support::TempFolder temp;  // the work folder and the sample file live here
    ::setenv("TMPDIR", temp.NativePath().c_str(), 1);
    CString sample = temp.Path() + L"Quarterly report.docx";
    testing_support::WriteFileBytes(sample, "PK");

    PrepareBrowserEngine();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtUiThreadBridge();
    CParlowenApp app;
    g_singleInstanceMutexError = 0;

    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "ui_screenshots: the wizard did not answer in time\n");
        ++g_failures;
        QuitAllModalLoops();
    });
    watchdog.start(30000);

    Later(400, [&] {
        auto* first = dynamic_cast<CParlowenDlg*>(app.m_pMainWnd);
        if (!first) return QuitAllModalLoops();
        first->m_editFilePath.SetWindowText(sample);
        Later(200, [&, first] {
            Save(first->GetWidget(), "1-first-page");
            first->m_btnNext.Click();
            Later(400, [&, first] {
                CQuorvixRecoveryModeDlg* recovery = first->m_pRecoveryModeDlg;
                Save(recovery ? recovery->GetWidget() : nullptr, "2-recovery-mode-page");
                if (!recovery) return QuitAllModalLoops();
                // The About box runs modally from the Help menu; its shot is taken
                // from inside its loop.
                Later(400, [] {
                    CDialog* about = CDialog::GetInnermostModalDialog();
                    Save(about ? about->GetWidget() : nullptr, "3-about-box");
                    if (about) about->EndDialog(IDOK);
                });
                SetPopupMenuHook([](HMENU) -> UINT { return 32773; });
                recovery->m_btnHelp.Click();
                SetPopupMenuHook(nullptr);
                // The close question, answered Yes, ends the program's loop.
                Later(400, [] {
                    QWidget* box = QApplication::activeModalWidget();
                    Save(box, "4-close-question");
                    if (box) ClickButtonOf(box, "Yes");
                    else QuitAllModalLoops();
                });
                recovery->m_btnClose.Click();
            });
        });
    });

    app.InitInstance();
    app.ExitInstance();
    ShutDownUiThreadBridge();
    return g_failures == 0 ? 0 : 1;
}
