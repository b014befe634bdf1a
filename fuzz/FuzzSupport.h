#pragma once
// What the fuzz targets share: a running application, a scratch folder private to
// the process, a cap on file sizes, a watch on the progress messages and a walk
// that proves the engine wrote only plain files and folders where it may.
//
// A broken promise ends the process with abort(), which libFuzzer reports as a
// crash with the input that caused it, and which fails a replay test.
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/Messages.h"

namespace fuzz_support {

// Prints what was broken and aborts.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool condition, const std::string& what) {
    if (!condition) Fail(what);
}

// Makes the application object exist with its job flag at 1, as while a job runs.
void EnsureRunningApp();

// A folder of this process's own below the temp folder (no trailing separator),
// made on first use and removed when the process exits.
const std::string& ProcessFolder();
// A fresh, empty folder ProcessFolder()/name (whatever was there is removed).
std::string FreshFolder(const std::string& name);
void RemoveFolder(const std::string& path);
void MakeFolder(const std::string& path);

bool WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size);
bool WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// Every file and folder below root, relative and "/"-separated, folders with a
// trailing "/", sorted. Anything but a plain file or folder (a link, a device, a
// pipe) breaks a promise: the engine never makes one.
std::vector<std::string> PlainTree(const std::string& root);

// The bytes of all plain files below root.
std::uint64_t TreeBytes(const std::string& root);

// Writes past this many bytes fail, as on a full disk, while the object lives. A
// small input that inflates to gigabytes then costs a failed write, not the disk.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes);
    ~FileSizeCap();
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
constexpr rlim_t kOutputFileCap = 64u << 20;

// The progress message at which the user presses Stop, for about one input in
// four; 0 for the others. It comes from a hash of the bytes, so that a replay of
// an input stops where the fuzzer's run did.
std::size_t StopPointFor(const std::uint8_t* data, std::size_t size);

// A window that takes the engine's progress messages and checks each against the
// range announced last. When stopAt is set, the job flag is cleared as that
// message arrives, as the Stop button does while the page handles progress.
class ProgressWatch : public CMessageTarget {
public:
    ProgressWatch();
    ~ProgressWatch() override;
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    HWND Handle() const { return m_handle; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Whether every position must lie inside the range last announced.
    bool positionsWithinRange = true;
    std::size_t stopAt = 0;
    std::size_t messageCount = 0;
    int rangeCount = 0;
    LPARAM rangeEnd = -1;
    long long lastPosition = -1;
    int positionCount = 0;

private:
    HWND m_handle;
};

// The start that both chains share, as their jobs make it: a scanner opens the
// document, scans its blocks and collapses its table markers, with file sizes
// capped and its progress watched, stopped where StopPointFor says. The scan
// stays open for the chain's own steps while the object lives.
class ScannedDocument {
public:
    ScannedDocument(const std::string& document, const std::uint8_t* data, std::size_t size);
    ScannedDocument(const ScannedDocument&) = delete;
    ScannedDocument& operator=(const ScannedDocument&) = delete;

    CDocxXmlScanner& Scanner() { return *m_scanner; }

private:
    FileSizeCap m_cap{kOutputFileCap};
    ProgressWatch m_watch;
    std::unique_ptr<CDocxXmlScanner> m_scanner = std::make_unique<CDocxXmlScanner>();
};

}  // namespace fuzz_support
