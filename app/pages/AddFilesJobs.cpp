// The file-list page's two jobs and their helpers: "Add files" (a multiple-
// selection file dialog) and "Search files" (a folder browser and a search of the
// folder's tree). Both run on their own worker thread; every control operation is
// carried to the UI thread while the job waits. The files themselves reach the
// list in batches that the job does not wait for (FileListFiller.h).
#include <functional>
#include <utility>
#include <vector>

#include "app/ParlowenApp.h"
#include "app/PathHelpers.h"
#include "app/pages/CQuorvixAddMultipleFilesDlg.h"
#include "app/pages/FileListFiller.h"
#include "app/pages/FileSearch.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderBrowser.h"

namespace {

constexpr DWORD kNameBufferSize = 26101;  // characters: the folder and the names, each 0-ended
constexpr LPCWSTR kDocxExtension = L"Docx";
constexpr LPCWSTR kFileFilter = L"Docx File(s) (*.Docx)|*.Docx||";
constexpr LPCWSTR kFolderBrowserTitle = L"Select folder to search file(s)";
constexpr LPCWSTR kInvalidFileNotice = L"Selected Docx file is not valid.";
constexpr LPCWSTR kAlreadyListedNotice = L"already exist in the list.";
constexpr LPCWSTR kDoNotShowAgain = L"Do not show again";

bool PathExists(const CString& path) { return _waccess(path, 0) == 0; }

// A job's notices are wanted only while it runs: one that waited behind the Stop
// question is dropped once the question was answered Yes.
std::function<bool()> WhileJobRuns(const CQuorvixAddMultipleFilesDlg& page) {
    return [&page] { return page.m_nListJobRunning.load() != 0; };
}

void ShowInvalidFileNotice(const CQuorvixAddMultipleFilesDlg& page, const CString& text) {
    BCGPMessageBoxWhile(page.GetSafeHwnd(), text, kParlowenCaption, MB_OK | MB_ICONINFORMATION, WhileJobRuns(page));
}

// The duplicate notice: no owner, the path directly followed by the text, and a
// "Do not show again" box; true when the user ticked it and pressed OK.
bool ShowAlreadyListedNotice(const CQuorvixAddMultipleFilesDlg& page, const CString& path) {
    BOOL checked = FALSE;
    int answer = BCGPMessageBoxWithCheck(nullptr, path + kAlreadyListedNotice, kParlowenCaption,
                                         MB_OK | MB_ICONINFORMATION, kDoNotShowAgain, &checked, WhileJobRuns(page));
    return answer == IDOK && checked;
}

// The add job's current path: one string for every run of the job.
CString& CurrentPath() {
    static CString path;
    return path;
}

}  // namespace

int CQuorvixAddMultipleFilesDlg::IsNotInList(CString path) {
    // Listed means the same file, whatever the spelling (FileIdentity).
    const FileIdentity wanted = FileIdentityOf(path);
    for (const CString& listed : m_lstFiles.GetColumnTexts(0))
        if (FileIdentityOf(listed) == wanted) return 0;
    return 1;
}

void CQuorvixAddMultipleFilesDlg::FindFilesByExtension(CString folder, CString extension) {
    // Each call is a walk of its own: the folders of an earlier search may be
    // walked again.
    FileSearch search{m_nListJobRunning, m_arrFoundFiles};
    FindFilesByExtensionIn(folder, extension, search);
}

UINT AddFilesThreadProc(LPVOID param) {
    auto* page = static_cast<CQuorvixAddMultipleFilesDlg*>(param);
    CoInitialize(nullptr);
    {
        CFileDialog dialog(TRUE, kDocxExtension, L"*.Docx", OFN_ALLOWMULTISELECT, kFileFilter, nullptr, 0, TRUE);
        std::vector<wchar_t> names(kNameBufferSize, L'\0');
        dialog.m_ofn.lpstrFile = names.data();
        dialog.m_ofn.nMaxFile = kNameBufferSize;
        bool muted = false;

        if (dialog.DoModal() == IDOK) {
            page->m_nListJobRunning.store(1);
            page->ShowRunningState();

            int count = 0;
            for (POSITION pos = dialog.GetStartPosition(); pos;) {
                dialog.GetNextPathName(pos);
                ++count;
            }
            page->m_prgFiles.SetRange32(0, count);
            page->m_prgFiles.SetPos(0);

            CString& current = CurrentPath();
            CFileListFiller listed(*page);
            int k = 0;
            // A stop ends the walk at the next name, listed or not, so that no
            // notice follows it.
            for (POSITION pos = dialog.GetStartPosition(); pos && page->m_nListJobRunning.load() != 0;) {
                ++k;
                current = dialog.GetNextPathName(pos);
                if (listed.IsNotInList(current) == 1) {
                    // A name typed into the dialog passes the same test as the search's hits.
                    if (!IsDocumentPath(current) || !PathExists(current)) {
                        listed.Flush();
                        ShowInvalidFileNotice(*page, kInvalidFileNotice);
                    } else {
                        listed.Append(std::move(current), k);
                        current.Empty();
                    }
                } else if (!muted) {
                    listed.Flush();
                    muted = ShowAlreadyListedNotice(*page, current);
                }
            }
            listed.Flush();
        }
        // The end steps run after Cancel as well.
        page->m_nListJobRunning.store(0);
        page->ShowIdleState();
    }
    CoUninitialize();
    page->OnJobEnded();
    return 1;
}

UINT SearchFilesThreadProc(LPVOID param) {
    auto* page = static_cast<CQuorvixAddMultipleFilesDlg*>(param);
    CoInitialize(nullptr);
    IMalloc* allocator = nullptr;
    if (SHGetMalloc(&allocator) == 0 && allocator) {
        BROWSEINFOW browse;
        browse.hwndOwner = page->GetSafeHwnd();
        browse.lpszTitle = kFolderBrowserTitle;
        browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
        LPITEMIDLIST item = SHBrowseForFolderW(&browse);
        if (item) {
            // A folder of any length the system allows, as a typed one would be.
            std::vector<wchar_t> buffer(UNICODE_STRING_MAX_CHARS, L'\0');
            if (SHGetPathFromIDListEx(item, buffer.data(), UNICODE_STRING_MAX_CHARS, GPFIDL_DEFAULT)) {
                CString folder(buffer.data());
                folder.Trim();
                if (PathIsDirectoryW(folder)) {
                    page->m_nListJobRunning.store(1);
                    page->ShowRunningState();
                    page->m_arrFoundFiles.RemoveAll();
                    page->m_prgFiles.SetPos(0);

                    // The whole tree is searched before any file is added.
                    page->FindFilesByExtension(folder, kDocxExtension);

                    int hits = page->m_arrFoundFiles.GetSize();
                    page->m_prgFiles.SetRange32(0, hits);
                    bool muted = false;
                    CFileListFiller listed(*page);
                    for (int i = 0; i < hits && page->m_nListJobRunning.load() != 0; ++i) {
                        CString hit = page->m_arrFoundFiles[i];
                        if (listed.IsNotInList(hit) == 1) {
                            if (PathExists(hit)) {
                                listed.Append(std::move(hit), i + 1);
                            } else {
                                listed.Flush();
                                ShowInvalidFileNotice(*page, hit + kInvalidFileNotice);
                            }
                        } else if (!muted) {
                            listed.Flush();
                            muted = ShowAlreadyListedNotice(*page, hit);
                        }
                    }
                    listed.Flush();
                    page->m_nListJobRunning.store(0);
                    page->ShowIdleState();
                }
            }
            allocator->Free(item);
        }
        allocator->Release();
    }
    CoUninitialize();
    page->OnJobEnded();
    return 1;
}
