/*
 * Runs the About box: visual-manager styling and an image OK button set in OnInitDialog, Enter and
 * Esc keystrokes blanked before the dialog handles them, and every hit anywhere in the window
 * reported as caption so the box drags from any point.
 */
#include "app/pages/CQuorvixAboutDlg.h"

#include "res/ui/UiResourceIds.h"

BEGIN_MESSAGE_MAP(CQuorvixAboutDlg, CBCGPDialog)
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CQuorvixAboutDlg::CQuorvixAboutDlg() : CBCGPDialog(IDD_ABOUTBOX, nullptr) {}

CQuorvixAboutDlg::~CQuorvixAboutDlg() = default;

void CQuorvixAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CBCGPDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnOK);
}

BOOL CQuorvixAboutDlg::OnInitDialog() {
    CBCGPDialog::OnInitDialog();
    EnableVisualManagerStyle(TRUE, TRUE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    m_btnOK.m_bRightImage = FALSE;
    m_btnOK.SetTooltip(L"OK");
    m_btnOK.SetImage(IDP_OK);
    return TRUE;
}

BOOL CQuorvixAboutDlg::PreTranslateMessage(MSG* msg) {
    // With wParam zeroed, Enter and Esc no longer trigger the default OK and Cancel handling.
    if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) msg->wParam = 0;
    return CBCGPDialog::PreTranslateMessage(msg);
}

LRESULT CQuorvixAboutDlg::OnNcHitTest(CPoint point) {
    // The base hit test still runs, but its result is replaced by HTCAPTION.
    CBCGPDialog::OnNcHitTest(point);
    return HTCAPTION;
}
