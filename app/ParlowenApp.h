#pragma once
// The application object: the job settings and the running flag that the pages,
// their worker threads and the engine share, the work folder, and the Help menu's
// two actions.
#include <atomic>
#include <cstddef>

#include "platform/core/CString.h"
#include "platform/core/Types.h"
#include "platform/core/WinApp.h"

class CListCtrl;

class CParlowenApp : public CWinApp {
public:
    CParlowenApp();
    ~CParlowenApp() override;

    // ---- Start-up and exit, Help menu ----
    // Prepares the look, then refuses a second copy of the program or runs the
    // first page modally; returns FALSE, so that ExitInstance follows at once.
    BOOL InitInstance() override;
    int ExitInstance() override;
    // Opens "Parlowen.chm" beside the program with the desktop's opener.
    void OpenHelpFile();
    void ShowAboutBox();
    // The registry key name: set, and nothing is stored under it.
    void SetRegistryKey(LPCWSTR key) { m_strRegistryKey = key; }
    CString m_strRegistryKey;
    // The first page while its modal loop runs, else null.
    class CWnd* m_pMainWnd = nullptr;

    // ---- Work folder and resources ----
    // The work folder W (the user's private temp folder + "sRecDocxTmp"), made when
    // asked for, with a trailing separator. Empty when the user has no private temp
    // folder or W cannot be had as a real folder of the user's own: callers then
    // write nothing.
    CString GetTempWorkFolder();
    // Deletes everything inside folder (with or without a trailing separator) and
    // keeps folder. Links are removed, never followed; a folder that is itself a
    // link is left alone. Best effort: what cannot be deleted stays.
    void DeleteFolderContents(CString folder);
    // Removes W with everything in it.
    void CleanTempWorkFolder();
    // A clean put off until later (the preview's files stay until its view has
    // loaded them) reads WorkFolderCleanings() when it is put off, and
    // CleanTempWorkFolderUnlessCleanedSince() then cleans only when nobody cleaned
    // W in between: every way off a page and every job start cleans W, so a later
    // clean means that W may belong to a later job by now.
    unsigned WorkFolderCleanings() const { return m_nWorkFolderCleanings.load(); }
    void CleanTempWorkFolderUnlessCleanedSince(unsigned cleanings);
    // Write resource 177 to W + "temp.mht" and resource 178 to W + "Sample.docx",
    // replacing what was there. TRUE with path set to the file; FALSE with path empty.
    BOOL WriteWaitPage(CString& path);
    BOOL WriteTemplateDocx(CString& path);
    // The same for W + "empty.html", a blank page: what the view shows after an
    // aborted preview in place of the please-wait page.
    BOOL WriteEmptyPage(CString& path);

    // The name of the folder a damaged file is extracted into: the file's name,
    // except that a name equal to one of W's fixed names ("Sample.docx", "temp.mht",
    // "Rec_Docx", "Sample docx", "empty.html", in any letter case), or one that
    // names no folder of its own ("", ".", ".."), gets a trailing "_" so that it
    // cannot collide with them.
    static CString DocumentFolderName(const CString& fileName);
    // The two extraction folders of one damaged file, made, with trailing separators:
    // W + DocumentFolderName(file name) + "/" and W + "Sample docx/". Empty when W is.
    CString MakeDocumentFolder(const CString& sourcePath);
    CString MakeTemplateFolder();

    // ---- Image collection and copying ----
    // Walk folder depth first (links are skipped, never followed) for files whose
    // extension is jpg, bmp, png, gif, emf, jpeg or wmf in any letter case.
    // CollectImageFiles appends their full paths to m_arrImageFiles; CopyImageFiles
    // copies each into m_strImageFolder (flat: a later file of the same name wins).
    // TRUE unless an exception ended the walk of folder itself. CopyImageFiles sets
    // m_nImagesCopied to the copies it made (a name copied twice counts twice).
    BOOL CollectImageFiles(CString folder);
    BOOL CopyImageFiles(CString folder);

    // ---- Job state (m_nRunning is the base's: the engine polls it there) ----
    CListCtrl* m_pFileList = nullptr;
    int m_nFileMode = 0;      // 1 single file, 2 several
    int m_nRecoveryMode = 0;  // 1 Standard, 2 Advanced
    CString m_strSourceFile;
    CStringArray m_arrImageFiles;
    CString m_strImageFolder;
    int m_nImagesCopied = 0;

private:
    std::atomic<unsigned> m_nWorkFolderCleanings{0};
    BOOL WriteResourceFile(UINT resourceId, const wchar_t* fileName, CString& path);
    // Writes size bytes of data to W + fileName in place of what was there.
    BOOL WriteWorkFile(const wchar_t* fileName, const void* data, std::size_t size, CString& path);
};

// The one application object, through the framework's accessor.
CParlowenApp* GetParlowenApp();

// ---- Single instance across every user of the machine ----
// The named mutex's handle (null when it could not be had) and the last error read
// right after its creation. InitSingleInstanceMutex runs before the application
// object is constructed and registers CloseSingleInstanceMutex for process exit.
inline constexpr const wchar_t* kSingleInstanceMutexName = L"Global\\{PARLOWENV2.0_EXE_RUNNING}";
extern struct HANDLE__* g_singleInstanceMutex;
extern DWORD g_singleInstanceMutexError;
// The name is the program's own; tests give one of their own.
void InitSingleInstanceMutex(LPCWSTR name = kSingleInstanceMutexName);
void CloseSingleInstanceMutex();
