#include "app/OutputFolderName.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <locale.h>
#include <mutex>
#include <unistd.h>

#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace {
std::mutex g_clockMutex;
std::function<std::time_t()> g_clock;

// The highest " (n)" tried before giving up; reached only when thousands of saves
// of one file name fall into one second, or a link or file stands at every name.
constexpr int kMaxCollisionSuffix = 9999;

// The C locale as a locale object, made once: the process's own locale (which the
// UI toolkit sets from the environment) must not change the stamp's words.
locale_t CLocale() {
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
}  // namespace

std::time_t CurrentSaveTime() {
    std::function<std::time_t()> clock;
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        clock = g_clock;
    }
    return clock ? clock() : std::time(nullptr);
}

void SetSaveClockForTesting(std::function<std::time_t()> clock) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

CString FormatTimeStamp(std::time_t when, const wchar_t* format) {
    std::tm local{};
    locale_t c = CLocale();
    if (format == nullptr || ::localtime_r(&when, &local) == nullptr || c == static_cast<locale_t>(nullptr)) return CString();
    // The formats are plain ASCII; narrowing and widening them is exact.
    const std::string narrowFormat = NarrowToAnsi(format);
    char buffer[kMaxStampLength + 1] = {};
    const std::size_t length = ::strftime_l(buffer, sizeof buffer, narrowFormat.c_str(), &local, c);
    if (length == 0) return CString();
    return WidenBytes(std::string(buffer, length));
}

CString OutputFolderPath(const CString& destination, const CString& fileName, const CString& stamp) {
    CString leaf = fileName + stamp;
    leaf.MakeUpper();
    return WithTrailingSeparator(destination) + leaf;
}

std::size_t FolderNameLimit(const CString& destination) {
    const long limit = ::pathconf(ToUtf8(destination).c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : static_cast<std::size_t>(NAME_MAX);
}

CString FitFileName(const CString& fileName, const CString& tail, std::size_t limit) {
    const std::size_t tailBytes = ToUtf8(tail).size();
    if (tailBytes > limit) return CString();
    const std::size_t room = limit - tailBytes;
    // Each character's own UTF-8 length: an escaped undecodable byte is one byte,
    // so the name is measured as the file system will hold it.
    std::size_t bytes = 0;
    std::size_t kept = 0;
    for (; kept < fileName.size(); ++kept) {
        const std::size_t next = bytes + ToUtf8(std::wstring(1, fileName[kept])).size();
        if (next > room) break;
        bytes = next;
    }
    return fileName.Left(static_cast<int>(kept));
}

CString CreateOutputFolder(const CString& destination, const CString& fileName, const CString& stamp) {
    // A relative name would land in the program's working folder.
    if (destination.IsEmpty()) return CString();
    const std::size_t limit = FolderNameLimit(destination);
    // With neither file name nor stamp the bare name would be the destination itself.
    const int first = (OutputFolderPath(destination, fileName, stamp).back() == kPathSeparator) ? 2 : 1;
    for (int n = first; n <= kMaxCollisionSuffix; ++n) {
        CString suffix;
        if (n > 1) suffix.Format(L" (%d)", n);
        // Upper-casing changes only A to Z, so the fitted name keeps its length in bytes.
        const CString candidate = OutputFolderPath(destination, FitFileName(fileName, stamp + suffix, limit), stamp) + suffix;
        if (CreateDirectoryW(candidate)) return WithTrailingSeparator(candidate);
        // Only a taken name is worth another try; anything else (no destination,
        // no permission) fails the same way for every suffix.
        if (!PathFileExistsW(candidate)) return CString();
    }
    return CString();
}
