// Finding the pictures of an extracted package by their names, for the preview's
// thumbnails and for the "Images" folder of a save.
#include <functional>

#include "app/ParlowenApp.h"
#include "platform/core/FileSystem.h"

namespace {

// Tested in this order; nothing else counts as a picture.
const wchar_t* const kImageExtensions[] = {L"jpg", L"bmp", L"png", L"gif", L"emf", L"jpeg", L"wmf"};

// leaf is the separator and the entry's name; the extension follows its last full stop.
bool HasImageExtension(const CString& leaf) {
    const int dot = leaf.ReverseFind(L'.');
    if (dot < 0) return false;
    const CString extension = leaf.Mid(dot + 1);
    for (const wchar_t* candidate : kImageExtensions) {
        if (extension.CompareNoCase(candidate) == 0) return true;
    }
    return false;
}

using ImageHandler = std::function<void(const CString& path, const CString& leaf)>;

// Depth first: a sub-folder's pictures come at the place of the sub-folder's entry.
// An exception ends only the walk of the folder it was raised in.
BOOL WalkImages(const CString& folder, const ImageHandler& handle) {
    try {
        CString base = folder;
        while (!base.IsEmpty() && base.back() == kPathSeparator) base.pop_back();
        // An empty path would become the root; neither is ever a package folder.
        // A folder that is a link is not walked into, so no walk leaves the tree.
        if (base.IsEmpty() || !PathIsDirectoryW(base)) return TRUE;

        CFileFind finder;
        BOOL more = finder.FindFile(base + kPathSeparator + L"*.*");
        while (more) {
            more = finder.FindNextFile();
            if (finder.IsDots() || finder.IsSymbolicLink()) continue;
            const CString path = finder.GetFilePath();
            const CString leaf = kPathSeparatorString + FileNameOf(path);
            if (finder.IsDirectory()) {
                WalkImages(base + leaf, handle);
            } else if (HasImageExtension(leaf)) {
                handle(path, leaf);
            }
        }
        finder.Close();
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

BOOL CParlowenApp::CollectImageFiles(CString folder) {
    return WalkImages(folder, [this](const CString& path, const CString&) { m_arrImageFiles.Add(path); });
}

BOOL CParlowenApp::CopyImageFiles(CString folder) {
    m_nImagesCopied = 0;
    // Without a destination the copies would land in the root folder.
    if (m_strImageFolder.IsEmpty()) return TRUE;
    return WalkImages(folder, [this](const CString& path, const CString& leaf) {
        if (CopyFileW(path, m_strImageFolder + leaf, FALSE)) ++m_nImagesCopied;
    });
}
