#pragma once
// Dialogs made from dialog templates: the pages of the wizard and the About box.
//
// How a page is built (see app/pages/WizardPage.h for the wizard's shared rules):
//   1. A template in res/ui/dialogs/<id>.dlg (ids, kinds, texts, rectangles in dialog
//      units, styles), compiled in as resource type "DIALOG".
//   2. A class derived from CBCGPDialog (or the wizard's CWizardPage) whose
//      constructor passes the template id and the parent page.
//   3. DoDataExchange binds member controls by id with DDX_Control; the base
//      OnInitDialog calls it. OnInitDialog then does the page's set-up.
//   4. A message map routes BN_CLICKED and window messages to handlers.
//   5. Modeless: Create(templateId, ownerPage) makes the window (hidden unless the
//      template says WS_VISIBLE), ShowWindow(SW_SHOW) shows it. Modal: DoModal()
//      makes, shows and runs it until EndDialog, and destroys the window after.
//
// Windows have no caption bar; a press on any free point moves the window when the
// page answers WM_NCHITTEST with HTCAPTION. The system's close request (Alt+F4)
// becomes BN_CLICKED of IDCANCEL. Enter and Esc act as the system's dialogs do
// (Enter presses IDOK, Esc presses IDCANCEL) unless PreTranslateMessage stops them.
#include "platform/ui/Wnd.h"

class QEventLoop;

// Dialog units to pixels at the 8-point dialog font.
constexpr int DialogUnitsToPixelsX(int du) { return du * 6 / 4; }
constexpr int DialogUnitsToPixelsY(int du) { return du * 13 / 8; }

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;  // destroys the window, and with it the windows it owns

    // Modal: makes the window, runs it, destroys it; the EndDialog result, or -1 when
    // the window could not be made or a quit ended the loop.
    virtual INT_PTR DoModal();
    // Modeless: makes the window owned by parent (or the constructor's parent).
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Ends a modal run with result; a modeless window is only hidden.
    void EndDialog(int result);
    BOOL DestroyWindow() override;

    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    // Enter presses IDOK, Esc presses IDCANCEL, as the system's dialog keys do.
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CWnd* GetParent() const override;
    CWnd* GetDlgItem(int id) const override;

    UINT GetTemplateId() const { return m_nIDTemplate; }
    bool IsModal() const { return m_pModalLoop != nullptr; }
    // The innermost dialog whose modal run is under way, or null (UI thread).
    static CDialog* GetInnermostModalDialog();

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    BOOL CreateFromTemplate(CWnd* owner, bool modal);
    void OnWindowDestroyed();  // the widget is going away (from any cause)
    std::map<int, std::unique_ptr<CWnd>> m_items;  // one wrapper per control id
    QEventLoop* m_pModalLoop = nullptr;
    int m_nModalResult = -1;
};

// The kit's themed dialog: the look of the visual manager for the page and its
// controls (EnableVisualManagerStyle); everything else is CDialog's.
class CBCGPDialog : public CDialog {
public:
    using CDialog::CDialog;
    void EnableVisualManagerStyle(BOOL enable = TRUE, BOOL nonClientArea = FALSE, const void* excluded = nullptr);
};
