// Screenshots of the preview page after a Standard job and an Advanced job, and
// after a job that recovered only pictures, for a person to look at. They are taken only when asked for, under a real X server:
//
//   PARLOWEN_SCREENSHOT_DIR=$PWD/build/screenshots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/app_tests --gtest_filter='PreviewScreenshot*'
//   (one command line)
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "PreviewTestSupport.h"

class PreviewScreenshotTest : public PreviewPageTest {
protected:
    void SetUp() override {
        PreviewPageTest::SetUp();
        m_folder = qEnvironmentVariable("PARLOWEN_SCREENSHOT_DIR");
        if (m_folder.isEmpty()) GTEST_SKIP() << "set PARLOWEN_SCREENSHOT_DIR to take the screenshots";
        QDir().mkpath(m_folder);
    }

    void TakeScreenshot(int mode, const QString& name, bool withDocument = true) {
        Open(mode, BuildDamagedPackage(ThreePictures(), withDocument));
        WaitForJob();
        // Let the view paint what it loaded.
        Pump(1500);
        QWidget* window = m_page->GetWidget();
        QPixmap shot;
        if (QScreen* screen = window->screen(); screen && QGuiApplication::platformName() != QLatin1String("offscreen")) {
            shot = screen->grabWindow(window->winId());
        } else {
            shot = window->grab();
        }
        const QString path = m_folder + QLatin1Char('/') + name;
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        EXPECT_EQ(shot.size(), QSize(780, 487));
        ClosePage();
    }

    QString m_folder;
};

TEST_F(PreviewScreenshotTest, AfterAStandardJob) { TakeScreenshot(1, QStringLiteral("preview-standard.png")); }

TEST_F(PreviewScreenshotTest, AfterAnAdvancedJob) { TakeScreenshot(2, QStringLiteral("preview-advanced.png")); }

TEST_F(PreviewScreenshotTest, AfterOnlyPicturesWereRecovered) {
    TakeScreenshot(2, QStringLiteral("preview-images-only.png"), false);
}
