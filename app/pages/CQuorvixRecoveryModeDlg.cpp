/*
 * Lets the user pick Standard or Advanced recovery, stores the choice in the application as 1 or
 * 2, and on Next opens the page that fits the application's file mode. The two radio buttons are
 * kept exclusive by their own click handlers, and the page opens with Standard ticked. The two
 * info buttons carry each mode's description as a tooltip. Back, Close and Next go through the
 * base page's rules.
 */
#include "app/pages/CQuorvixRecoveryModeDlg.h"

#include "app/ParlowenApp.h"
#include "app/pages/SuccessorPages.h"
#include "res/ui/UiResourceIds.h"

// Help and Minimize use the base page's handlers; Cancel and the caption's close button both end
// in OnBnClickedClose.
BEGIN_MESSAGE_MAP(CQuorvixRecoveryModeDlg, CWizardPage)
    ON_BN_CLICKED(IDC_BTN_RECOVERY_HELP, &CWizardPage::OnBnClickedHelp)
    ON_BN_CLICKED(IDC_BTN_BACK, &CQuorvixRecoveryModeDlg::OnBnClickedBack)
    ON_BN_CLICKED(IDC_BTN_NEXT, &CQuorvixRecoveryModeDlg::OnBnClickedNext)
    ON_BN_CLICKED(IDCANCEL, &CQuorvixRecoveryModeDlg::OnBnClickedClose)
    ON_BN_CLICKED(IDC_BTN_RECOVERY_MINIMIZE, &CWizardPage::OnBnClickedMinimize)
    ON_BN_CLICKED(IDC_BTN_RECOVERY_CAPTION_CLOSE, &CQuorvixRecoveryModeDlg::OnBnClickedClose)
    ON_WM_NCHITTEST()
    ON_BN_CLICKED(IDC_RADIO_STANDARD_MODE, &CQuorvixRecoveryModeDlg::OnBnClickedStandardMode)
    ON_BN_CLICKED(IDC_RADIO_ADVANCED_MODE, &CQuorvixRecoveryModeDlg::OnBnClickedAdvancedMode)
    ON_BN_CLICKED(IDC_BTN_STANDARD_INFO, &CQuorvixRecoveryModeDlg::OnBnClickedStandardInfo)
    ON_BN_CLICKED(IDC_BTN_ADVANCED_INFO, &CQuorvixRecoveryModeDlg::OnBnClickedAdvancedInfo)
END_MESSAGE_MAP()

CQuorvixRecoveryModeDlg::CQuorvixRecoveryModeDlg(CWnd* parent)
    : CWizardPage(IDD_RECOVERY_MODE, parent, WizardPageLayout::RecoveryMode()) {}

CQuorvixRecoveryModeDlg::~CQuorvixRecoveryModeDlg() = default;

// Binds the member controls to their dialog items, so the later SetCheck, SetIcon and tooltip
// calls act on real windows.
void CQuorvixRecoveryModeDlg::DoDataExchange(CDataExchange* pDX) {
    CWizardPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_RADIO_STANDARD_MODE, m_radioStandardMode);
    DDX_Control(pDX, IDC_RADIO_ADVANCED_MODE, m_radioAdvancedMode);
    DDX_Control(pDX, IDC_BTN_STANDARD_INFO, m_btnStandardInfo);
    DDX_Control(pDX, IDC_BTN_ADVANCED_INFO, m_btnAdvancedInfo);
}

BOOL CQuorvixRecoveryModeDlg::OnInitDialog() {
    InitPageBase();
    ApplyKitStyling();
    SetUpHelpMenu();
    SetUpStandardButtons({kClose, kNext, kBack});
    SetUpCaptionButtons();

    // One icon for both states: the information buttons do not light up.
    HICON info = LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_INFORMATION), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR);
    // Both buttons share the one icon handle loaded above.
    for (CButtonST* button : {&m_btnStandardInfo, &m_btnAdvancedInfo}) {
        button->SetIcon(info);
        button->DrawBorder(FALSE);
        button->DrawTransparent();
    }
    m_btnStandardInfo.SetTooltipText(kStandardInfoText);
    m_btnAdvancedInfo.SetTooltipText(kAdvancedInfoText);

    // Standard is ticked from the start, so a Next with no click still finds one mode checked.
    m_radioStandardMode.SetCheck(BST_CHECKED);
    m_radioAdvancedMode.SetCheck(BST_UNCHECKED);

    CleanWorkFolder();
    SetPageTitle();
    return TRUE;
}

// Each handler sets both buttons explicitly, so exactly one of the two stays checked whatever the
// buttons do by themselves.
void CQuorvixRecoveryModeDlg::OnBnClickedStandardMode() {
    m_radioStandardMode.SetCheck(BST_CHECKED);
    m_radioAdvancedMode.SetCheck(BST_UNCHECKED);
}

void CQuorvixRecoveryModeDlg::OnBnClickedAdvancedMode() {
    m_radioStandardMode.SetCheck(BST_UNCHECKED);
    m_radioAdvancedMode.SetCheck(BST_CHECKED);
}

// A click only sets the same tooltip again; no message or dialog opens.
void CQuorvixRecoveryModeDlg::OnBnClickedStandardInfo() { m_btnStandardInfo.SetTooltipText(kStandardInfoText); }

void CQuorvixRecoveryModeDlg::OnBnClickedAdvancedInfo() { m_btnAdvancedInfo.SetTooltipText(kAdvancedInfoText); }

void CQuorvixRecoveryModeDlg::OnBnClickedNext() {
    RunNextRule([&] {
        CParlowenApp* app = App();
        // Without an application object, nothing is recorded and no page opens.
        if (!app) return;
        // If neither radio were checked, m_nRecoveryMode would keep its earlier value.
        if (m_radioStandardMode.GetCheck() == BST_CHECKED) app->m_nRecoveryMode = 1;
        if (m_radioAdvancedMode.GetCheck() == BST_CHECKED) app->m_nRecoveryMode = 2;
        // File mode 1 opens the preview page and 2 the file-list page; any other value opens
        // neither, and the page stays where it is.
        if (app->m_nFileMode == 1) ShowSuccessor(m_pFilePreviewDlg, [&] { return MakeSuccessorPage(IDD_FILE_PREVIEW, this); }, IDD_FILE_PREVIEW);
        if (app->m_nFileMode == 2)
            ShowSuccessor(m_pAddMultipleFilesDlg, [&] { return MakeSuccessorPage(IDD_ADD_MULTIPLE_FILES, this); },
                          IDD_ADD_MULTIPLE_FILES);
    });
}

void CQuorvixRecoveryModeDlg::OnBnClickedBack() { BackRule(false); }

void CQuorvixRecoveryModeDlg::OnBnClickedClose() { CloseRule(false, true); }
