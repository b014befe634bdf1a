// The work folder, the two embedded resources written into it, and the names of
// the folders a job extracts into.
#include "app/ParlowenApp.h"
#include "app/PathHelpers.h"
#include "app/WorkFolder.h"
#include "platform/core/File.h"
#include "platform/core/FileSystem.h"
#include "platform/core/PrivateFolder.h"
#include "platform/core/Resources.h"
#include "res/ResourceIds.h"

namespace {

// The fixed names W holds next to the damaged file's folder.
const wchar_t* const kReservedNames[] = {kTemplateFileName, kWaitPageFileName, kTrialFolderName,
                                         kTemplateFolderName, kEmptyPageFileName};

}  // namespace

CString CParlowenApp::GetTempWorkFolder() {
    const CString temp = GetTempPathW();
    if (temp.IsEmpty()) return CString();
    const CString folder = WithTrailingSeparator(temp) + kWorkFolderName;
    CreateDirectoryW(folder);
    if (!IsOwnRealFolder(folder)) {
        // A link or a file in W's place would lead every delete and write elsewhere:
        // take it away (a link is removed, not followed) and make the folder anew.
        if (PathFileExistsW(folder) && !PathIsDirectoryW(folder)) DeleteFileW(folder);
        CreateDirectoryW(folder);
        if (!IsOwnRealFolder(folder)) return CString();
    }
    return WithTrailingSeparator(folder);
}

void CParlowenApp::DeleteFolderContents(CString folder) {
    // Neither an empty path nor the root may ever be emptied; a link to a folder is
    // not walked into, so nothing outside the folder is touched.
    if (folder.IsEmpty() || !PathIsDirectoryW(folder)) return;
    const CString root = WithTrailingSeparator(folder);
    if (root == kPathSeparatorString) return;

    CFileFind finder;
    BOOL more = finder.FindFile(root + L"*.*");
    while (more) {
        more = finder.FindNextFile();
        if (!finder.IsDots()) RemoveTree(finder.GetFilePath());  // a link goes, its target stays
    }
    finder.Close();
}

void CParlowenApp::CleanTempWorkFolderUnlessCleanedSince(unsigned cleanings) {
    if (m_nWorkFolderCleanings.load() == cleanings) CleanTempWorkFolder();
}

void CParlowenApp::CleanTempWorkFolder() {
    ++m_nWorkFolderCleanings;
    const CString folder = GetTempWorkFolder();
    if (folder.IsEmpty()) return;
    if (_waccess(folder, 0) == 0) {
        DeleteFolderContents(folder);
        RemoveDirectoryW(folder);
    }
}

BOOL CParlowenApp::WriteWaitPage(CString& path) { return WriteResourceFile(IDR_WAIT_PAGE, kWaitPageFileName, path); }

BOOL CParlowenApp::WriteTemplateDocx(CString& path) {
    return WriteResourceFile(IDR_TEMPLATE_DOCX, kTemplateFileName, path);
}

BOOL CParlowenApp::WriteEmptyPage(CString& path) {
    static constexpr char kEmptyPage[] = "<html><body></body></html>";
    return WriteWorkFile(kEmptyPageFileName, kEmptyPage, sizeof kEmptyPage - 1, path);
}

BOOL CParlowenApp::WriteResourceFile(UINT resourceId, const wchar_t* fileName, CString& path) {
    path.Empty();
    ResourceData resource;
    try {
        if (!FindResourceData(resourceId, RT_RCDATA, resource)) return FALSE;
    } catch (...) {
        return FALSE;  // the look-up's key could not be made
    }
    return WriteWorkFile(fileName, resource.data, resource.size, path);
}

BOOL CParlowenApp::WriteWorkFile(const wchar_t* fileName, const void* data, std::size_t size, CString& path) {
    path.Empty();
    try {
        const CString folder = GetTempWorkFolder();
        if (folder.IsEmpty()) return FALSE;
        const CString target = WithTrailingSeparator(folder) + fileName;
        // Whatever stands there goes first, a link included, so that the new file is
        // exactly the data and is never written through a link.
        if (PathFileExistsW(target)) DeleteFileW(target);

        CFile file;
        if (!file.Open(target, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) return FALSE;
        const BOOL written = file.Write(data, static_cast<UINT>(size));
        file.Close();
        if (!written) {
            // A truncated file would pass for the whole one (a template would be
            // extracted as a damaged package): leave none.
            DeleteFileW(target);
            return FALSE;
        }
        path = target;
        return TRUE;
    } catch (...) {
        path.Empty();
        return FALSE;
    }
}

CString CParlowenApp::DocumentFolderName(const CString& fileName) {
    bool reserved = fileName.IsEmpty() || fileName == L"." || fileName == L"..";
    for (const wchar_t* name : kReservedNames) reserved = reserved || fileName.CompareNoCase(name) == 0;
    return reserved ? fileName + L'_' : fileName;
}

CString CParlowenApp::MakeDocumentFolder(const CString& sourcePath) {
    const CString workFolder = GetTempWorkFolder();
    if (workFolder.IsEmpty()) return CString();
    const CString folder = workFolder + DocumentFolderName(FileNameOf(sourcePath));
    CreateDirectoryW(folder);
    return WithTrailingSeparator(folder);
}

CString CParlowenApp::MakeTemplateFolder() {
    const CString workFolder = GetTempWorkFolder();
    if (workFolder.IsEmpty()) return CString();
    const CString folder = workFolder + kTemplateFolderName;
    CreateDirectoryW(folder);
    return WithTrailingSeparator(folder);
}
