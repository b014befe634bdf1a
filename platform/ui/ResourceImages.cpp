/*
 * Reads picture resources as PNG data and gives icons handles that last for the whole process.
 * LoadIconResource decodes and scales an image once per type, size and id, and stores it in a
 * mutex-guarded table. It returns the image's index plus one as the HICON, which
 * PixmapFromIconHandle and IconFromHandle turn back into a picture.
 */
#include "platform/ui/ResourceImages.h"

#include <QImage>
#include <map>
#include <mutex>
#include <vector>

HINSTANCE AfxGetResourceHandle() { return GetModuleHandleW(nullptr); }
HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleW(nullptr); }

QImage LoadResourceImage(UINT id, const wchar_t* type) {
    ResourceData data;
    QImage image;
    // A missing resource, or one that does not decode as PNG, yields a null image.
    if (FindResourceData(id, type, data)) image.loadFromData(data.data, static_cast<int>(data.size), "PNG");
    return image;
}

QPixmap LoadResourcePixmap(UINT id, const wchar_t* type) { return QPixmap::fromImage(LoadResourceImage(id, type)); }

namespace {
struct IconTable {
    std::mutex lock;
    std::vector<QImage> icons;  // images, not pixmaps: they outlive the application object  // handle = index + 1
    std::map<std::pair<std::wstring, UINT>, std::uintptr_t> byId;
};
IconTable& Icons() {
    static IconTable table;
    return table;
}

HICON LoadIconResource(UINT id, const wchar_t* type, int cx, int cy) {
    IconTable& table = Icons();
    std::lock_guard<std::mutex> guard(table.lock);
    // The key joins the type with the requested size, so id 7 at 16x16 and at 0x0 gets two images
    // and two handles; a repeated request returns the first handle.
    auto key = std::make_pair(std::wstring(type) + L"/" + std::to_wstring(cx) + L"x" + std::to_wstring(cy), id);
    auto it = table.byId.find(key);
    if (it != table.byId.end()) return reinterpret_cast<HICON>(it->second);
    QImage image = LoadResourceImage(id, type);
    // A missing picture is not cached, so each later request tries the resource again.
    if (image.isNull()) return nullptr;
    if (cx > 0 && cy > 0 && image.size() != QSize(cx, cy))
        image = image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    table.icons.push_back(image);
    // Taken after push_back, so the first icon gets handle 1 and null stays free to mean failure.
    std::uintptr_t handle = table.icons.size();
    table.byId[key] = handle;
    return reinterpret_cast<HICON>(handle);
}
}  // namespace

HICON LoadIconW(HINSTANCE, LPCWSTR name) {
    return LoadIconResource(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name)), RT_ICON, 0, 0);
}

HICON LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT) {
    return LoadIconResource(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name)),
                            type == IMAGE_BITMAP ? RT_BITMAP : RT_ICON, cx, cy);
}

QPixmap PixmapFromIconHandle(HICON icon) {
    IconTable& table = Icons();
    std::lock_guard<std::mutex> guard(table.lock);
    auto index = reinterpret_cast<std::uintptr_t>(icon);
    // Handle 0, and any value past the end of the table, gives a null pixmap.
    if (index == 0 || index > table.icons.size()) return {};
    return QPixmap::fromImage(table.icons[index - 1]);
}

QIcon IconFromHandle(HICON icon) {
    QPixmap pixmap = PixmapFromIconHandle(icon);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}
