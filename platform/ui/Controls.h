#pragma once
// The controls of the pages, bound to a page's controls with DDX_Control.
//
//   CButton, CEdit, CStatic, CProgressCtrl  the system's controls (system look)
//   CBCGPButton        themed push button: caption with a PNG image to its left
//                      (SetImage(normal, hot)), a tooltip (SetTooltip)
//   CBCGPMenuButton    themed button that opens a popup menu (m_hMenu) and reports
//                      the picked command in m_nMenuResult before its BN_CLICKED
//   CBCGPStatic, CBCGPProgressCtrl  themed static and progress bar
//   CButtonST          icon button: normal and hover icon, no border, transparent,
//                      tooltip wrapped at 400 pixels
//   CMenu              menus from resources of type "MENU" (res/ui/menus)
//
// All of them may be used from a worker thread (see Wnd.h).
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ResourceImages.h"
#include "platform/ui/Wnd.h"

inline constexpr const wchar_t* RT_MENU = L"MENU";

class CButton : public CWnd {
public:
    int GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    void Click() { SendMessage(BM_CLICK); }
    void OnAttached() override;
    // BM_GETCHECK, BM_SETCHECK and BM_CLICK.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CEdit : public CWnd {
public:
    void OnAttached() override;
};

class CStatic : public CWnd {};

class CProgressCtrl : public CWnd {
public:
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
    int GetPos() { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    // PBM_SETRANGE, PBM_SETRANGE32, PBM_SETPOS, PBM_GETPOS and PBM_GETRANGE, kept
    // by the bar itself (ProgressBar.h).
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CBCGPStatic : public CStatic {};
class CBCGPProgressCtrl : public CProgressCtrl {};

class CBCGPButton : public CButton {
public:
    // PNG resources; hot 0 keeps the normal image under the mouse.
    void SetImage(UINT normalId, UINT hotId = 0, UINT disabledId = 0);
    void SetTooltip(LPCWSTR text);
    CString GetTooltip() const;
    void OnAttached() override;

    // Where the image stands and whether the caption is drawn on it.
    BOOL m_bRightImage = FALSE;
    BOOL m_bTopImage = FALSE;
};

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL LoadMenu(UINT id);
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    // The sub-menu at position; a view that lives as long as this menu.
    CMenu* GetSubMenu(int position) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    CString GetMenuString(int position) const;

    HMENU m_hMenu = nullptr;

private:
    mutable std::vector<std::unique_ptr<CMenu>> m_views;
    bool m_bView = false;
};

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyMenu(HMENU menu);
// The items of a popup: (command, text); a sub-menu has command 0.
std::vector<std::pair<UINT, CString>> MenuItems(HMENU menu);

class CBCGPMenuButton : public CBCGPButton {
public:
    ~CBCGPMenuButton();
    HMENU m_hMenu = nullptr;   // the popup opened below the button
    int m_nMenuResult = 0;     // the command picked last, 0 when none
    BOOL m_bOSMenu = TRUE;     // a system popup menu
    BOOL m_bStayPressed = FALSE;
    void OnAttached() override;
};

// Replaces the popup menus for tests: given the menu, returns the command to pick
// (0 for none) instead of showing it. Pass an empty function to restore the menus.
void SetPopupMenuHook(std::function<UINT(HMENU menu)> hook);

class CButtonST : public CWnd {
public:
    // Icons from LoadImageW/LoadIconW; a null hover icon shows the normal one always.
    DWORD SetIcon(HICON normal, HICON hover = nullptr);
    DWORD DrawBorder(BOOL enable = TRUE, BOOL repaint = TRUE);
    DWORD DrawTransparent(BOOL repaint = FALSE);
    void SetTooltipText(LPCWSTR text, BOOL activate = TRUE);
    CString GetTooltipText() const;
    void OnAttached() override;
};
