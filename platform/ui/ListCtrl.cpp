/*
 * Backs the framework's bitmap, image list and list control classes with Qt widgets. A list
 * control is a CReportView, a QTreeWidget subclass, for the report style, and a QListWidget in
 * icon mode for every other style. The helpers in the anonymous namespace work on whichever of the
 * two the widget turns out to be. Item count, deletion, next item, scrolling into view and
 * selected count are answered as messages by HandleListViewMessage, while the other members do
 * their work inside OnUiThread. Each row stores its image index, so icons can be rebuilt from the
 * image lists, which keep the images and their lazily built icons in two vectors with matching
 * indexes.
 */
#include "platform/ui/ListCtrl.h"

#include <QHeaderView>
#include <algorithm>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTimer>
#include <utility>
#include <QTreeWidget>

#include "platform/ui/WidgetText.h"
#include "platform/ui/UiThread.h"

// ---- bitmaps and image lists ----
BOOL CBitmap::LoadBitmap(UINT id) {
    // A resource that does not load leaves a null image and gives FALSE.
    m_image = LoadResourceImage(id, RT_BITMAP);
    return m_image.isNull() ? FALSE : TRUE;
}

BOOL CBitmap::Attach(const QImage& image) {
    m_image = image;
    return m_image.isNull() ? FALSE : TRUE;
}

// The last argument is not used, and initial only reserves room, so the count stays 0. The list of
// images is cleared, and width and height must be positive.
BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int) {
    if (cx <= 0 || cy <= 0) return FALSE;
    m_created = true;
    m_cx = cx;
    m_cy = cy;
    m_flags = flags;
    m_images.clear();
    m_images.reserve(static_cast<std::size_t>(std::max(initial, 0)));
    return TRUE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) { return bitmap ? Add(bitmap->Image(), mask) : -1; }

// Each image is converted to ARGB32 and stretched to cx by cy without regard to aspect ratio, so a
// 32x32 bitmap added to a 16x16 list is shrunk. Add fails with -1 before Create and for a null
// image.
int CImageList::Add(const QImage& source, COLORREF mask) {
    if (!m_created || source.isNull()) return -1;
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.size() != QSize(m_cx, m_cy)) image = image.scaled(m_cx, m_cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // With ILC_MASK, every pixel whose RGB equals the mask colour becomes fully transparent; alpha
    // plays no part in the comparison.
    if (m_flags & ILC_MASK) {
        QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF)) line[x] = 0;
        }
    }
    // The image and an empty icon slot are appended together on the UI thread so that both vectors
    // keep the same indexes; the result is the new index, 0 for the first image.
    return OnUiThread([&]() -> int {
        m_images.push_back(image);
        m_icons.emplace_back();
        return static_cast<int>(m_images.size()) - 1;
    });
}

int CImageList::GetImageCount() const {
    return OnUiThread([&]() -> int { return static_cast<int>(m_images.size()); });
}

// Resets m_created as well, so Add fails until Create is called again.
BOOL CImageList::DeleteImageList() {
    OnUiThread([&] {
        m_images.clear();
        m_icons.clear();
        m_created = false;
    });
    return TRUE;
}

BOOL CImageList::Remove(int index) {
    return OnUiThread([&]() -> BOOL {
        // Index -1 empties the list. Removing one image shifts every later image down by one.
        if (index == -1) {
            m_images.clear();
            m_icons.clear();
            return TRUE;
        }
        if (index < 0 || index >= static_cast<int>(m_images.size())) return FALSE;
        m_images.erase(m_images.begin() + index);
        m_icons.erase(m_icons.begin() + index);
        return TRUE;
    });
}

QImage CImageList::GetImage(int index) const {
    return OnUiThread([&]() -> QImage {
        if (index < 0 || index >= static_cast<int>(m_images.size())) return QImage();
        return m_images[static_cast<std::size_t>(index)];
    });
}

QIcon CImageList::GetIcon(int index) const {
    return OnUiThread([&]() -> QIcon {
        if (index < 0 || index >= static_cast<int>(m_images.size())) return QIcon();
        // The icon is built on the first request and kept in m_icons, so later calls reuse it.
        QIcon& icon = m_icons[static_cast<std::size_t>(index)];
        if (icon.isNull()) icon = QIcon(QPixmap::fromImage(m_images[static_cast<std::size_t>(index)]));
        return icon;
    });
}

// ---- list views ----
namespace {
QTreeWidget* AsReport(QWidget* w) { return qobject_cast<QTreeWidget*>(w); }
QListWidget* AsIcons(QWidget* w) { return qobject_cast<QListWidget*>(w); }

int ItemCount(QWidget* w) {
    if (auto* tree = AsReport(w)) return tree->topLevelItemCount();
    if (auto* list = AsIcons(w)) return list->count();
    return 0;
}

bool IsSelected(QWidget* w, int index) {
    // There is no range check here: callers pass only indexes below ItemCount.
    if (auto* tree = AsReport(w)) return tree->topLevelItem(index)->isSelected();
    if (auto* list = AsIcons(w)) return list->item(index)->isSelected();
    return false;
}

// The search starts after start, so start -1 begins at row 0. With LVNI_SELECTED only selected
// rows count: from start 2 with rows 1 and 4 selected the result is 4; without it, the result is
// simply start + 1 if that row exists. The result is -1 when no row follows.
int NextItem(QWidget* w, int start, UINT flags) {
    int count = ItemCount(w);
    for (int i = std::max(start + 1, 0); i < count; ++i)
        if (!(flags & LVNI_SELECTED) || IsSelected(w, i)) return i;
    return -1;
}

bool DeleteAt(QWidget* w, int index) {
    if (index < 0 || index >= ItemCount(w)) return false;
    // take detaches the item from the view and delete frees it.
    if (auto* tree = AsReport(w)) delete tree->takeTopLevelItem(index);
    if (auto* list = AsIcons(w)) delete list->takeItem(index);
    return true;
}

void DeleteAll(QWidget* w) {
    if (auto* tree = AsReport(w)) tree->clear();
    if (auto* list = AsIcons(w)) list->clear();
}

// A report view lays out every row again after each change, before it can paint
// or scroll: a job that appends thousands of rows would pay that for every pause
// of the burst, and the time would grow with the square of the rows. While rows
// are only appended, the view catches up at a steady pace instead (about ten
// times a second) and makes the scroll asked for last right after; any other
// change is laid out as usual. What the user sees is the same, a little later.
// A layout grows with the rows, so the pause after one is at least ten times what
// it took: the layouts of a burst then cost a share of its time, not its square.
constexpr qint64 kCatchUpMs = 100;
// Pause() is the larger of kCatchUpMs and this ratio times the last layout's time: a layout that
// took 25 ms gives a 250 ms pause, one of 5 ms gives 100 ms.
constexpr qint64 kPauseToLayoutRatio = 10;

class CReportView : public QTreeWidget {
public:
    // The model signals keep m_onlyAppended true only while every change since the last layout was
    // an append at the end; any other change turns it off until the next layout.
    explicit CReportView(QWidget* parent) : QTreeWidget(parent) {
        m_catchUp.setSingleShot(true);
        connect(&m_catchUp, &QTimer::timeout, this, [this] { CatchUp(); });
        QAbstractItemModel* rows = model();
        // An insertion counts as an append only at the top level and only when its last row is the
        // new last row: with 10 rows, 3 appended arrive as last = 12 with 13 rows, which keeps the
        // flag on.
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int, int last) {
            if (parent.isValid() || last != topLevelItemCount() - 1) m_onlyAppended = false;
        });
        const auto changed = [this] { m_onlyAppended = false; };
        connect(rows, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(rows, &QAbstractItemModel::rowsMoved, this, changed);
        connect(rows, &QAbstractItemModel::layoutChanged, this, changed);
        connect(rows, &QAbstractItemModel::modelReset, this, changed);
        connect(rows, &QAbstractItemModel::columnsInserted, this, changed);
        connect(rows, &QAbstractItemModel::columnsRemoved, this, changed);
    }

    void doItemsLayout() override {
        // The layout is put off only after rows were just appended, a layout has already run and
        // the pause has not yet passed. Before the first layout m_sinceLayout is invalid, so that
        // layout always runs. A running timer is not restarted, so one catch-up stays pending for
        // the rest of the pause.
        if (m_onlyAppended && m_sinceLayout.isValid() && m_sinceLayout.elapsed() < Pause()) {
            m_behind = true;
            if (!m_catchUp.isActive()) m_catchUp.start(static_cast<int>(Pause() - m_sinceLayout.elapsed()));
            return;
        }
        LayOutNow();
    }

    // Scrolls to the row once the rows up to it are laid out.
    void ScrollToRowSoon(int row) {
        // Only the last row asked for is kept. A pending catch-up will scroll to it; otherwise the
        // timer is set for the rest of the pause, or 0 when the pause has passed or no layout ran
        // yet.
        m_scrollRow = row;
        if (m_catchUp.isActive()) return;
        const qint64 since = m_sinceLayout.isValid() ? m_sinceLayout.elapsed() : Pause();
        m_catchUp.start(static_cast<int>(std::max<qint64>(0, Pause() - since)));
    }

private:
    // The larger of the fixed catch-up and ten times the last layout, in milliseconds.
    qint64 Pause() const { return std::max(kCatchUpMs, kPauseToLayoutRatio * m_layoutMs); }
    void LayOutNow() {
        QElapsedTimer took;
        took.start();
        QTreeWidget::doItemsLayout();
        m_layoutMs = took.elapsed();
        m_sinceLayout.start();
        // Every layout sets m_onlyAppended again, so it means "only appends since this layout".
        m_onlyAppended = true;
        m_behind = false;
    }
    void CatchUp() {
        // Lays out only when one was put off; the scroll below runs either way.
        if (m_behind) LayOutNow();
        // exchange clears the request so that each one scrolls once. The row is checked again
        // because rows may have been deleted since it was asked for.
        const int row = std::exchange(m_scrollRow, -1);
        if (row >= 0 && row < topLevelItemCount()) scrollToItem(topLevelItem(row));
    }

    QTimer m_catchUp;
    QElapsedTimer m_sinceLayout;
    qint64 m_layoutMs = 0;  // what the last layout took
    bool m_onlyAppended = false;
    bool m_behind = false;  // a layout was put off
    int m_scrollRow = -1;
};

// Report views made by CreateListViewWidget are CReportView and scroll after their catch-up; any
// other tree scrolls at once.
void ScheduleScroll(QTreeWidget* tree, int index) {
    if (auto* report = dynamic_cast<CReportView*>(tree)) {
        report->ScrollToRowSoon(index);
    } else {
        tree->scrollToItem(tree->topLevelItem(index));
    }
}

}  // namespace

QWidget* CreateListViewWidget(UINT style, QWidget* parent) {
    const QAbstractItemView::SelectionMode selection =
        (style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    // Only the report type gets a tree; every other type under LVS_TYPEMASK gets the icon-mode
    // list.
    if ((style & LVS_TYPEMASK) == LVS_REPORT) {
        auto* tree = new CReportView(parent);
        tree->setRootIsDecorated(false);
        // A new report view has no columns: InsertColumn adds them, and InsertRows adds one if
        // there are none.
        tree->setColumnCount(0);
        // Uniform row heights let the view skip measuring each row, which keeps the layouts above
        // cheap.
        tree->setUniformRowHeights(true);
        tree->header()->setStretchLastSection(false);
        tree->setSelectionMode(selection);
        return tree;
    }
    auto* list = new QListWidget(parent);
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setWrapping(true);
    list->setFlow(QListView::LeftToRight);
    list->setSelectionMode(selection);
    return list;
}

namespace {
bool EnsureVisibleAt(QWidget* w, int index) {
    if (index < 0 || index >= ItemCount(w)) return false;
    if (auto* tree = AsReport(w)) ScheduleScroll(tree, index);
    if (auto* list = AsIcons(w)) list->scrollToItem(list->item(index));
    return true;
}

QIcon IconOf(CImageList* images, int index) { return images && index >= 0 ? images->GetIcon(index) : QIcon(); }
}  // namespace

bool HandleListViewMessage(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Widgets of neither kind, and messages not listed, give false so that the caller falls back
    // to CWnd::DefWindowProc.
    if (!AsReport(w) && !AsIcons(w)) return false;
    switch (message) {
        case LVM_GETITEMCOUNT: result = ItemCount(w); return true;
        case LVM_DELETEITEM: result = DeleteAt(w, static_cast<int>(wParam)) ? TRUE : FALSE; return true;
        case LVM_DELETEALLITEMS: DeleteAll(w); result = TRUE; return true;
        case LVM_GETNEXTITEM:
            // The cast goes through the signed LPARAM so that a start of -1 passed in the unsigned
            // WPARAM comes back as -1.
            result = NextItem(w, static_cast<int>(static_cast<LPARAM>(wParam)), static_cast<UINT>(lParam));
            return true;
        case LVM_ENSUREVISIBLE: result = EnsureVisibleAt(w, static_cast<int>(wParam)) ? TRUE : FALSE; return true;
        case LVM_GETSELECTEDCOUNT: {
            int n = 0;
            // Every row is checked in turn, so the count takes time in proportion to the rows.
            for (int i = 0; i < ItemCount(w); ++i) n += IsSelected(w, i) ? 1 : 0;
            result = n;
            return true;
        }
        default: return false;
    }
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleListViewMessage(m_widget.data(), message, wParam, lParam, result)) return result;
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// The last argument is not used. The header labels are rebuilt with the new one at the clamped
// position, so with two columns a request for column 5 gives column 2. LVCFMT_LEFT aligns the
// heading left and every other format centres it, and a negative width keeps the default width.
int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int) {
    CString text(heading);
    return OnUiThread([&]() -> int {
        auto* tree = AsReport(GetWidget());
        if (!tree) return -1;
        int count = tree->columnCount();
        int at = std::clamp(column, 0, count);
        QStringList labels;
        for (int i = 0; i < count; ++i) labels << tree->headerItem()->text(i);
        labels.insert(at, ToQString(text));
        tree->setColumnCount(count + 1);
        tree->setHeaderLabels(labels);
        tree->headerItem()->setTextAlignment(at, format == LVCFMT_LEFT ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        if (width >= 0) tree->setColumnWidth(at, width);
        return at;
    });
}

int CListCtrl::InsertItem(int item, LPCWSTR text, int image) {
    return InsertItem(LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0), item, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(UINT mask, int item, LPCWSTR text, UINT, UINT, int image, LPARAM) {
    // The text is used only with LVIF_TEXT and a non-null pointer, and the image only with
    // LVIF_IMAGE; otherwise it is -1.
    const std::vector<CString> one{(mask & LVIF_TEXT) && text ? CString(text) : CString()};
    const int imageIndex = (mask & LVIF_IMAGE) ? image : -1;
    return OnUiThread([&]() -> int { return InsertRows(item, one, imageIndex); });
}

int CListCtrl::InsertItems(int item, const std::vector<CString>& texts, int image) {
    // An empty batch returns -1 without touching the view.
    if (texts.empty()) return -1;
    return OnUiThread([&]() -> int { return InsertRows(item, texts, image); });
}

// Runs on the UI thread, through the OnUiThread wrappers of its callers. The position is clamped,
// so -1 inserts at the top and anything past the end appends; the result is the position of the
// first new row, or -1 for a widget of neither kind.
int CListCtrl::InsertRows(int item, const std::vector<CString>& texts, int imageIndex) {
    QWidget* w = GetWidget();
    const int at = std::clamp(item, 0, ItemCount(w));
    if (auto* tree = AsReport(w)) {
        if (tree->columnCount() == 0) tree->setColumnCount(1);
        // A list shown down to its last row keeps showing its last row as rows
        // are appended (a log stays on its newest line); one scrolled up by the
        // user stays where it is.
        const QScrollBar* scroll = tree->verticalScrollBar();
        // Following means appending at the end while the scroll bar is at its maximum, which also
        // holds when nothing scrolls yet because the maximum is 0.
        const bool following = at == tree->topLevelItemCount() && scroll->value() >= scroll->maximum();
        const QIcon icon = IconOf(m_smallImages, imageIndex);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<qsizetype>(texts.size()));
        for (const CString& text : texts) {
            auto* row = new QTreeWidgetItem();
            row->setText(0, ToQString(text));
            // The image index is kept with each row so that GetItemImage can read it and
            // SetImageList can rebuild the icon from it.
            row->setData(0, Qt::UserRole, imageIndex);
            if (imageIndex >= 0) row->setIcon(0, icon);
            rows.append(row);
        }
        // One insertion: the view and the row index hear of the whole batch once.
        tree->insertTopLevelItems(at, rows);
        // The scroll goes to the last new row: 5 rows inserted at 100 ask for row 104, which a
        // report view reaches after its catch-up.
        if (following) ScheduleScroll(tree, at + static_cast<int>(texts.size()) - 1);
        return at;
    }
    if (auto* list = AsIcons(w)) {
        const QIcon icon = IconOf(m_normalImages, imageIndex);
        int next = at;
        for (const CString& text : texts) {
            auto* entry = new QListWidgetItem(ToQString(text));
            entry->setData(Qt::UserRole, imageIndex);
            // Rows without an image get the null icon from IconOf.
            entry->setIcon(icon);
            list->insertItem(next++, entry);
        }
        return at;
    }
    return -1;
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text) {
    CString caption(text);
    return OnUiThread([&]() -> BOOL {
        QWidget* w = GetWidget();
        if (item < 0 || item >= ItemCount(w)) return FALSE;
        if (auto* tree = AsReport(w)) {
            // A report row takes text only in existing columns, and an icon view only in column 0.
            if (subItem >= tree->columnCount()) return FALSE;
            tree->topLevelItem(item)->setText(subItem, ToQString(caption));
            return TRUE;
        }
        if (auto* list = AsIcons(w)) {
            if (subItem != 0) return FALSE;
            list->item(item)->setText(ToQString(caption));
            return TRUE;
        }
        return FALSE;
    });
}

CString CListCtrl::GetItemText(int item, int subItem) const {
    return OnUiThread([&]() -> CString {
        QWidget* w = GetWidget();
        if (item < 0 || item >= ItemCount(w)) return CString();
        if (auto* tree = AsReport(w)) return FromQString(tree->topLevelItem(item)->text(subItem));
        // An icon view has only column 0; any other column reads as empty text.
        if (auto* list = AsIcons(w)) return subItem == 0 ? FromQString(list->item(item)->text()) : CString();
        return CString();
    });
}

std::vector<CString> CListCtrl::GetColumnTexts(int subItem) const {
    return OnUiThread([&]() -> std::vector<CString> {
        QWidget* w = GetWidget();
        std::vector<CString> texts;
        // A negative column gives an empty vector; otherwise there is one entry per row, empty
        // texts included.
        if (subItem < 0) return texts;
        if (auto* tree = AsReport(w)) {
            texts.reserve(static_cast<std::size_t>(tree->topLevelItemCount()));
            for (int i = 0, n = tree->topLevelItemCount(); i < n; ++i)
                texts.push_back(FromQString(tree->topLevelItem(i)->text(subItem)));
        } else if (auto* list = AsIcons(w)) {
            texts.reserve(static_cast<std::size_t>(list->count()));
            for (int i = 0, n = list->count(); i < n; ++i)
                texts.push_back(subItem == 0 ? FromQString(list->item(i)->text()) : CString());
        }
        return texts;
    });
}

int CListCtrl::GetItemImage(int item) const {
    return OnUiThread([&]() -> int {
        QWidget* w = GetWidget();
        if (item < 0 || item >= ItemCount(w)) return -1;
        if (auto* tree = AsReport(w)) return tree->topLevelItem(item)->data(0, Qt::UserRole).toInt();
        if (auto* list = AsIcons(w)) return list->item(item)->data(Qt::UserRole).toInt();
        return -1;
    });
}

int CListCtrl::GetItemCount() const {
    // SendMessage is not const, hence const_cast; the answer comes from the LVM_GETITEMCOUNT case
    // of HandleListViewMessage.
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMCOUNT));
}
BOOL CListCtrl::DeleteItem(int item) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item))); }
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
int CListCtrl::GetNextItem(int start, int flags) const {
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
}
UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETSELECTEDCOUNT));
}
BOOL CListCtrl::EnsureVisible(int item, BOOL partialOK) {
    // partialOK travels as lParam, which the LVM_ENSUREVISIBLE case does not read.
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOK));
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT stateMask) {
    return OnUiThread([&]() -> BOOL {
        QWidget* w = GetWidget();
        // Only the selected state is handled: a stateMask without LVIS_SELECTED, such as
        // LVIS_FOCUSED alone, gives FALSE and changes nothing.
        if (!(stateMask & LVIS_SELECTED) || item < 0 || item >= ItemCount(w)) return FALSE;
        bool select = (state & LVIS_SELECTED) != 0;
        if (auto* tree = AsReport(w)) tree->topLevelItem(item)->setSelected(select);
        if (auto* list = AsIcons(w)) list->item(item)->setSelected(select);
        return TRUE;
    });
}

CImageList* CListCtrl::SetImageList(CImageList* imageList, int type) {
    return OnUiThread([&]() -> CImageList* {
        // Any type other than LVSIL_SMALL sets the normal list. The old pointer is returned, and
        // neither list is deleted here.
        CImageList*& slot = type == LVSIL_SMALL ? m_smallImages : m_normalImages;
        CImageList* old = slot;
        slot = imageList;
        QWidget* w = GetWidget();
        QSize size = imageList ? QSize(imageList->Width(), imageList->Height()) : QSize();
        // Report views draw from the small list and icon views from the normal one; setting the
        // other kind only stores the pointer. Each row's icon is rebuilt from its stored index, so
        // a null list clears the icons.
        if (auto* tree = AsReport(w); tree && type == LVSIL_SMALL) {
            if (imageList) tree->setIconSize(size);
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = tree->topLevelItem(i);
                row->setIcon(0, IconOf(imageList, row->data(0, Qt::UserRole).toInt()));
            }
        }
        if (auto* list = AsIcons(w); list && type == LVSIL_NORMAL) {
            if (imageList) {
                list->setIconSize(size);
                // The grid cell is the icon plus 16 pixels wide, and the icon plus two text lines
                // plus 8 pixels tall: a 32x32 icon with 15-pixel text gives 48x70.
                list->setGridSize(QSize(size.width() + 16, size.height() + list->fontMetrics().height() * 2 + 8));
            }
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setIcon(IconOf(imageList, list->item(i)->data(Qt::UserRole).toInt()));
        }
        return old;
    });
}

// Reads the stored pointers directly, without OnUiThread.
CImageList* CListCtrl::GetImageList(int type) const { return type == LVSIL_SMALL ? m_smallImages : m_normalImages; }

DWORD CListCtrl::GetExtendedStyle() const {
    // The extended style lives in the widget's "extendedStyle" property; it is 0 when no style was
    // set or there is no widget.
    return OnUiThread([&]() -> DWORD { return GetWidget() ? GetWidget()->property("extendedStyle").toUInt() : 0; });
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    return OnUiThread([&]() -> DWORD {
        QWidget* w = GetWidget();
        if (!w) return 0;
        DWORD old = w->property("extendedStyle").toUInt();
        w->setProperty("extendedStyle", static_cast<uint>(style));
        if (auto* tree = AsReport(w)) {
            // Full-row selection switches the tree between selecting rows and selecting cells.
            // Grid lines are only recorded in the "gridLines" property, and the widget is
            // repolished so that styling based on that property picks up the change.
            tree->setSelectionBehavior((style & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                                      : QAbstractItemView::SelectItems);
            w->setProperty("gridLines", (style & LVS_EX_GRIDLINES) != 0);
            Repolish(w);
        }
        return old;
    });
}

