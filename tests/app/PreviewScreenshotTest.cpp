// Screenshots of the preview page after a Standard job and an Advanced job, after
// a job that recovered only pictures, and of the page of a document whose
// paragraphs mix their runs' formatting, for a person to look at. They are taken only when asked for, under a real X server:
//
//   PARLOWEN_SCREENSHOT_DIR=$PWD/build/screenshots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/app_tests --gtest_filter='PreviewScreenshot*'
//   (one command line)
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "PreviewTestSupport.h"
#include "support/DocumentBuilder.h"

namespace {
using namespace testing_support;

// Paragraphs whose runs change formatting inside a sentence and inside a word,
// with a tab, line breaks, a centred and a numbered paragraph, a plain run after
// a bold heading, and a table with an empty cell.
std::string MixedFormattingDocumentXml() {
    const std::string heading = "<w:b/><w:sz w:val=\"32\"/>";
    return DocumentXml(
        ParagraphXml(RunXml("Mixed formatting", heading), " w:rsidR=\"1\"", "<w:jc w:val=\"center\"/>") +
        ParagraphXml(RunXml("This contains ", "", true) + RunXml("BOLD", "<w:b/>") + RunXml(", ", "", true) +
                     RunXml("ITALIC", "<w:i/>") + RunXml(" and ", "", true) + RunXml("BOTH", "<w:b/><w:i/>") +
                     RunXml(", as well as ", "", true) + RunXml("RED", "<w:color w:val=\"FF0000\"/>") +
                     RunXml(" and ", "", true) + RunXml("YELLOW", "<w:highlight w:val=\"yellow\"/>") + RunXml(" text.", "", true)) +
        ParagraphXml(RunXml("Back to normal, and an amount of 23 835 ", "", true) + RunXml("512,64", "<w:u w:val=\"single\"/>") +
                     RunXml(" split in the middle of a wo", "", true) + RunXml("rd.")) +
        ParagraphXml("<w:r><w:t>Name:</w:t><w:tab/><w:t>John</w:t></w:r>") +
        ParagraphXml("<w:r><w:t>12 High Street</w:t><w:br/><w:t>Springfield</w:t></w:r>") +
        ParagraphXml(RunXml("A numbered item of ", "", true) + RunXml("three", "<w:i/>") + RunXml(" runs"), " w:rsidR=\"1\"",
                     NumberingProperties()) +
        TableXml({{ParagraphXml(RunXml("Amount ", "<w:b/>", true) + RunXml("in") + RunXml(" words", "", true)), ParagraphXml("")},
                  {ParagraphXml(RunXml("South")), ParagraphXml(RunXml("950"))}}));
}
}  // namespace

class PreviewScreenshotTest : public PreviewPageTest {
protected:
    void SetUp() override {
        PreviewPageTest::SetUp();
        m_folder = qEnvironmentVariable("PARLOWEN_SCREENSHOT_DIR");
        if (m_folder.isEmpty()) GTEST_SKIP() << "set PARLOWEN_SCREENSHOT_DIR to take the screenshots";
        QDir().mkpath(m_folder);
    }

    void TakeScreenshot(int mode, const QString& name, bool withDocument = true,
                        const std::string& documentXml = SampleDocumentXml()) {
        Open(mode, BuildDamagedPackage(ThreePictures(), withDocument, documentXml));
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

TEST_F(PreviewScreenshotTest, OfAParagraphOfMixedFormatting) {
    TakeScreenshot(1, QStringLiteral("preview-mixed-formatting.png"), true, MixedFormattingDocumentXml());
}

TEST_F(PreviewScreenshotTest, AfterAnAdvancedJob) { TakeScreenshot(2, QStringLiteral("preview-advanced.png")); }

TEST_F(PreviewScreenshotTest, AfterOnlyPicturesWereRecovered) {
    TakeScreenshot(2, QStringLiteral("preview-images-only.png"), false);
}
