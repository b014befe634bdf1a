#pragma once
// The save page on an offscreen display, with its boxes and folder browser answered
// by hooks, its clock fixed at 10:15:30 on 5 March 2021, and a work folder of its own.
#include <QApplication>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "DamagedDocx.h"
#include "TestSupport.h"
#include "WorkFolderTestSupport.h"
#include "app/OutputFolderName.h"
#include "app/pages/CQuorvixSaveFilesDlg.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiThread.h"

namespace save_test {

// The application of the test program, made once, offscreen unless told otherwise.
QApplication* EnsureApplication();

// The fixed moment of every save in these tests and its two stamps.
std::time_t FixedSaveTime();
inline constexpr wchar_t kSingleStamp[] = L"(MAR-05-2021)(10-15-30-AM)";
inline constexpr wchar_t kListStamp[] = L"MAR-05-2021(10-15-30-AM)";

// A page with the list control of the file-list page, standing in for it: the
// list save job reads its files through theApp.m_pFileList.
class FileListHolder : public CBCGPDialog {
public:
    FileListHolder() : CBCGPDialog(130, nullptr) {}
    CBCGPListCtrl m_lstFiles;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1021, m_lstFiles); }
};

class SavePageTest : public PrivateTempTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The page, made and shown as the preview page's Next makes it.
    CQuorvixSaveFilesDlg& OpenPage(CWnd* parent = nullptr);
    // The same for a page object of a test's own (a subclass that watches messages).
    CQuorvixSaveFilesDlg& OpenPage(std::unique_ptr<CQuorvixSaveFilesDlg> page, CWnd* parent = nullptr);
    // Types the destination, presses Save and waits until the job's thread has ended.
    void SaveInto(const CString& destination);
    // Presses Save and returns at once.
    void PressSave(const CString& destination);
    bool WaitForJobEnd(int timeoutMs = 60000);
    // Fills the stand-in file list with paths.
    void SetFileList(const std::vector<CString>& paths);

    CString WriteDamaged(const CString& name, const testing_support::DocxContent& content = {});
    CString MakeFolder(const CString& name);
    CString StatusText();
    bool IsShown(CWnd& control) { return control.IsWindowVisible() != FALSE; }

    struct Box {
        HWND owner;
        CString text;
        UINT type;
    };
    std::vector<Box> m_boxes;
    // The answer to questions (Yes/No boxes); notices are always answered OK.
    int m_questionAnswer = IDYES;

    std::unique_ptr<ScopedUiThreadBridge> m_bridge;
    std::unique_ptr<CQuorvixSaveFilesDlg> m_page;
    std::unique_ptr<FileListHolder> m_fileList;
};

}  // namespace save_test
