/*
 * Implements the shared test helpers: running a shell command through popen and quoting its
 * arguments, making a unique temp folder that is deleted with its contents, reading and writing
 * whole files as bytes, listing a folder tree, and a window that records the messages it gets.
 * TempFolder keeps its path with a trailing '/' for the platform's CString APIs, and NativePath
 * drops it for POSIX calls and shell commands. RecordingWindow takes its handle when it is built
 * and gives it back when it is destroyed.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace testing_support {

int RunCommand(const std::string& command, std::string* output) {
    // Appending " 2>&1" merges the command's error stream into the captured text; if popen fails,
    // output is left untouched.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    int status = ::pclose(pipe);
    if (output) *output = text;
    // A command ended by a signal gives -1, the same value as a failed popen; an exit of 3 gives
    // 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text) {
    std::string q = "'";
    for (char ch : text) {
        // Each quote closes the quoted run, adds an escaped quote and reopens it, so it's becomes
        // 'it'\''s'.
        if (ch == '\'') q += "'\\''";
        else q += ch;
    }
    return q + "'";
}

std::string CaseName::Clean(std::string_view name) {
    std::string clean;
    // The cast keeps isalnum defined for bytes above 127, so each byte of a UTF-8 letter becomes
    // its own '_'; "é" gives "__".
    for (char c : name) clean += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return clean;
}

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the XXXXXX and creates the folder, and a
    // failure aborts because no test can go on without it.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/parlowen-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) std::abort();
    m_path = FromUtf8(buffer.data()) + L"/";
}

TempFolder::~TempFolder() { RemoveTree(m_path); }

// Left(length - 1) removes the '/' that the constructor appended.
std::string TempFolder::NativePath() const { return ToUtf8(m_path.Left(m_path.GetLength() - 1)); }

std::string ReadFileBytes(const CString& path) {
    std::ifstream in(ToUtf8(path), std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives the same empty string as an empty file.
    out << in.rdbuf();
    return out.str();
}

bool WriteFileBytes(const CString& path, const std::string& bytes) {
    std::ofstream out(ToUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // True only when the file opened and every byte was written.
    return static_cast<bool>(out);
}

bool FileExists(const CString& path) { return PathFileExistsW(path) != FALSE; }

namespace {
// relative is "" at the top, so names get no leading '/'. Folders get a trailing '/' so they stay
// apart from files. lstat reports a link to a folder as a link, so it is listed but not entered.
void Walk(const std::string& root, const std::string& relative, std::vector<std::string>& out) {
    DIR* dir = ::opendir((root + "/" + relative).c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat st {};
        ::lstat((root + "/" + rel).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            out.push_back(rel + "/");
            Walk(root, rel, out);
        } else {
            out.push_back(rel);
        }
    }
    ::closedir(dir);
}
}  // namespace

std::vector<std::string> ListTree(const CString& root) {
    std::vector<std::string> out;
    std::string r = ToUtf8(root);
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    Walk(r, "", out);
    // readdir's order is unspecified, and sorting gives a stable order, for example "a/" before
    // "a/b".
    std::sort(out.begin(), out.end());
    return out;
}

RecordingWindow::RecordingWindow() : m_handle(RegisterWindowHandle(this)) {}
RecordingWindow::~RecordingWindow() { UnregisterWindowHandle(m_handle); }

void PrintTo(const RecordingWindow::Message& message, std::ostream* out) {
    *out << "{0x" << std::hex << message.message << std::dec << ", " << message.wParam << ", " << message.lParam << "}";
}

LRESULT RecordingWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The message is recorded before the callback, so onMessage sees it as messages.back(); every
    // message gets 0.
    messages.push_back({message, wParam, lParam});
    if (onMessage) onMessage(messages.back());
    return 0;
}

}  // namespace testing_support
