#pragma once
// The recovery-mode page: Standard Mode (text and images, previewed as HTML) or
// Advanced Mode (a new repaired package, no preview). Next opens the preview page
// for one file or the file-list page for several.
#include "app/pages/WizardPage.h"

// Control ids of template 132.
constexpr int IDC_BTN_RECOVERY_HELP = 1004;
constexpr int IDC_BTN_RECOVERY_MINIMIZE = 1005;
constexpr int IDC_BTN_RECOVERY_CAPTION_CLOSE = 1007;
constexpr int IDC_RADIO_STANDARD_MODE = 1011;
constexpr int IDC_RADIO_ADVANCED_MODE = 1012;
constexpr int IDC_BTN_STANDARD_INFO = 1026;
constexpr int IDC_BTN_ADVANCED_INFO = 1027;

inline constexpr const wchar_t* kStandardInfoText =
    L"Select this option to extract data and images from corrupt Docx file(Preview is available).";
inline constexpr const wchar_t* kAdvancedInfoText =
    L"Select this option to scan corrupt Docx file and create new repaired Docx file(Preview is not available).";

class CQuorvixRecoveryModeDlg : public CWizardPage {
public:
    explicit CQuorvixRecoveryModeDlg(CWnd* parent);
    ~CQuorvixRecoveryModeDlg() override;

    CButton m_radioStandardMode;
    CButton m_radioAdvancedMode;
    // The preview page (one file) and the file-list page (several) of the last
    // Next; each Next replaces the one it makes.
    CWizardPage* m_pFilePreviewDlg = nullptr;
    CWizardPage* m_pAddMultipleFilesDlg = nullptr;
    CButtonST m_btnStandardInfo;
    CButtonST m_btnAdvancedInfo;

    void OnBnClickedBack();
    void OnBnClickedNext();
    void OnBnClickedClose();
    void OnBnClickedStandardMode();
    void OnBnClickedAdvancedMode();
    void OnBnClickedStandardInfo();
    void OnBnClickedAdvancedInfo();

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
