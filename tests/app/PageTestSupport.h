#pragma once
// Running wizard pages in tests: offscreen, with the UI-thread bridge installed,
// message boxes and popup menus answered by script, the work folder in a private
// temp folder, and the clicks and keys a user would give.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "WorkFolderTestSupport.h"
#include "app/pages/CParlowenDlg.h"
#include "res/ui/UiResourceIds.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/QtWindows.h"
#include "platform/ui/UiThread.h"

// Records every message box and answers it: the next scripted answer, else IDOK
// for a notice and IDNO for a question.
class MessageBoxScript {
public:
    MessageBoxScript() {
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            MessageBoxAnswer answer;
            answer.result = (request.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
            if (!answers.empty()) {
                answer.result = answers.front();
                answers.pop_front();
            }
            if (onBox) onBox(request);
            return answer;
        });
    }
    ~MessageBoxScript() { SetMessageBoxHook(nullptr); }
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    std::vector<MessageBoxRequest> boxes;
    std::deque<int> answers;
    std::function<void(const MessageBoxRequest&)> onBox;

    std::vector<CString> Texts() const {
        std::vector<CString> texts;
        for (const auto& box : boxes) texts.push_back(box.text);
        return texts;
    }
};

// Picks commands from popup menus instead of showing them (0: dismissed).
class PopupMenuScript {
public:
    PopupMenuScript() {
        SetPopupMenuHook([this](HMENU menu) {
            shown.push_back(MenuItems(menu));
            UINT pick = picks.empty() ? 0 : picks.front();
            if (!picks.empty()) picks.pop_front();
            return pick;
        });
    }
    ~PopupMenuScript() { SetPopupMenuHook(nullptr); }
    PopupMenuScript(const PopupMenuScript&) = delete;
    PopupMenuScript& operator=(const PopupMenuScript&) = delete;

    std::deque<UINT> picks;
    std::vector<std::vector<std::pair<UINT, CString>>> shown;
};

class PageTest : public PrivateTempTest {
protected:
    ScopedUiThreadBridge m_bridge;
    MessageBoxScript m_boxes;
    PopupMenuScript m_menus;

    // The page's control with that id, as a widget (null when there is none).
    static QWidget* Control(CWnd& page, int id) {
        CWnd* item = page.GetDlgItem(id);
        return item ? item->GetWidget() : nullptr;
    }
    // A user's click on a control: the control must be visible and enabled.
    static void Click(CWnd& page, int id) {
        QWidget* widget = Control(page, id);
        ASSERT_NE(widget, nullptr) << "no control " << id;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        ASSERT_NE(button, nullptr) << "control " << id << " is no button";
        button->click();
        QApplication::processEvents();
    }
    // A key pressed on the widget with the focus inside the page.
    static void PressKey(QWidget* target, int key) {
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        QApplication::processEvents();
    }
    static bool Checked(CWnd& page, int id) {
        auto* button = qobject_cast<QAbstractButton*>(Control(page, id));
        return button && button->isChecked();
    }
    static bool Shown(CWnd& page, int id) {
        QWidget* widget = Control(page, id);
        return widget && !widget->isHidden();
    }
    static bool Enabled(CWnd& page, int id) {
        QWidget* widget = Control(page, id);
        return widget && widget->isEnabled();
    }
    static bool PageVisible(CWnd& page) { return page.GetWidget() && page.GetWidget()->isVisible(); }
    // Lets queued work (posted messages, deferred deletes) run.
    static void Pump(int ms = 20) { PumpEventsUntil([] { return false; }, ms); }
    // Makes path a work folder with one file in it, as a job would leave it.
    void MakeWorkFolderContent() {
        CString folder = m_app.GetTempWorkFolder();
        ASSERT_FALSE(folder.IsEmpty());
        ASSERT_TRUE(testing_support::WriteFileBytes(folder + L"left-over.txt", "x"));
    }
    bool WorkFolderExists() const { return PathIsDirectoryW(WorkFolder()) != FALSE; }
    // Creates the first page, names one damaged file in it and goes Next to the
    // recovery-mode page; with leftOvers the work folder holds a file before Next,
    // as an earlier job leaves it.
    void OpenRecoveryModePage(CParlowenDlg& first, bool leftOvers = false) {
        ASSERT_TRUE(first.Create(IDD_PARLOWEN_DIALOG));
        CString path = m_outside.Path() + L"damaged.docx";
        ASSERT_TRUE(testing_support::WriteFileBytes(path, "PK"));
        first.m_editFilePath.SetWindowText(path);
        if (leftOvers) MakeWorkFolderContent();
        Click(first, IDC_BTN_NEXT);
        ASSERT_NE(first.m_pRecoveryModeDlg, nullptr);
    }
};

// A stand-in for the later pages (file-list, preview, save) with the shared rules
// only: Back, Home (the first page `levels` owners up), Close and Stop with the
// busy test, Help, minimise, and Next to the successor of successorTemplate.
#include "app/pages/SuccessorPages.h"
#include "app/pages/WizardPage.h"

class StandInLaterPage : public CWizardPage {
public:
    StandInLaterPage(CWnd* parent, UINT templateId, int homeLevels, UINT successorTemplate)
        : CWizardPage(templateId, parent,
                      templateId == 129 ? WizardPageLayout::Save() : WizardPageLayout::Later()),
          m_homeLevels(homeLevels), m_successorTemplate(successorTemplate) {
        ++constructed;
    }
    ~StandInLaterPage() override { ++destroyed; }

    void OnBnClickedBack() { BackRule(true); }
    void OnBnClickedHome() { HomeRule(m_homeLevels); }
    void OnBnClickedClose() { CloseRule(true, true); }
    void OnBnClickedStop() { StopRule(); }
    void OnBnClickedNext() {
        RunNextRule([&] {
            ShowSuccessor(m_pSuccessor, [&] { return MakeSuccessorPage(m_successorTemplate, this); },
                          m_successorTemplate);
        });
    }
    CWizardPage* m_pSuccessor = nullptr;
    static inline int constructed = 0;
    static inline int destroyed = 0;

    DECLARE_MESSAGE_MAP()

protected:
    BOOL OnInitDialog() override {
        InitPageBase();
        ApplyKitStyling();
        SetUpHelpMenu();
        if (GetTemplateId() == 129) SetUpStandardButtons({kClose, kSave, kBack, kStop, kHome});
        else SetUpStandardButtons({kClose, kNext, kBack, kStop, kHome});
        SetUpCaptionButtons();
        CleanWorkFolder();
        SetPageTitle();
        return TRUE;
    }

private:
    int m_homeLevels;
    UINT m_successorTemplate;
};

inline BEGIN_MESSAGE_MAP(StandInLaterPage, CWizardPage)
    ON_BN_CLICKED(1004, &CWizardPage::OnBnClickedHelp)
    ON_BN_CLICKED(1005, &CWizardPage::OnBnClickedMinimize)
    ON_BN_CLICKED(1007, &StandInLaterPage::OnBnClickedClose)
    ON_BN_CLICKED(IDCANCEL, &StandInLaterPage::OnBnClickedClose)
    ON_BN_CLICKED(IDC_BTN_BACK, &StandInLaterPage::OnBnClickedBack)
    ON_BN_CLICKED(IDC_BTN_HOME, &StandInLaterPage::OnBnClickedHome)
    ON_BN_CLICKED(IDC_BTN_STOP, &StandInLaterPage::OnBnClickedStop)
    ON_BN_CLICKED(IDC_BTN_NEXT, &StandInLaterPage::OnBnClickedNext)
END_MESSAGE_MAP()

// Puts stand-ins in the place of the later pages for a test's life.
struct StandInSuccessors {
    StandInSuccessors() {
        OverrideSuccessorPage(131, [](CWnd* parent) -> CWizardPage* { return new StandInLaterPage(parent, 131, 2, 129); });
        OverrideSuccessorPage(130, [](CWnd* parent) -> CWizardPage* { return new StandInLaterPage(parent, 130, 2, 129); });
        OverrideSuccessorPage(129, [](CWnd* parent) -> CWizardPage* { return new StandInLaterPage(parent, 129, 3, 0); });
    }
    ~StandInSuccessors() {
        for (UINT id : {129u, 130u, 131u}) OverrideSuccessorPage(id, nullptr);
    }
};
