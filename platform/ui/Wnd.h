#pragma once
// Windows of the framework on Qt widgets: CWnd, message maps and data exchange.
//
// A CWnd names one widget through its handle (m_hWnd, from the window registry of
// platform/core/Messages.h) and a guarded pointer. Every operation may be called
// from any thread: from a worker it runs on the UI thread while the worker waits,
// and on a window that no longer exists it does nothing and returns 0 or empty.
//
// Message maps route window messages and BN_CLICKED to member functions:
//
//     class CMyPage : public CWizardPage {
//         ...
//         void OnBnClickedNext();
//         LRESULT OnProgressPos(WPARAM wParam, LPARAM lParam);
//         DECLARE_MESSAGE_MAP()
//     };
//     BEGIN_MESSAGE_MAP(CMyPage, CWizardPage)
//         ON_BN_CLICKED(1008, &CMyPage::OnBnClickedNext)
//         ON_MESSAGE(WM_PROGRESS_POS, &CMyPage::OnProgressPos)
//         ON_WM_NCHITTEST()
//     END_MESSAGE_MAP()
//
// The base class's map is searched after the class's own, so a page inherits the
// rows of its base and may replace one by naming the same event.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Messages.h"
#include "platform/core/Types.h"
#include "platform/ui/WinUser.h"

class QWidget;
class CWnd;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(LONG px, LONG py) : POINT{px, py} {}
};

// ---- message maps ----
using MessageHandler = LRESULT (*)(CWnd* target, WPARAM wParam, LPARAM lParam);
struct CMessageMapEntry {
    UINT message;  // WM_COMMAND for command rows
    WORD code;     // notification code of a command row (BN_CLICKED)
    UINT id;       // control id of a command row
    MessageHandler handler;
};
struct CMessageMap {
    const CMessageMap* base;
    std::vector<CMessageMapEntry> entries;
};

#define DECLARE_MESSAGE_MAP()                                                \
public:                                                                      \
    static const CMessageMap* GetThisMessageMap();                           \
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                               \
    const CMessageMap* theClass::GetThisMessageMap() {                       \
        using ThisClass = theClass;                                          \
        static const CMessageMap map{baseClass::GetThisMessageMap(), {

#define END_MESSAGE_MAP()                                                    \
        }};                                                                  \
        return &map;                                                         \
    }

#define ON_BN_CLICKED(id, memberFxn)                                         \
    CMessageMapEntry{WM_COMMAND, BN_CLICKED, static_cast<UINT>(id),          \
                     [](CWnd* w, WPARAM, LPARAM) -> LRESULT {                \
                         (static_cast<ThisClass*>(w)->*(memberFxn))();       \
                         return 0;                                           \
                     }},

#define ON_MESSAGE(message, memberFxn)                                       \
    CMessageMapEntry{static_cast<UINT>(message), 0, 0,                       \
                     [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {          \
                         return (static_cast<ThisClass*>(w)->*(memberFxn))(wp, lp); \
                     }},

#define ON_WM_NCHITTEST()                                                    \
    CMessageMapEntry{WM_NCHITTEST, 0, 0, [](CWnd* w, WPARAM, LPARAM lp) -> LRESULT { \
                         CPoint pt(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lp))), \
                                   static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lp)))); \
                         return static_cast<ThisClass*>(w)->OnNcHitTest(pt); \
                     }},

#define ON_WM_PAINT()                                                        \
    CMessageMapEntry{WM_PAINT, 0, 0, [](CWnd* w, WPARAM, LPARAM) -> LRESULT { \
                         static_cast<ThisClass*>(w)->OnPaint();              \
                         return 0;                                           \
                     }},

#define ON_WM_QUERYDRAGICON()                                                \
    CMessageMapEntry{WM_QUERYDRAGICON, 0, 0, [](CWnd* w, WPARAM, LPARAM) -> LRESULT { \
                         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(w)->OnQueryDragIcon()); \
                     }},

#define ON_WM_CONTEXTMENU()                                                  \
    CMessageMapEntry{WM_CONTEXTMENU, 0, 0, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT { \
                         CPoint pt(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lp))), \
                                   static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lp)))); \
                         static_cast<ThisClass*>(w)->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wp)), pt); \
                         return 0;                                           \
                     }},

// ---- command targets ----
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // The wait cursor over the whole program, nested as often as called.
    void BeginWaitCursor();
    void EndWaitCursor();
};

class CDataExchange;

class CWnd : public CCmdTarget, public CMessageTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object that stands for a handle: a page, or the control wrapper of a page.
    static CWnd* FromHandle(HWND handle);

    // ---- state and text ----
    BOOL ShowWindow(int command);  // TRUE when the window was visible before
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);  // TRUE when it was disabled before
    BOOL IsWindowEnabled() const;
    void SetWindowText(LPCWSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL IsIconic() const;
    void GetClientRect(RECT* rect) const;
    int GetDlgCtrlID() const { return m_nID; }
    void SetFocus();
    BOOL RedrawWindow(const RECT* update = nullptr, void* region = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE);
    void Invalidate(BOOL erase = TRUE);
    HICON SetIcon(HICON icon, BOOL bigIcon);

    // ---- messages ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    // Runs the message map (UI thread only; SendMessage carries it there).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called for every key press in the window before the window acts on it.
    // Returns TRUE when the message was handled (then nothing else sees it).
    virtual BOOL PreTranslateMessage(MSG* msg);

    // ---- owner chain and children ----
    // The owner page of a page, the page of a control; null when there is none.
    virtual CWnd* GetParent() const;
    // The control with that id of a page; null for anything that has no controls.
    virtual CWnd* GetDlgItem(int id) const;
    virtual BOOL DestroyWindow();

    // ---- default handlers the message-map macros call ----
    LRESULT OnNcHitTest(CPoint point);
    void OnPaint() {}
    void OnContextMenu(CWnd*, CPoint) {}

    virtual const CMessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    static const CMessageMap* GetThisMessageMap();

    // ---- the layer's own ----
    // The widget, or null once the window is gone (also for a bound member whose
    // page window was destroyed, before Qt has deleted the widget).
    QWidget* GetWidget() const;
    // Binds this object to a control that a page created (DDX_Control calls it).
    virtual void Attach(CWnd& control);
    // Called on the UI thread once Attach has bound the widget.
    virtual void OnAttached() {}

protected:
    friend class CDialog;
    QPointer<QWidget> m_widget;
    int m_nID = 0;
    CWnd* m_pOwnerPage = nullptr;   // the page a control belongs to
    bool m_bOwnsHandle = false;     // this object is the registry's target of m_hWnd

    // Registers this object as the target of a new handle for widget.
    void BindNewHandle(QWidget* widget, int id);
    void ReleaseHandle();
};

// ---- dialog data exchange ----
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};
// Binds a member control to the page's control with that id.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
