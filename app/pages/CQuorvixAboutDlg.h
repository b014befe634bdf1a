#pragma once
// The About box: the About picture and OK, run modally from every page's Help
// menu. It filters Enter and Esc and is dragged by any point, like the pages, but
// leaves the running flag, the work folder and the window title alone.
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

class CQuorvixAboutDlg : public CBCGPDialog {
public:
    CQuorvixAboutDlg();
    ~CQuorvixAboutDlg() override;

    CBCGPButton m_btnOK;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnNcHitTest(CPoint point);

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
