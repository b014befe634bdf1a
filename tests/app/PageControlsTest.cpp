// The window layer's pieces on their own: dialog templates, menus, progress bars,
// list views with image lists, and themed buttons, as the pages rely on them.
#include "PageTestSupport.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/HtmlHelp.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Shell.h"
#include "res/ui/UiResourceIds.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <map>
#include <numeric>
#include <thread>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

namespace {

// Per the assertions, the header reads DIALOG, id, width, height, style and extended style. Each
// control line reads kind, id, x, y, width, height, style and quoted text. Lines starting with '#'
// are skipped. Styles are either names joined by '|' or hexadecimal numbers. In the quoted text \"
// is a quote, and the text is decoded as UTF-8, so the bytes C3 A9 become é.
TEST(DialogTemplateText, ParsesHeaderControlsStylesAndQuotedTexts) {
    auto parsed = ParseDialogTemplate(
        "# a comment\n"
        "DIALOG 7 520 300 WS_POPUP|WS_BORDER WS_EX_APPWINDOW\n"
        "LISTVIEW 1021 7 76 505 168 0x50810801 \"\"\n"
        "LTEXT -1 1 2 3 4 0 \"say \\\"hi\\\" \xC3\xA9\"\n");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->id, 7u);
    EXPECT_EQ(parsed->style, WS_POPUP | WS_BORDER);
    EXPECT_EQ(parsed->exStyle, WS_EX_APPWINDOW);
    ASSERT_EQ(parsed->controls.size(), 2u);
    EXPECT_EQ(parsed->controls[0].style, 0x50810801u);
    EXPECT_EQ(parsed->controls[0].cx, 505);
    // A control id may be -1.
    EXPECT_EQ(parsed->controls[1].id, -1);
    EXPECT_EQ(parsed->controls[1].text, CString(L"say \"hi\" \u00e9"));
}

// Each malformed template yields no result at all, not a partial one; the trailing comments name
// each fault.
TEST(DialogTemplateText, RefusesMalformedTemplates) {
    const char* bad[] = {
        "",                                                          // no header
        "PUSHBUTTON 1 0 0 1 1 0 \"x\"\n",                            // control before header
        "DIALOG 1 10 10 WS_POPUP 0\nKNOB 1 0 0 1 1 0 \"x\"\n",       // unknown kind
        "DIALOG 1 10 10 WS_POPUP 0\nPUSHBUTTON 1 0 0 1 1 0 \"x\n",   // open quote
        "DIALOG 1 10 10 WS_NOSUCH 0\n",                              // unknown style
        "DIALOG 1 10 10 WS_POPUP 0\nEDIT 1 0 0 1\n",                 // short line
        "DIALOG 1 10 10 WS_POPUP 0\nDIALOG 2 10 10 WS_POPUP 0\n",    // two headers
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseDialogTemplate(text).has_value());
    }
}

// Every page loads from the compiled-in templates. The About box is 220 by 120-something units and
// every other page 520 by 300. An id with no template gives no result.
TEST(DialogTemplateText, EveryPageTemplateIsCompiledIn) {
    for (unsigned id : {IDD_PARLOWEN_DIALOG, IDD_SAVE_FILES, IDD_ADD_MULTIPLE_FILES, IDD_FILE_PREVIEW,
                        IDD_RECOVERY_MODE, IDD_ABOUTBOX}) {
        SCOPED_TRACE(id);
        auto loaded = LoadDialogTemplate(id);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->cx, id == IDD_ABOUTBOX ? 220 : 520);
        EXPECT_EQ(loaded->cy, id == IDD_ABOUTBOX ? 124 : 300);
        EXPECT_EQ((loaded->style & WS_VISIBLE) != 0, id == IDD_PARLOWEN_DIALOG) << "only the first page starts visible";
    }
    EXPECT_FALSE(LoadDialogTemplate(999).has_value());
}

// Horizontal units scale by exactly 1.5, so 520 maps to 780. The vertical scale is not a whole
// number, so the pairs 300 to 487 and 49 to 79 pin down its rounding.
TEST(DialogUnits, MapToPixelsAtTheDialogFont) {
    EXPECT_EQ(DialogUnitsToPixelsX(520), 780);
    EXPECT_EQ(DialogUnitsToPixelsY(300), 487);
    EXPECT_EQ(DialogUnitsToPixelsY(49), 79);
}

// The menu resource has one popup with two items. A second sub-menu and a menu id with no resource
// both come back null.
TEST(Menus, TheHelpMenuHasHelpAndAbout) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MENU_HELP));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menu.GetMenuString(0), CString(L"Menu_Help"));
    ASSERT_EQ(popup->GetMenuItemCount(), 2);
    EXPECT_EQ(popup->GetMenuItemID(0), 32771u);
    EXPECT_EQ(popup->GetMenuString(0), CString(L"Help"));
    EXPECT_EQ(popup->GetMenuItemID(1), 32773u);
    EXPECT_EQ(popup->GetMenuString(1), CString(L"About"));
    EXPECT_EQ(menu.GetSubMenu(1), nullptr);
    EXPECT_EQ(LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(174)), nullptr);
}

// ---- calls from workers ----

// A window that records, on the UI thread only, which worker sent what.
class RecordingWindow : public CMessageTarget {
public:
    // Receives every WM_USER a worker sends, with the worker's index in wParam and its message
    // number in lParam.
    LRESULT WindowProc(UINT, WPARAM worker, LPARAM sequence) override {
        // Any call on a thread other than the application's main thread is noted, so the test can
        // prove handlers run only there.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
        // Only worker 0's message number modalAt opens the nested loop.
        if (modalAt >= 0 && sequence == modalAt && worker == 0) {
            // A handler that runs a modal loop (as a message box does): the other
            // workers' calls must still be served meanwhile.
            QEventLoop loop;
            // Runs inside the nested loop. It pumps events until the other workers' calls have
            // been served, then ends the loop, and the handler carries on.
            QTimer::singleShot(0, [&] {
                othersServedMeanwhile = PumpEventsUntil([&] { return served.load() >= othersNeeded; }, 10000);
                loop.quit();
            });
            loop.exec();
        }
        // Recorded after the nested loop returns, so worker 0's message 10 lands after the
        // others'. Each worker's own order still holds because that worker waits in SendMessageW
        // meanwhile.
        seen[worker].push_back(static_cast<long>(sequence));
        ++served;
        // Each result is the message number plus one, so a worker can tell it received its own
        // handler's answer and not another's.
        return sequence + 1;
    }
    std::map<WPARAM, std::vector<long>> seen;
    std::atomic<long> served{0};
    bool offThread = false;
    bool othersServedMeanwhile = false;
    // -1 means no handler opens a modal loop.
    long modalAt = -1;
    // How many calls must be served in total before the nested loop may end.
    long othersNeeded = 0;
};

struct WorkerCalls {
    long count = 0;
    bool everyResultRight = true;
};

// Several workers at once, each waiting for every handler it caused: each worker's
// messages arrive in its own order, none is lost, and each returns its handler's
// result. One handler runs a modal loop while the others keep sending.
TEST_F(PageTest, ManyWorkersSendAtOnceAndEachGetsItsOwnAnswers) {
    struct Case {
        const char* name;
        int workers;
        long messages;
        bool modalHandler;
    };
    const Case cases[] = {{"one worker", 1, 20000, false},
                          {"four workers", 4, 5000, false},
                          {"a modal loop inside a handler", 3, 2000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        if (c.modalHandler) {
            window.modalAt = 10;
            // Worked number: with 3 workers of 2000 messages, 10 + 2 × 2000 = 4010. That is worker
            // 0's messages 0 to 9 plus every message of the two others, all served while worker 0
            // waits at message 10.
            window.othersNeeded = 10 + (c.workers - 1) * c.messages;
        }
        // Gives the window a handle that SendMessageW from the worker threads can reach.
        HWND handle = RegisterWindowHandle(&window);
        std::vector<WorkerCalls> calls(static_cast<std::size_t>(c.workers));
        std::atomic<int> finished{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < c.workers; ++w) {
            workers.emplace_back([&, w] {
                for (long i = 0; i < c.messages; ++i) {
                    // Blocks this worker until the UI thread has run the handler and returned its
                    // result.
                    if (SendMessageW(handle, WM_USER, static_cast<WPARAM>(w), i) != i + 1)
                        calls[static_cast<std::size_t>(w)].everyResultRight = false;
                    ++calls[static_cast<std::size_t>(w)].count;
                }
                ++finished;
            });
        }
        // The main thread must pump events here, or every worker would wait forever for its
        // handlers.
        EXPECT_TRUE(PumpEventsUntil([&] { return finished.load() == c.workers; }, 60000));
        // Joined only after pumping, since joining first would leave the workers' calls unserved.
        for (std::thread& t : workers) t.join();
        // Unregistered before the window goes out of scope.
        UnregisterWindowHandle(handle);
        EXPECT_FALSE(window.offThread);
        if (c.modalHandler) EXPECT_TRUE(window.othersServedMeanwhile) << "the other workers waited for the modal loop";
        EXPECT_EQ(window.served.load(), c.workers * c.messages);
        for (int w = 0; w < c.workers; ++w) {
            std::vector<long> expected(static_cast<std::size_t>(c.messages));
            // Each worker's expected sequence is 0 to messages - 1, in order.
            std::iota(expected.begin(), expected.end(), 0L);
            EXPECT_EQ(window.seen[static_cast<WPARAM>(w)], expected) << "worker " << w;
            EXPECT_TRUE(calls[static_cast<std::size_t>(w)].everyResultRight) << "worker " << w;
        }
    }
}

// The preview page's template holds both kinds of list and the progress bar.
class ControlsTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // The preview page's template supplies both lists, the progress bar and the next button.
        ASSERT_TRUE(m_page.Create(IDD_FILE_PREVIEW));
        DDX();
    }
    // Attaches each member to the page's control of that id.
    void DDX() {
        CDataExchange dx(&m_page, FALSE);
        DDX_Control(&dx, 1015, m_report);
        DDX_Control(&dx, 1002, m_icons);
        DDX_Control(&dx, IDC_PROGRESS, m_progress);
        DDX_Control(&dx, IDC_BTN_NEXT, m_next);
    }
    CBCGPDialog m_page{IDD_FILE_PREVIEW};
    CBCGPListCtrl m_report;
    CBCGPListCtrl m_icons;
    CBCGPProgressCtrl m_progress;
    CBCGPButton m_next;
};

TEST_F(ControlsTest, ProgressBarKeepsA32BitRangeAndIgnoresNothing) {
    auto* bar = qobject_cast<QProgressBar*>(m_progress.GetWidget());
    ASSERT_NE(bar, nullptr);
    // SetPos returns the previous position, which is why SetPos(500) is expected to return 0.
    m_progress.SendMessage(PBM_SETPOS, 0);
    m_progress.SendMessage(PBM_SETRANGE32, 0, 1000);
    EXPECT_EQ(m_progress.GetPos(), 0);
    EXPECT_EQ(m_progress.SetPos(500), 0);
    EXPECT_TRUE(PumpEventsUntil([&] { return bar->value() == 500; }, 2000)) << "the bar shows the position";
    m_progress.SetRange32(0, 5000000);  // a long document scanned byte by byte
    EXPECT_TRUE(PumpEventsUntil([&] { return bar->maximum() == 5000000; }, 2000));
    m_progress.SetPos(4999999);
    EXPECT_EQ(m_progress.GetPos(), 4999999);
    m_progress.SetPos(7000000);
    // 7000000 lies above the range's top of 5000000, so the stored position is 5000000.
    EXPECT_EQ(m_progress.GetPos(), 5000000) << "clamped to the range, as the system does";
    m_progress.SetRange32(0, 0);
    // With FALSE, PBM_GETRANGE returns the high limit, here 0.
    EXPECT_EQ(m_progress.SendMessage(PBM_GETRANGE, FALSE), 0);
    // A QProgressBar whose minimum equals its maximum shows a busy indicator, so an empty range
    // must not reach the widget unchanged.
    EXPECT_NE(bar->minimum(), bar->maximum()) << "no busy indicator for an empty range";
}

// A job reports its position far more often than a screen shows frames: the bar
// takes a whole burst in and shows only where it ended.
TEST_F(ControlsTest, ProgressBarShowsABurstOfPositionsOnce) {
    auto* bar = qobject_cast<QProgressBar*>(m_progress.GetWidget());
    ASSERT_NE(bar, nullptr);
    m_progress.SetRange32(0, 100000);
    // Lets the range change reach the widget before counting, so it is not counted as a change of
    // value.
    Pump(50);
    int shown = 0;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] { ++shown; });
    // The whole burst is set without pumping events in between.
    for (int pos = 1; pos <= 100000; ++pos) m_progress.SetPos(pos);
    EXPECT_EQ(m_progress.GetPos(), 100000) << "the control knows every position at once";
    EXPECT_EQ(shown, 0) << "nothing painted inside the burst";
    EXPECT_TRUE(PumpEventsUntil([&] { return bar->value() == 100000; }, 2000));
    // After pumping, the widget changed value exactly once, to the last position.
    EXPECT_EQ(shown, 1);
}

TEST_F(ControlsTest, ReportListKeepsOrderSelectionAndColumns) {
    // InsertColumn returns the new column's index.
    EXPECT_EQ(m_report.InsertColumn(0, L"File Name", LVCFMT_LEFT, 700), 0);
    auto* tree = qobject_cast<QTreeWidget*>(m_report.GetWidget());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->headerItem()->text(0), QString("File Name"));
    EXPECT_EQ(tree->columnWidth(0), 700);
    for (int i = 0; i < 5; ++i) {
        CString name;
        name.Format(L"/f/%d.docx", i);
        // Each item is inserted at the current count, so it appends and gets index i.
        EXPECT_EQ(m_report.InsertItem(LVIF_TEXT | LVIF_IMAGE, m_report.GetItemCount(), name, 0, 0, 0, 0), i);
    }
    EXPECT_EQ(m_report.GetItemCount(), 5);
    EXPECT_EQ(m_report.GetNextItem(-1, LVNI_SELECTED), -1);
    m_report.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_report.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_report.GetSelectedCount(), 2u);
    // The file-list page's removal: delete the first selected item until none is left.
    for (int item = m_report.GetNextItem(-1, LVNI_SELECTED); item != -1; item = m_report.GetNextItem(-1, LVNI_SELECTED))
        m_report.DeleteItem(item);
    // Items 1 and 3 are gone, leaving 0, 2 and 4. The loop asks for the first selected item again
    // after each delete because the later indexes shift down.
    ASSERT_EQ(m_report.GetItemCount(), 3);
    EXPECT_EQ(m_report.GetItemText(0, 0), CString(L"/f/0.docx"));
    EXPECT_EQ(m_report.GetItemText(1, 0), CString(L"/f/2.docx"));
    EXPECT_EQ(m_report.GetItemText(2, 0), CString(L"/f/4.docx"));
    EXPECT_TRUE(m_report.EnsureVisible(2, FALSE));
    // No item 7 exists, so nothing is deleted.
    EXPECT_FALSE(m_report.DeleteItem(7));
    // A batch goes in at its index in its own order, beside the rows inserted one by one.
    EXPECT_EQ(m_report.InsertItems(1, {L"/g/a.docx", L"/g/b.docx"}, 0), 1);
    // At this point the list holds 5 rows (3 + 2), so the appended row gets index 5.
    EXPECT_EQ(m_report.InsertItems(99, {L"/g/end.docx"}, 0), 5) << "an index past the end appends";
    // An empty batch inserts nothing and returns -1.
    EXPECT_EQ(m_report.InsertItems(0, {}, 0), -1);
    EXPECT_EQ(m_report.GetColumnTexts(0), (std::vector<CString>{L"/f/0.docx", L"/g/a.docx", L"/g/b.docx", L"/f/2.docx",
                                                                L"/f/4.docx", L"/g/end.docx"}));
    EXPECT_EQ(m_report.GetItemImage(2), 0);
    // A negative column gives no texts.
    EXPECT_TRUE(m_report.GetColumnTexts(-1).empty());
    m_report.SetExtendedStyle(m_report.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    // Worked number: gridlines 0x1, full-row select 0x20 and info tips 0x400 make 0x421, so the
    // list started with no extended style set.
    EXPECT_EQ(m_report.GetExtendedStyle(), 0x421u);
    EXPECT_TRUE(m_report.DeleteAllItems());
    EXPECT_EQ(m_report.GetItemCount(), 0);
}

// A log keeps its newest line in view as lines arrive; a list the user scrolled
// up stays where the user put it.
TEST_F(ControlsTest, ReportListShownToItsEndFollowsAppendedRows) {
    m_page.ShowWindow(SW_SHOW);
    m_report.ShowWindow(SW_SHOW);
    m_report.InsertColumn(0, L" ", LVCFMT_LEFT, 500);
    auto* tree = qobject_cast<QTreeWidget*>(m_report.GetWidget());
    ASSERT_NE(tree, nullptr);
    // True when the last row lies wholly inside the visible area.
    const auto lastRowShown = [&] {
        const QRect row = tree->visualItemRect(tree->topLevelItem(tree->topLevelItemCount() - 1));
        return row.isValid() && row.top() >= 0 && row.bottom() <= tree->viewport()->height();
    };
    // 300 rows overflow the list, so it has to scroll to keep the newest in view.
    for (int i = 0; i < 300; ++i) m_report.InsertItem(m_report.GetItemCount(), L"Image recovered...");
    EXPECT_TRUE(PumpEventsUntil(lastRowShown, 2000)) << "the newest line is in view";
    m_report.InsertItems(m_report.GetItemCount(), std::vector<CString>(200, L"batch"), -1);
    EXPECT_TRUE(PumpEventsUntil(lastRowShown, 2000)) << "the last line of a batch is in view";

    // Stands in for the user scrolling up; the pumps let the scroll and the later inserts take
    // effect.
    tree->scrollToTop();
    Pump(60);
    for (int i = 0; i < 50; ++i) m_report.InsertItem(m_report.GetItemCount(), L"more");
    Pump(100);
    EXPECT_EQ(tree->verticalScrollBar()->value(), 0) << "the user's place is kept";
    EXPECT_FALSE(lastRowShown());
}

TEST_F(ControlsTest, IconListShowsImageKOfItsImageListWithTheMaskTransparent) {
    CImageList images;
    // Created at 200 by 200, so a smaller picture added to it must be scaled.
    ASSERT_TRUE(images.Create(200, 200, ILC_COLOR32 | ILC_MASK, 1, 0));
    QImage white(50, 50, QImage::Format_RGB32);
    white.fill(Qt::white);
    white.setPixel(10, 10, qRgb(200, 0, 0));
    // White is the mask colour, so the white pixels become transparent; the red pixel keeps the
    // picture from being all mask.
    EXPECT_EQ(images.Add(white, RGB(255, 255, 255)), 0);
    QImage image = images.GetImage(0);
    EXPECT_EQ(image.size(), QSize(200, 200)) << "fitted to the list's size";
    EXPECT_EQ(qAlpha(image.pixel(199, 199)), 0) << "the mask colour is transparent";

    CBitmap document;
    ASSERT_TRUE(document.LoadBitmap(IDB_DOCUMENT_ICON));
    CImageList small;
    ASSERT_TRUE(small.Create(16, 16, ILC_COLOR16 | ILC_MASK, 1, 0));
    // Black is the mask here, so the icon's black corner pixel must come out transparent.
    EXPECT_EQ(small.Add(&document, RGB(0, 0, 0)), 0);
    EXPECT_EQ(qAlpha(small.GetImage(0).pixel(0, 15)), 0) << "the document icon's black corner";

    m_icons.SetImageList(&images, LVSIL_NORMAL);
    EXPECT_EQ(m_icons.InsertItem(0, L"image1.png", 0), 0);
    EXPECT_EQ(m_icons.GetItemImage(0), 0);
    EXPECT_EQ(m_icons.GetItemText(0, 0), CString(L"image1.png"));
    auto* list = qobject_cast<QListWidget*>(m_icons.GetWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->item(0)->icon().isNull());
    // The icon list takes its icon size from the image list it was given.
    EXPECT_EQ(list->iconSize(), QSize(200, 200));
}

TEST_F(ControlsTest, ThemedButtonImagesTooltipAndHotImage) {
    // Normal and hot images; the hot one replaces the normal one while the mouse is over the
    // button.
    m_next.SetImage(IDP_NEXT, IDP_NEXT_HOT);
    m_next.SetTooltip(L"Click next button to continue the application");
    auto* button = qobject_cast<QPushButton*>(m_next.GetWidget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->iconSize(), QSize(24, 24));
    QImage normal = button->icon().pixmap(24, 24).toImage();
    // Sent straight to the button, with no real mouse movement, to make it hot.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    QImage hot = button->icon().pixmap(24, 24).toImage();
    EXPECT_NE(normal, hot) << "the hot image shows under the mouse";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    // Leaving brings the normal image back, pixel for pixel.
    EXPECT_EQ(button->icon().pixmap(24, 24).toImage(), normal);
    EXPECT_EQ(m_next.GetTooltip(), CString(L"Click next button to continue the application"));
    EXPECT_EQ(button->toolTip(), QString("Click next button to continue the application"));
}

// The long tooltips of the icon buttons are broken into lines of at most the
// icon-button width (400 pixels with the tip's frame); a short one stays one line.
TEST_F(ControlsTest, IconButtonTooltipsWrapAtTheirWidth) {
    CButtonST info;
    CDataExchange dx(&m_page, FALSE);
    // The information button of the preview page, attached like the other controls.
    DDX_Control(&dx, 1005, info);
    const QFontMetrics metrics(QToolTip::font());
    struct Case {
        const wchar_t* text;
        bool severalLines;
    };
    const Case cases[] = {
        {L"Minimize", false},
        {L"Select this option to scan corrupt Docx file and create new repaired Docx file(Preview is not "
         L"available).",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
        info.SetTooltipText(c.text);
        const QString tip = info.GetWidget()->toolTip();
        // Plain text, so the tooltip is sized to its lines and not laid out as rich text.
        EXPECT_FALSE(Qt::mightBeRichText(tip)) << "plain lines, sized to their text";
        const QStringList lines = tip.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size() > 1, c.severalLines);
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), 400 - 8) << line.toStdString();
        EXPECT_EQ(lines.join(QLatin1Char(' ')), QString::fromWCharArray(c.text)) << "every word kept, in order";
        // The control returns the text as given, without the inserted line breaks.
        EXPECT_EQ(info.GetTooltipText(), CString(c.text));
    }
}

// The box shows a tick when checked, not only a change of colour.
TEST_F(ControlsTest, CheckedBoxShowsATick) {
    CBCGPDialog savePage{IDD_SAVE_FILES};
    ASSERT_TRUE(savePage.Create(IDD_SAVE_FILES));
    savePage.ShowWindow(SW_SHOW);
    auto* box = qobject_cast<QCheckBox*>(Control(savePage, 1011));
    ASSERT_NE(box, nullptr);
    // Counts the pixels darker than grey 80 inside the box's indicator rectangle.
    const auto darkPixelsInBox = [&] {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QImage image = box->grab().toImage();
        int dark = 0;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                if (qGray(image.pixel(x, y)) < 80) ++dark;
        return dark;
    };
    box->setChecked(false);
    const int unchecked = darkPixelsInBox();
    box->setChecked(true);
    // More than four extra dark pixels when checked: a tick, not only a change of colour.
    EXPECT_GT(darkPixelsInBox(), unchecked + 4);
}

// Help opens the help's own pages in a window of the program's own: the project's
// title and default topic, the contents' topics, links between the pages.
TEST_F(ControlsTest, HelpFileOpensInTheProgramsHelpWindow) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.Join(L"Guide.chm"), "ITSF"));
    // The pages are read from a folder named after the help file with ".help" in place of its
    // extension.
    ASSERT_TRUE(CreateDirectoryW(folder.Join(L"Guide.help")));
    const auto page = [&](const wchar_t* name, const std::string& text) {
        ASSERT_TRUE(testing_support::WriteFileBytes(folder.Join(L"Guide.help/") + name, text));
    };
    // Per the assertions below, the project file sets the window title and the first page shown.
    page(L"Guide.hhp", "[OPTIONS]\nDefault topic=start.htm\nTitle=Guide Help\n[FILES]\nstart.htm\n");
    // The contents list two topics; the second, "Saving", points at save.htm.
    page(L"Contents.hhc",
         "<UL><LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Start here\"><param name=\"Local\" "
         "value=\"start.htm\"></OBJECT>\n<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Saving\">"
         "<param name=\"Local\" value=\"save.htm\"></OBJECT></UL>");
    page(L"start.htm", "<html><body><p>Welcome aboard.</p><a href=\"save.htm\">save</a> "
                       "<a href=\"../outside.htm\">out</a></body></html>");
    page(L"save.htm", "<html><body><p>Choose a folder.</p></body></html>");
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.Join(L"outside.htm"), "<p>Not the help.</p>"));

    EXPECT_EQ(HtmlHelpPagesFolder(folder.Join(L"Guide.chm")), folder.Join(L"Guide.help/"));
    // A file without the help extension has no pages folder, and the empty string comes back.
    EXPECT_EQ(HtmlHelpPagesFolder(folder.Join(L"Guide.txt")), CString());
    const std::intptr_t result = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, L"open", folder.Join(L"Guide.chm"), nullptr, nullptr, SW_SHOWNORMAL));
    // By the ShellExecute convention, a result above 32 means success.
    EXPECT_GT(result, 32);
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("helpWindow") && w->isVisible()) window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString("Guide Help"));
    auto* contents = window->findChild<QListWidget*>(QStringLiteral("helpContents"));
    auto* text = window->findChild<QTextBrowser*>(QStringLiteral("helpPage"));
    ASSERT_NE(contents, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(contents->count(), 2);
    EXPECT_EQ(contents->item(1)->text(), QString("Saving"));
    EXPECT_TRUE(text->toPlainText().contains("Welcome aboard.")) << "the default topic";
    // A link leading out of the pages folder is ignored, and the current page stays.
    emit text->anchorClicked(QUrl(QStringLiteral("../outside.htm")));
    EXPECT_TRUE(text->toPlainText().contains("Welcome aboard.")) << "nothing outside the help's pages";
    emit text->anchorClicked(QUrl(QStringLiteral("save.htm")));
    EXPECT_TRUE(text->toPlainText().contains("Choose a folder."));
    // Following a link also selects that page's entry in the contents.
    EXPECT_EQ(contents->currentRow(), 1);
    window->close();
    // Lets the closed window be torn down before the fixture ends.
    Pump(20);
}

TEST_F(ControlsTest, ArtworkHasThePartsSizes) {
    struct Art {
        unsigned id;
        const wchar_t* type;
        QSize size;
    };
    const Art art[] = {
        {IDB_BANNER, RT_BITMAP, {780, 80}},     {IDB_ABOUT_PICTURE, RT_BITMAP, {330, 201}},
        {IDB_DOCUMENT_ICON, RT_BITMAP, {16, 16}}, {IDR_MAINFRAME, RT_ICON, {32, 32}},
        {IDI_MINIMIZE, RT_ICON, {25, 18}},      {IDI_MINIMIZE_HOT, RT_ICON, {25, 18}},
        {IDI_CAPTION_CLOSE, RT_ICON, {25, 18}}, {IDI_CAPTION_CLOSE_HOT, RT_ICON, {25, 18}},
        {IDI_INFORMATION, RT_ICON, {16, 16}},   {IDP_OK, RT_PNG, {20, 20}},
    };
    for (const Art& a : art) {
        SCOPED_TRACE(a.id);
        // Each piece of artwork loads from the resources at its expected pixel size.
        EXPECT_EQ(LoadResourceImage(a.id, a.type).size(), a.size);
    }
    // Every one of these PNG resources must be 24 by 24.
    for (unsigned id : {137u, 138u, 140u, 141u, 147u, 148u, 150u, 152u, 153u, 154u, 159u, 160u, 162u, 163u, 164u, 165u,
                        166u, 167u, 168u, 169u, 170u, 171u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(LoadResourceImage(id, RT_PNG).size(), QSize(24, 24));
    }
}

}  // namespace
