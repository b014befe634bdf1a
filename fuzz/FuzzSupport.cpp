/*
 * Holds the setup and checks the fuzz targets share. A failed check prints and aborts. One
 * application object is kept with its running flag at 1. One temp folder per process is made on
 * first use and removed at exit, only by the process that made it. Files below it are written,
 * read and walked, and the walk fails on anything but plain files and folders. FileSizeCap and
 * ProgressWatch tie a size limit and a Stop press to a job's lifetime, and ScannedDocument sets up
 * both before its scanner opens, scans and collapses.
 */
#include "fuzz/FuzzSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"
#include "platform/core/WinApp.h"

namespace fuzz_support {

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    // abort() need not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

void EnsureRunningApp() {
    // Never destroyed: the engine may poll it until the very end of the process.
    static CWinApp* app = new CWinApp();
    if (AfxGetApp() == nullptr) Fail("no application object");
    // Set on every call, so a flag cleared by a Stop in the previous run is back at 1 before the
    // next job.
    AfxGetApp()->m_nRunning.store(1);
    (void)app;
}

namespace {
std::string MakeProcessFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/parlowen-fuzz-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer; an unset or empty TMPDIR falls back to /tmp.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) Fail("cannot make the process folder " + pattern);
    return buffer.data();
}

// The process that made the folder; a child forked from it (a death test) that
// ends with exit() runs the same exit handlers and must leave the folder alone.
pid_t g_folderOwner = 0;

void RemoveProcessFolder() {
    if (::getpid() == g_folderOwner) RemoveFolder(ProcessFolder());
}

void Walk(const std::string& root, const std::string& relative, std::vector<std::string>& out) {
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) Fail("cannot list " + folder);
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a link is seen as itself and fails below instead of
        // leading the walk elsewhere.
        if (::lstat((root + "/" + rel).c_str(), &st) != 0) Fail("cannot stat " + rel);
        if (S_ISDIR(st.st_mode)) {
            // A folder is listed ahead of its contents, with a trailing slash, e.g. out/ and then
            // out/source.docx; readdir's order is not fixed, so PlainTree sorts afterwards.
            out.push_back(rel + "/");
            Walk(root, rel, out);
        } else if (S_ISREG(st.st_mode)) {
            out.push_back(rel);
        } else {
            Fail("not a plain file or folder: " + rel);
        }
    }
    ::closedir(dir);
}
}  // namespace

const std::string& ProcessFolder() {
    // Never destroyed, so that the removal at exit still has the name.
    static const std::string* folder = [] {
        auto* made = new std::string(MakeProcessFolder());
        g_folderOwner = ::getpid();
        // Registered only after the folder exists and its owner is recorded, so the handler has a
        // name and a pid to compare.
        std::atexit(RemoveProcessFolder);
        return made;
    }();
    return *folder;
}

std::string FreshFolder(const std::string& name) {
    const std::string path = ProcessFolder() + "/" + name;
    // Clearing first keeps leftovers of an earlier run under the same name away from the caller; a
    // mkdir that still fails aborts.
    RemoveFolder(path);
    MakeFolder(path);
    return path;
}

void RemoveFolder(const std::string& path) { RemoveTree(FromUtf8(path)); }

void MakeFolder(const std::string& path) {
    // Mode 0700 keeps the folder to its user; a path that already exists makes mkdir fail and
    // aborts.
    if (::mkdir(path.c_str(), 0700) != 0) Fail("cannot make " + path);
}

bool WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // False when the file cannot be opened or the write fails, for example past a FileSizeCap.
    return static_cast<bool>(out);
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    return WriteBytes(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> PlainTree(const std::string& root) {
    std::vector<std::string> out;
    Walk(root, "", out);
    std::sort(out.begin(), out.end());
    return out;
}

std::uint64_t TreeBytes(const std::string& root) {
    std::uint64_t total = 0;
    for (const std::string& path : PlainTree(root)) {
        // Folder entries end in '/' and carry no bytes; a file whose lstat fails adds nothing.
        if (path.empty() || path.back() == '/') continue;
        struct stat st {};
        if (::lstat((root + "/" + path).c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

FileSizeCap::FileSizeCap(rlim_t bytes) {
    // Past the cap a write fails with EFBIG instead of raising SIGXFSZ.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit cap = m_old;
    // The soft limit may not exceed the hard one, so a request above rlim_max is lowered to it.
    cap.rlim_cur = std::min(bytes, m_old.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &cap);
}

FileSizeCap::~FileSizeCap() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

std::size_t StopPointFor(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    // Three hashes in four give 0, no stop. An empty input keeps the start value 2166136261, which
    // leaves 1 when divided by 4, so it is never stopped.
    if (hash % 4 != 0) return 0;
    // The rest stop at message 1 to 24, e.g. hash 0x00000A00: shifted right by 8 it is 10, 10 % 24
    // is 10, so the stop falls on the 11th message.
    return 1 + (hash >> 8) % 24;
}

ProgressWatch::ProgressWatch() : m_handle(RegisterWindowHandle(this)) {}
ProgressWatch::~ProgressWatch() { UnregisterWindowHandle(m_handle); }

LRESULT ProgressWatch::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Every message counts toward stopAt, whatever its kind, and the flag is cleared before that
    // message is checked.
    if (stopAt != 0 && ++messageCount == stopAt) AfxGetApp()->m_nRunning.store(0);
    if (message == WM_PROGRESS_RANGE) {
        Check(wParam == 0 && lParam >= 0, "progress range does not start at 0");
        ++rangeCount;
        rangeEnd = lParam;
    } else if (message == WM_PROGRESS_POS) {
        Check(rangeCount > 0, "progress position before any range");
        // Compared as long long, so the unsigned wParam and the signed range end meet on one
        // scale.
        Check(!positionsWithinRange || static_cast<long long>(wParam) <= static_cast<long long>(rangeEnd),
              "progress position " + std::to_string(wParam) + " beyond the range's end " + std::to_string(rangeEnd));
        Check(lParam == 0, "progress position with a non-zero lParam");
        lastPosition = static_cast<long long>(wParam);
        ++positionCount;
    }
    return 0;
}

// Members are made in declaration order, so the cap and the watch exist before the scanner and
// outlive it. The stop point is set before the scanner gets the handle, so no message goes
// uncounted. Opening and the block scan must each return 1 even when the input stops them;
// anything else aborts.
ScannedDocument::ScannedDocument(const std::string& document, const std::uint8_t* data, std::size_t size) {
    m_watch.stopAt = StopPointFor(data, size);
    m_scanner->m_hProgressWnd = m_watch.Handle();
    Check(m_scanner->OpenDocumentXml(FromUtf8(document)) == 1, "the document could not be opened");
    Check(m_scanner->ScanBlockMarkers() == 1, "the block scan did not return 1");
    m_scanner->CollapseTableMarkers();
}

}  // namespace fuzz_support
