#pragma once
// List controls and image lists.
//
// A list view of a template is a report view (LVS_REPORT: rows with columns) or
// an icon view (LVS_ICON: large images with their captions). Item k of a list
// shows image k of its image list when its item image says so. Every call may be
// made from a worker thread (see Wnd.h); items are kept in insertion order.
#include <QIcon>
#include <QImage>
#include <memory>
#include <vector>

#include "platform/ui/Controls.h"

// A picture held for an image list: a bitmap resource, or an image made in code.
class CBitmap {
public:
    BOOL LoadBitmap(UINT id);  // resource type "BITMAP"
    BOOL Attach(const QImage& image);
    void DeleteObject() { m_image = QImage(); }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

class CImageList {
public:
    // flags: ILC_COLOR16/ILC_COLOR32 with ILC_MASK; initial and grow counts are hints.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Adds a picture; with ILC_MASK, pixels of the mask colour become transparent.
    // The picture is fitted to the list's size. Returns its index, or -1.
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(const QImage& image, COLORREF mask);
    int GetImageCount() const;
    BOOL DeleteImageList();
    BOOL Remove(int index);  // -1 removes all
    QImage GetImage(int index) const;
    // The picture as an icon, made once: every item that shows it shares it.
    QIcon GetIcon(int index) const;
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }
    HANDLE__* GetSafeHandle() const { return m_created ? reinterpret_cast<HANDLE__*>(const_cast<CImageList*>(this)) : nullptr; }

private:
    bool m_created = false;
    int m_cx = 0, m_cy = 0;
    UINT m_flags = 0;
    std::vector<QImage> m_images;
    mutable std::vector<QIcon> m_icons;  // beside m_images; null until first asked for
};

class CListCtrl : public CWnd {
public:
    int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    int InsertItem(int item, LPCWSTR text, int image = -1);
    int InsertItem(UINT mask, int item, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM param);
    // Inserts one item per text at item, in order, each showing image (-1: none),
    // in one call on the UI thread: a worker hands over thousands of rows at the
    // cost of one. Returns the index of the first, or -1 when texts is empty or
    // the control is no list.
    int InsertItems(int item, const std::vector<CString>& texts, int image);
    BOOL SetItemText(int item, int subItem, LPCWSTR text);
    CString GetItemText(int item, int subItem) const;
    // Every item's text in subItem, in item order, read in one call.
    std::vector<CString> GetColumnTexts(int subItem) const;
    int GetItemCount() const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    // The next item after start (-1: from the beginning) with the flags (LVNI_SELECTED); -1 if none.
    int GetNextItem(int start, int flags) const;
    UINT GetSelectedCount() const;
    BOOL SetItemState(int item, UINT state, UINT stateMask);  // LVIS_SELECTED
    BOOL EnsureVisible(int item, BOOL partialOK);
    // Which image list the items draw from: LVSIL_NORMAL (icon view) or LVSIL_SMALL.
    CImageList* SetImageList(CImageList* imageList, int type);
    CImageList* GetImageList(int type) const;
    DWORD GetExtendedStyle() const;
    DWORD SetExtendedStyle(DWORD style);
    // The image index an item shows; -1 when none.
    int GetItemImage(int item) const;
    // The list-view messages (LVM_GETITEMCOUNT, LVM_DELETEITEM, ...).
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // On the UI thread: the rows of InsertItems; the image shown by them all is the
    // one of the image list the view draws from.
    int InsertRows(int item, const std::vector<CString>& texts, int imageIndex);

    CImageList* m_normalImages = nullptr;
    CImageList* m_smallImages = nullptr;
};

class CBCGPListCtrl : public CListCtrl {};

// The widget of a template's list view: a report view for LVS_REPORT, else an
// icon view; LVS_SINGLESEL allows one selected item only.
QWidget* CreateListViewWidget(UINT style, QWidget* parent);

// The list-view messages on a list's widget; false when widget is no list view or
// the message is none of them.
bool HandleListViewMessage(QWidget* widget, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

constexpr UINT LVIS_SELECTED = 0x0002;
