/*
 * Gives the program's control classes their Qt behaviour. Look properties are set when a control
 * is attached, and the widget is then repolished. Button and progress-bar messages are answered
 * from the bound widget, while images and tooltips are set through OnUiThread. Menus are read from
 * text resources into MenuNode trees whose addresses serve as HMENU handles; a locked registry
 * lets DestroyMenu free only roots that LoadMenuW made. A CMenu owns a root or holds a non-owning
 * view of a submenu, and the menu button shows a tree as a QMenu, or asks a hook, passing the
 * click on only when something was picked.
 */
#include "platform/ui/Controls.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QMenu>
#include <QToolTip>
#include <mutex>
#include <set>

#include "platform/core/Resources.h"
#include "platform/core/TextConversion.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/QtWindows.h"
#include "platform/ui/ResourceText.h"
#include "platform/ui/UiThread.h"

namespace {
void SetLookProperty(QWidget* w, const char* name, bool value) {
    // A style sheet sees a changed dynamic property only after the widget is polished again, hence
    // the Repolish after setting it.
    if (!w) return;
    w->setProperty(name, value);
    Repolish(w);
}

// The icon buttons' tooltips are at most this wide; a longer text wraps.
constexpr int kTooltipWidth = 400;
// What the text may take of it: the tip has a frame of 1 and a padding of 3 pixels.
constexpr int kTooltipTextWidth = kTooltipWidth - 2 * (1 + 3);

// Breaks text between words into lines no wider than width (a word wider than
// that stands on a line of its own). A tooltip of plain lines is sized to them
// exactly, where Qt's own wrapping of rich text picks a narrow width of its own.
QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    // Splitting on spaces drops runs of spaces, and a line's first word is taken even when too
    // wide, so no line is empty. Example: at width 100, if "aa bb" measures 90 and "aa bb cc" 140,
    // the lines are "aa bb" and "cc".
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}
}  // namespace

// ---- system controls: the bound plain classes keep the system look ----
void CButton::OnAttached() { SetLookProperty(GetWidget(), "systemLook", true); }
void CEdit::OnAttached() { SetLookProperty(GetWidget(), "systemLook", true); }

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* button = qobject_cast<QAbstractButton*>(m_widget.data());
    if (!button) return CWnd::DefWindowProc(message, wParam, lParam);
    switch (message) {
        // A three-state button's middle state is not reported; anything not checked answers
        // BST_UNCHECKED.
        case BM_GETCHECK: return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Only BST_CHECKED checks; any other wParam unchecks, and a button that is not
            // checkable keeps its state.
            if (button->isCheckable()) button->setChecked(wParam == BST_CHECKED);
            return 0;
        case BM_CLICK: button->click(); return 0;
        default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- progress bars ----
LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = dynamic_cast<CProgressBarWidget*>(m_widget.data());
    if (!bar) return CWnd::DefWindowProc(message, wParam, lParam);
    switch (message) {
        case PBM_SETRANGE32:
        case PBM_SETRANGE: {
            // The old range is read first because PBM_SETRANGE answers with the previous one, low
            // in the low word and high in the high word, each cut to 16 bits. Example: an old
            // range of 0..100 gives 100 << 16 = 6553600.
            const int oldLow = bar->Low(), oldHigh = bar->High();
            if (message == PBM_SETRANGE32) {
                bar->SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
            } else {
                // Here both limits come packed in lParam, so each lies in 0..65535.
                bar->SetRange(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
            }
            return static_cast<LRESULT>(MAKEWPARAM(static_cast<WORD>(oldLow), static_cast<WORD>(oldHigh)));
        }
        case PBM_SETPOS: return bar->SetPosition(static_cast<int>(wParam));
        case PBM_GETPOS: return bar->Position();
        // A nonzero wParam asks for the low limit, zero for the high one.
        case PBM_GETRANGE: return wParam ? bar->Low() : bar->High();
        default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- themed buttons ----
void CBCGPButton::OnAttached() { SetLookProperty(GetWidget(), "systemLook", false); }

void CBCGPButton::SetImage(UINT normalId, UINT hotId, UINT) {
    OnUiThread([&] {
        auto* button = dynamic_cast<CPageButton*>(GetWidget());
        if (!button) return;
        QPixmap normal = LoadResourcePixmap(normalId, RT_PNG);
        // An id of 0 means no hover image, and a pixmap that fails to load becomes an empty icon.
        QPixmap hot = hotId ? LoadResourcePixmap(hotId, RT_PNG) : QPixmap();
        button->SetImages(normal.isNull() ? QIcon() : QIcon(normal), hot.isNull() ? QIcon() : QIcon(hot));
        // The ids are stored on the widget so they can be read back from it later.
        button->setProperty("imageNormal", normalId);
        button->setProperty("imageHot", hotId);
    });
}

void CBCGPButton::SetTooltip(LPCWSTR text) {
    CString copy(text);
    OnUiThread([&] {
        if (!GetWidget()) return;
        GetWidget()->setToolTip(ToQString(copy));
        // The unformatted text is kept in a property, so GetTooltip returns what was set rather
        // than the widget's tooltip.
        GetWidget()->setProperty("tooltipText", ToQString(copy));
    });
}

CString CBCGPButton::GetTooltip() const {
    return OnUiThread([&]() -> CString {
        return GetWidget() ? FromQString(GetWidget()->property("tooltipText").toString()) : CString();
    });
}

// ---- menus ----
namespace {
// A node with items is a popup; one without is a command carrying id. The root's own text and id
// are not used.
struct MenuNode {
    CString text;
    UINT id = 0;
    std::vector<std::unique_ptr<MenuNode>> items;
};
// Holds the roots handed out by LoadMenuW, so that DestroyMenu deletes only those. A submenu
// handle, or one already destroyed, is not found there.
std::set<MenuNode*>& LoadedMenus() {
    static std::set<MenuNode*> roots;
    return roots;
}
std::mutex& MenuLock() {
    static std::mutex lock;
    return lock;
}
// A handle is the node's address, with no table in between.
MenuNode* NodeOf(HMENU menu) { return reinterpret_cast<MenuNode*>(menu); }
HMENU HandleOf(MenuNode* node) { return reinterpret_cast<HMENU>(node); }

// MENU <id> / POPUP "text" / ITEM <command> "text" / END, one a line.
std::unique_ptr<MenuNode> ParseMenu(const std::string& text, UINT id) {
    auto root = std::make_unique<MenuNode>();
    // The stack of nodes being filled: POPUP pushes its new node and END pops it, while the root
    // stays at the bottom.
    std::vector<MenuNode*> open{root.get()};
    bool header = false;
    const bool read = ForEachResourceItem(text, [&](const std::string& word, std::istream& in) {
        if (word == "MENU") {
            UINT menuId = 0;
            // A MENU header with any other id fails the whole parse.
            if (!(in >> menuId) || menuId != id) return false;
            header = true;
        } else if (word == "POPUP" && header) {
            auto node = std::make_unique<MenuNode>();
            if (!ReadQuotedText(in, node->text)) return false;
            MenuNode* raw = node.get();
            open.back()->items.push_back(std::move(node));
            open.push_back(raw);
        } else if (word == "ITEM" && header && open.size() > 1) {
            auto node = std::make_unique<MenuNode>();
            if (!(in >> node->id) || !ReadQuotedText(in, node->text)) return false;
            open.back()->items.push_back(std::move(node));
        } else if (word == "END" && open.size() > 1) {
            open.pop_back();
        } else {
            return false;
        }
        return true;
    });
    // Accepted only when every line was read, a header was seen and every POPUP was closed.
    // Example: "MENU 5", "POPUP "File"", "ITEM 10 "Open"", "END" with id 5 gives root, File,
    // Open(10); without the END the stack still holds two nodes and nullptr comes back.
    return read && header && open.size() == 1 ? std::move(root) : nullptr;
}

std::function<UINT(HMENU)>& PopupHook() {
    // When set, the hook replaces the on-screen menu: it gets the root handle and returns the
    // picked id, or 0 for none.
    static std::function<UINT(HMENU)> hook;
    return hook;
}

void AddItems(QMenu* menu, MenuNode* node) {
    for (auto& item : node->items) {
        // A node with items becomes a submenu; any other becomes an action that carries its id in
        // its data.
        if (!item->items.empty()) {
            AddItems(menu->addMenu(ToQString(item->text)), item.get());
        } else {
            QAction* action = menu->addAction(ToQString(item->text));
            action->setData(item->id);
        }
    }
}
}  // namespace

HMENU LoadMenuW(HINSTANCE, LPCWSTR name) {
    // MAKEINTRESOURCEW makes the id itself the pointer's value, so it is read straight back.
    UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    ResourceData data;
    if (!FindResourceData(id, RT_MENU, data)) return nullptr;
    auto root = ParseMenu(std::string(reinterpret_cast<const char*>(data.data), data.size), id);
    if (!root) return nullptr;
    // The lock guards only the registry; parsing happens before it is taken.
    std::lock_guard<std::mutex> guard(MenuLock());
    MenuNode* raw = root.release();
    LoadedMenus().insert(raw);
    return HandleOf(raw);
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::mutex> guard(MenuLock());
    MenuNode* node = NodeOf(menu);
    // erase gives 0 for a handle that is not a registered root, and then nothing is freed.
    if (!LoadedMenus().erase(node)) return FALSE;
    delete node;
    return TRUE;
}

std::vector<std::pair<UINT, CString>> MenuItems(HMENU menu) {
    std::vector<std::pair<UINT, CString>> items;
    if (MenuNode* node = NodeOf(menu))
        for (auto& item : node->items) items.emplace_back(item->items.empty() ? item->id : 0, item->text);
    return items;
}

CMenu::~CMenu() {
    // A view points into a tree owned elsewhere, so only an owning CMenu frees its menu.
    if (!m_bView) DestroyMenu();
}

BOOL CMenu::LoadMenu(UINT id) { return Attach(LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id))); }

BOOL CMenu::Attach(HMENU menu) {
    // A refused handle stays with the caller; a held handle is never replaced.
    if (!menu || m_hMenu) return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    // The views point into the tree that now leaves with the caller, so they go too.
    m_views.clear();
    return menu;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    // The views are dropped before the tree they point into is freed.
    m_views.clear();
    BOOL done = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return done;
}

CMenu* CMenu::GetSubMenu(int position) const {
    MenuNode* node = NodeOf(m_hMenu);
    if (!node || position < 0 || position >= static_cast<int>(node->items.size())) return nullptr;
    MenuNode* sub = node->items[static_cast<std::size_t>(position)].get();
    if (sub->items.empty()) return nullptr;
    // Each call adds a fresh view to m_views; the pointer lives until this menu is detached or
    // destroyed. A command position gives nullptr.
    auto view = std::make_unique<CMenu>();
    view->m_hMenu = HandleOf(sub);
    view->m_bView = true;
    m_views.push_back(std::move(view));
    return m_views.back().get();
}

int CMenu::GetMenuItemCount() const {
    MenuNode* node = NodeOf(m_hMenu);
    return node ? static_cast<int>(node->items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int position) const {
    MenuNode* node = NodeOf(m_hMenu);
    if (!node || position < 0 || position >= static_cast<int>(node->items.size())) return 0;
    MenuNode* item = node->items[static_cast<std::size_t>(position)].get();
    // A popup answers (UINT)-1 and an out-of-range position answers 0.
    return item->items.empty() ? item->id : static_cast<UINT>(-1);
}

CString CMenu::GetMenuString(int position) const {
    MenuNode* node = NodeOf(m_hMenu);
    if (!node || position < 0 || position >= static_cast<int>(node->items.size())) return CString();
    return node->items[static_cast<std::size_t>(position)]->text;
}

void SetPopupMenuHook(std::function<UINT(HMENU)> hook) { PopupHook() = std::move(hook); }

// ---- the menu button ----
CBCGPMenuButton::~CBCGPMenuButton() {
    OnUiThread([&] {
        // The hook captures this, so it is cleared before the object goes.
        if (auto* button = dynamic_cast<CPageButton*>(GetWidget())) button->m_beforeClick = nullptr;
    });
}

void CBCGPMenuButton::OnAttached() {
    CBCGPButton::OnAttached();
    auto* button = dynamic_cast<CPageButton*>(GetWidget());
    if (!button) return;
    // The menu opens under the button and returns the pick instead of sending it;
    // only a pick lets the click reach the page.
    button->m_beforeClick = [this, button]() -> bool {
        // Reset first, so that a cancelled or failed menu leaves 0 as the result.
        m_nMenuResult = 0;
        if (!m_hMenu) return false;
        UINT picked = 0;
        if (PopupHook()) {
            picked = PopupHook()(m_hMenu);
        } else {
            QMenu menu(button);
            MenuNode* node = NodeOf(m_hMenu);
            if (node) AddItems(&menu, node);
            // exec runs its own event loop, in which the button may be deleted; the guard notices
            // that and nothing more is done with it.
            QPointer<CPageButton> guard(button);
            QAction* action = menu.exec(button->mapToGlobal(button->rect().bottomLeft()));
            if (!guard) return false;
            if (action) picked = action->data().toUInt();
        }
        m_nMenuResult = static_cast<int>(picked);
        return picked != 0;
    };
}

// ---- icon buttons ----
void CButtonST::OnAttached() {
    QWidget* w = GetWidget();
    if (!w) return;
    // The style sheet picks the look up from this property; the text and focus are cleared so that
    // only the icon shows.
    w->setProperty("iconButton", true);
    if (auto* button = dynamic_cast<CPageButton*>(w)) {
        button->setFlat(true);
        button->setText(QString());
        button->setFocusPolicy(Qt::NoFocus);
    }
    Repolish(w);
}

DWORD CButtonST::SetIcon(HICON normal, HICON hover) {
    OnUiThread([&] {
        auto* button = dynamic_cast<CPageButton*>(GetWidget());
        if (!button) return;
        button->SetImages(IconFromHandle(normal), hover ? IconFromHandle(hover) : QIcon());
        QPixmap pixmap = PixmapFromIconHandle(normal);
        // The button takes the normal icon's pixel size; a null pixmap keeps the previous size.
        if (!pixmap.isNull()) button->setIconSize(pixmap.size());
    });
    return 0;
}

DWORD CButtonST::DrawBorder(BOOL enable, BOOL) {
    OnUiThread([&] {
        if (GetWidget()) SetLookProperty(GetWidget(), "iconBorder", enable != FALSE);
    });
    return 0;
}

DWORD CButtonST::DrawTransparent(BOOL) {
    OnUiThread([&] {
        if (GetWidget()) SetLookProperty(GetWidget(), "transparent", true);
    });
    return 0;
}

void CButtonST::SetTooltipText(LPCWSTR text, BOOL activate) {
    CString copy(text);
    OnUiThread([&] {
        if (!GetWidget()) return;
        // An inactive tip is emptied while the text stays in the property for GetTooltipText.
        // Wrapping uses the tooltip font and 392 pixels, that is 400 less 2 × (1 + 3).
        GetWidget()->setToolTip(activate ? WrapToWidth(ToQString(copy), QFontMetrics(QToolTip::font()), kTooltipTextWidth)
                                         : QString());
        GetWidget()->setProperty("tooltipText", ToQString(copy));
    });
}

CString CButtonST::GetTooltipText() const {
    return OnUiThread([&]() -> CString {
        return GetWidget() ? FromQString(GetWidget()->property("tooltipText").toString()) : CString();
    });
}
