#pragma once
// Small helpers that every test program shares.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Messages.h"
#include "platform/core/WinApp.h"

namespace testing_support {

// Names each case of a parameterised suite after its parameter's `name`, every
// character that a test name may not hold turned into '_':
// INSTANTIATE_TEST_SUITE_P(Group, Suite, values, testing_support::CaseName()).
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return Clean(info.param.name);
    }
    static std::string Clean(std::string_view name);
};

// A fresh folder under the system temp folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing separator, as the system's code expects folders.
    CString Path() const { return m_path; }
    std::string NativePath() const;  // without the trailing separator
    CString Join(const std::wstring& relative) const { return m_path + CString(relative); }

private:
    CString m_path;
};

// Runs a shell command and returns its exit status; the command's output (and its
// errors) in output.
int RunCommand(const std::string& command, std::string* output = nullptr);
// Quotes a path for the shell.
std::string ShellQuote(const std::string& text);

std::string ReadFileBytes(const CString& path);
bool WriteFileBytes(const CString& path, const std::string& bytes);
bool FileExists(const CString& path);
// Every file and folder below root (relative, "/"-separated, sorted); links are listed, not followed.
std::vector<std::string> ListTree(const CString& root);

// A window that records every message sent to it.
class RecordingWindow : public CMessageTarget {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Message&) const = default;
    };
    RecordingWindow();
    ~RecordingWindow() override;
    HWND Handle() const { return m_handle; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::vector<Message> messages;
    // Called after each message is recorded: lets a test clear the job flag at a chosen point.
    std::function<void(const Message&)> onMessage;

private:
    HWND m_handle;
};
// Lets test failures show a recorded message as "{0x498, 250, 0}".
void PrintTo(const RecordingWindow::Message& message, std::ostream* out);

// The application object for engine tests: the job flag starts at 1 (running).
class TestApp : public CWinApp {
public:
    TestApp() { m_nRunning.store(1); }
};

}  // namespace testing_support
