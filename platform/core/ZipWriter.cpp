#include "platform/core/ZipWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "platform/core/TextConversion.h"
#include "platform/core/ZipFormat.h"

namespace {

using zip_format::kCentralHeaderSignature;
using zip_format::kEndOfCentralDirectorySignature;
using zip_format::kFlagLanguageEncoding;
using zip_format::kLocalHeaderLength;
using zip_format::kLocalHeaderSignature;
using zip_format::kMethodDeflated;
using zip_format::kMethodStored;

// Field values (PKWARE APPNOTE, all little-endian).
constexpr WORD kVersionNeeded = 20;
constexpr WORD kVersionMadeBy = 0x0B17;  // host NTFS, format 2.3
constexpr WORD kFlagMaximumCompression = 0x0002;  // bit 1: what level 8 announces
constexpr int kCompressionLevel = 8;
constexpr int kRawDeflateWindowBits = -15;  // negative: no zlib header or trailer
constexpr int kDeflateMemLevel = 8;

// The extended-timestamp extra field ("UT"): modification, access and creation
// times in the local header, the modification time alone in the central one.
constexpr WORD kExtendedTimestampId = 0x5455;
constexpr BYTE kExtendedTimestampFlags = 0x07;
constexpr WORD kLocalExtendedTimestampSize = 13;
constexpr WORD kCentralExtendedTimestampSize = 5;
constexpr WORD kLocalExtraLength = 4 + kLocalExtendedTimestampSize;
constexpr WORD kCentralExtraLength = 4 + kCentralExtendedTimestampSize;

// External attributes: the system's attribute bits in the low byte, a Unix mode
// in the high 16 bits.
constexpr DWORD kAttributeReadOnly = 0x01;
constexpr DWORD kAttributeHidden = 0x02;
constexpr DWORD kAttributeArchive = 0x20;
constexpr DWORD kUnixRegularFile = 0x8000;
constexpr DWORD kUnixOwnerRead = 0x0100;
constexpr DWORD kUnixOwnerWrite = 0x0080;

constexpr std::size_t kMaxNameLength = 259;
// 0xFFFFFFFF itself marks a ZIP64 value, so it is out of reach too.
constexpr ULONGLONG kMax32 = 0xFFFFFFFFull;
constexpr std::size_t kMaxEntries = 0xFFFF;

// Archive suffixes whose data is already compressed and is stored as it is.
constexpr const char* kStoredSuffixes[] = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};

constexpr std::size_t kInputBlockSize = 256 * 1024;
constexpr std::size_t kSmallestBlockSize = 4 * 1024;
constexpr std::size_t kOutputBufferSize = 1024 * 1024;

void PutWord(std::vector<unsigned char>& out, WORD value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void PutDword(std::vector<unsigned char>& out, DWORD value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

bool AsciiEqualNoCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// The last "." is sought over the whole name, folders included.
bool IsStoredName(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string suffix = name.substr(dot);
    return std::any_of(std::begin(kStoredSuffixes), std::end(kStoredSuffixes),
                       [&](const char* s) { return AsciiEqualNoCase(suffix, s); });
}

// MS-DOS time and date of a moment in local time. The form covers 1980 to 2107;
// earlier moments take its first second, later ones its last.
void ToDosTimeDate(std::time_t moment, WORD& dosTime, WORD& dosDate) {
    std::tm local {};
    if (!::localtime_r(&moment, &local) || local.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;
        return;
    }
    if (local.tm_year > 207) {
        local = std::tm {};
        local.tm_year = 207, local.tm_mon = 11, local.tm_mday = 31;
        local.tm_hour = 23, local.tm_min = 59, local.tm_sec = 58;
    }
    dosTime = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    dosDate = static_cast<WORD>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm t {};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The extended timestamp's 32-bit seconds, with the local calendar date held
// within 1970-01-01 to 2037-12-31.
DWORD ToUnixTime32(std::time_t moment) {
    std::time_t first = LocalMoment(1970, 1, 1, 0, 0, 0);
    std::time_t last = LocalMoment(2037, 12, 31, 23, 59, 59);
    moment = std::clamp(moment, first, last);
    return static_cast<DWORD>(static_cast<std::int32_t>(moment));
}

struct SourceTimes {
    std::time_t modified = 0, accessed = 0, created = 0;
};

SourceTimes ReadTimes(int fd, const struct stat& st) {
    SourceTimes times;
    times.modified = st.st_mtime;
    times.accessed = st.st_atime;
    times.created = st.st_mtime;  // when the file system keeps no birth time
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        times.created = static_cast<std::time_t>(sx.stx_btime.tv_sec);
    return times;
}

// The attribute bits the folder walker reports for a file: archive always,
// read-only without owner write permission, hidden for a name with a leading dot.
DWORD ExternalAttributes(const std::string& sourcePath, const struct stat& st) {
    std::size_t slash = sourcePath.rfind('/');
    std::string base = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
    bool readOnly = (st.st_mode & S_IWUSR) == 0;
    DWORD low = kAttributeArchive;
    if (readOnly) low |= kAttributeReadOnly;
    if (!base.empty() && base[0] == '.') low |= kAttributeHidden;
    DWORD mode = kUnixRegularFile | kUnixOwnerRead | (readOnly ? 0 : kUnixOwnerWrite);
    return (mode << 16) | low;
}

bool WriteAllAt(int fd, const unsigned char* data, std::size_t size, ULONGLONG offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n, size -= static_cast<std::size_t>(n), offset += static_cast<ULONGLONG>(n);
    }
    return true;
}

// A hidden name beside the target, unique to this archive. The target's own name
// is cut short in it so that a long name still leaves room for the suffix.
std::string TemporaryPathFor(const std::string& target) {
    static std::atomic<unsigned> counter {0};
    constexpr std::size_t kKeptNameBytes = 64;
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = target.substr(folder.size(), kKeptNameBytes);
    auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.%llx.part", static_cast<int>(::getpid()), counter++,
                  ticks & 0xFFFFFFull);
    return folder + "." + name + suffix;
}

}  // namespace

// One entry as the central directory repeats it.
struct ZipWriterEntry {
    std::string name;
    WORD flags = 0;
    WORD method = 0;
    WORD dosTime = 0;
    WORD dosDate = 0;
    DWORD crc = 0;
    DWORD compressedSize = 0;
    DWORD uncompressedSize = 0;
    DWORD externalAttributes = 0;
    DWORD localHeaderOffset = 0;
    DWORD modified = 0;
};

struct ZipWriterArchive {
    int fd = -1;
    std::string finalPath;
    std::string tempPath;
    dev_t device = 0;
    ino_t inode = 0;
    bool failed = false;
    bool (*stopped)() = nullptr;
    // Bytes not yet written, which belong at file offset pendingStart onwards.
    std::vector<unsigned char> pending;
    ULONGLONG pendingStart = 0;
    z_stream deflater {};
    bool deflaterReady = false;
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    std::vector<ZipWriterEntry> entries;

    ~ZipWriterArchive() {
        if (deflaterReady) ::deflateEnd(&deflater);
        if (fd >= 0) ::close(fd);
    }

    ULONGLONG Position() const { return pendingStart + pending.size(); }

    void Flush() {
        if (pending.empty()) return;
        if (!failed && !WriteAllAt(fd, pending.data(), pending.size(), pendingStart)) failed = true;
        pendingStart += pending.size();
        pending.clear();
    }

    void Append(const unsigned char* data, std::size_t size) {
        pending.insert(pending.end(), data, data + size);
        if (pending.size() >= kOutputBufferSize) Flush();
    }

    // Overwrites bytes written earlier, whether still pending or on disk.
    void PatchAt(ULONGLONG offset, const std::vector<unsigned char>& bytes) {
        if (offset >= pendingStart) {
            std::memcpy(pending.data() + (offset - pendingStart), bytes.data(), bytes.size());
        } else if (!failed && !WriteAllAt(fd, bytes.data(), bytes.size(), offset)) {
            failed = true;
        }
    }

    // Forgets everything from offset on; the file is cut to its final length at the close.
    void RollBack(ULONGLONG offset) {
        if (offset >= pendingStart) {
            pending.resize(offset - pendingStart);
        } else {
            pending.clear();
            pendingStart = offset;
        }
    }
};

namespace {

// The fields from "version needed" to the extra field's length, which the local
// and the central header hold alike.
void PutSharedFields(std::vector<unsigned char>& out, const ZipWriterEntry& e, WORD extraLength) {
    PutWord(out, kVersionNeeded);
    PutWord(out, e.flags);
    PutWord(out, e.method);
    PutWord(out, e.dosTime);
    PutWord(out, e.dosDate);
    PutDword(out, e.crc);
    PutDword(out, e.compressedSize);
    PutDword(out, e.uncompressedSize);
    PutWord(out, static_cast<WORD>(e.name.size()));
    PutWord(out, extraLength);
}

std::vector<unsigned char> LocalHeader(const ZipWriterEntry& e, const SourceTimes& times) {
    std::vector<unsigned char> h;
    h.reserve(kLocalHeaderLength + e.name.size() + kLocalExtraLength);
    PutDword(h, kLocalHeaderSignature);
    PutSharedFields(h, e, kLocalExtraLength);
    h.insert(h.end(), e.name.begin(), e.name.end());
    PutWord(h, kExtendedTimestampId);
    PutWord(h, kLocalExtendedTimestampSize);
    h.push_back(kExtendedTimestampFlags);
    PutDword(h, e.modified);
    PutDword(h, ToUnixTime32(times.accessed));
    PutDword(h, ToUnixTime32(times.created));
    return h;
}

void AppendCentralHeader(std::vector<unsigned char>& out, const ZipWriterEntry& e) {
    PutDword(out, kCentralHeaderSignature);
    PutWord(out, kVersionMadeBy);
    PutSharedFields(out, e, kCentralExtraLength);
    PutWord(out, 0);  // comment length
    PutWord(out, 0);  // disk number
    PutWord(out, 0);  // internal attributes
    PutDword(out, e.externalAttributes);
    PutDword(out, e.localHeaderOffset);
    out.insert(out.end(), e.name.begin(), e.name.end());
    PutWord(out, kExtendedTimestampId);
    PutWord(out, kCentralExtendedTimestampSize);
    out.push_back(kExtendedTimestampFlags);
    PutDword(out, e.modified);
}

class SourceFile {
public:
    // No links are followed and nothing but a regular file is opened, so a walk
    // never reads outside its folder and a pipe never blocks it.
    bool Open(const std::string& path) {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) return false;
        return ::fstat(m_fd, &m_stat) == 0 && S_ISREG(m_stat.st_mode);
    }
    ~SourceFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int Fd() const { return m_fd; }
    const struct stat& Stat() const { return m_stat; }
    // Bytes read into buffer; 0 at the end; -1 on an error.
    ssize_t Read(unsigned char* buffer, std::size_t size) {
        for (;;) {
            ssize_t n = ::read(m_fd, buffer, size);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

private:
    int m_fd = -1;
    struct stat m_stat {};
};

enum class DataResult { kWritten, kUnreadable, kTooLarge, kStopped };

// Compresses or copies the source's data into the archive.
DataResult AppendData(ZipWriterArchive& a, SourceFile& source, ZipWriterEntry& e) {
    ULONGLONG total = 0, written = 0;
    uLong crc = ::crc32(0L, Z_NULL, 0);
    bool deflate = e.method == kMethodDeflated;
    if (deflate && ::deflateReset(&a.deflater) != Z_OK) return DataResult::kUnreadable;
    // The blocks grow to the largest file met, up to their full size: a package of
    // small parts does not take (and clear) a quarter MiB for each.
    const auto fileSize = static_cast<ULONGLONG>(std::max<off_t>(source.Stat().st_size, 0));
    const std::size_t blockSize =
        static_cast<std::size_t>(std::clamp<ULONGLONG>(fileSize + 1, kSmallestBlockSize, kInputBlockSize));
    if (a.input.size() < blockSize) a.input.resize(blockSize);
    if (a.output.size() < blockSize) a.output.resize(blockSize);
    for (;;) {
        if (a.stopped && a.stopped()) return DataResult::kStopped;
        ssize_t n = source.Read(a.input.data(), a.input.size());
        if (n < 0) return DataResult::kUnreadable;
        total += static_cast<ULONGLONG>(n);
        if (total >= kMax32) return DataResult::kTooLarge;
        crc = ::crc32(crc, a.input.data(), static_cast<uInt>(n));
        bool last = n == 0;
        if (!deflate) {
            a.Append(a.input.data(), static_cast<std::size_t>(n));
            written += static_cast<ULONGLONG>(n);
        } else {
            a.deflater.next_in = a.input.data();
            a.deflater.avail_in = static_cast<uInt>(n);
            int status;
            do {
                a.deflater.next_out = a.output.data();
                a.deflater.avail_out = static_cast<uInt>(a.output.size());
                status = ::deflate(&a.deflater, last ? Z_FINISH : Z_NO_FLUSH);
                if (status == Z_STREAM_ERROR) return DataResult::kUnreadable;
                std::size_t produced = a.output.size() - a.deflater.avail_out;
                a.Append(a.output.data(), produced);
                written += produced;
            } while (a.deflater.avail_out == 0 || (last && status != Z_STREAM_END));
        }
        if (written >= kMax32) return DataResult::kTooLarge;
        if (last) break;
    }
    e.crc = static_cast<DWORD>(crc);
    e.uncompressedSize = static_cast<DWORD>(total);
    e.compressedSize = static_cast<DWORD>(written);
    return DataResult::kWritten;
}

// The name's bytes are those the file system holds for it, so that the part, its
// relationship targets and its content-type override name one thing at both
// ends; a name beyond ASCII says with bit 11 that it is UTF-8. Bytes that were
// never UTF-8 (kept through FromUtf8's escapes) go back as they were, unflagged.
WORD NameEncodingFlag(const std::string& name) {
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && IsValidUtf8(name) ? kFlagLanguageEncoding : 0;
}

BOOL AddFile(ZipWriterArchive& a, const CString& entryName, const CString& sourcePath) {
    if (a.failed) return FALSE;
    ZipWriterEntry e;
    e.name = ToUtf8(entryName);
    std::replace(e.name.begin(), e.name.end(), '\\', '/');
    if (e.name.empty() || e.name.size() > kMaxNameLength) return FALSE;

    std::string nativeSource = ToUtf8(sourcePath);
    SourceFile source;
    if (!source.Open(nativeSource)) return FALSE;
    const struct stat& st = source.Stat();
    // Reading the archive into itself would never end.
    if (st.st_dev == a.device && st.st_ino == a.inode) return FALSE;
    if (a.entries.size() >= kMaxEntries || a.Position() >= kMax32) {
        a.failed = true;  // more than the format holds without ZIP64
        return FALSE;
    }

    SourceTimes times = ReadTimes(source.Fd(), st);
    e.method = IsStoredName(e.name) ? kMethodStored : kMethodDeflated;
    e.flags = static_cast<WORD>((e.method == kMethodDeflated ? kFlagMaximumCompression : 0) | NameEncodingFlag(e.name));
    ToDosTimeDate(times.modified, e.dosTime, e.dosDate);
    e.modified = ToUnixTime32(times.modified);
    e.externalAttributes = ExternalAttributes(nativeSource, st);
    e.localHeaderOffset = static_cast<DWORD>(a.Position());

    // The header goes out first with zero CRC and sizes and is written again in
    // place once they are known, so the entry needs no data descriptor.
    std::vector<unsigned char> header = LocalHeader(e, times);
    a.Append(header.data(), header.size());
    DataResult result = AppendData(a, source, e);
    if (result != DataResult::kWritten) {
        // A source that breaks off while read is left out as if it could not be
        // opened; one too large for the 32-bit fields leaves an incomplete archive.
        a.RollBack(e.localHeaderOffset);
        if (result == DataResult::kTooLarge || result == DataResult::kStopped) a.failed = true;
        return FALSE;
    }
    a.PatchAt(e.localHeaderOffset, LocalHeader(e, times));
    if (a.failed) return FALSE;
    a.entries.push_back(std::move(e));
    return TRUE;
}

BOOL Finish(ZipWriterArchive& a) {
    if (a.stopped && a.stopped()) a.failed = true;
    ULONGLONG directoryOffset = a.Position();
    std::vector<unsigned char> directory;
    for (const ZipWriterEntry& e : a.entries) AppendCentralHeader(directory, e);
    ULONGLONG directorySize = directory.size();
    if (directoryOffset >= kMax32 || directorySize >= kMax32) a.failed = true;
    PutDword(directory, kEndOfCentralDirectorySignature);
    PutWord(directory, 0);  // this disk
    PutWord(directory, 0);  // disk of the central directory
    PutWord(directory, static_cast<WORD>(a.entries.size()));
    PutWord(directory, static_cast<WORD>(a.entries.size()));
    PutDword(directory, static_cast<DWORD>(directorySize));
    PutDword(directory, static_cast<DWORD>(directoryOffset));
    PutWord(directory, 0);  // comment length
    a.Append(directory.data(), directory.size());
    a.Flush();
    // An entry given up half-way may have left bytes beyond the end record.
    if (!a.failed && ::ftruncate(a.fd, static_cast<off_t>(a.Position())) != 0) a.failed = true;
    int fd = a.fd;
    a.fd = -1;
    if (::close(fd) != 0) a.failed = true;
    if (!a.failed && ::rename(a.tempPath.c_str(), a.finalPath.c_str()) == 0) return TRUE;
    ::unlink(a.tempPath.c_str());
    return FALSE;
}

}  // namespace

HZIP ZipWriterCreate(const CString& path) {
    try {
        auto a = std::make_unique<ZipWriterArchive>();
        a->finalPath = ToUtf8(path);
        if (a->finalPath.empty() || a->finalPath.back() == '/') return nullptr;
        // The temporary name lies in the target's folder so that the final rename
        // stays on one file system and replaces the target in one step.
        for (int attempt = 0; attempt < 100 && a->fd < 0; ++attempt) {
            a->tempPath = TemporaryPathFor(a->finalPath);
            a->fd = ::open(a->tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (a->fd < 0 && errno != EEXIST) return nullptr;
        }
        if (a->fd < 0) return nullptr;
        struct stat st {};
        if (::fstat(a->fd, &st) != 0 || ::flock(a->fd, LOCK_EX | LOCK_NB) != 0) {
            ::unlink(a->tempPath.c_str());
            return nullptr;
        }
        a->device = st.st_dev;
        a->inode = st.st_ino;
        if (::deflateInit2(&a->deflater, kCompressionLevel, Z_DEFLATED, kRawDeflateWindowBits, kDeflateMemLevel,
                           Z_DEFAULT_STRATEGY) != Z_OK) {
            ::unlink(a->tempPath.c_str());
            return nullptr;
        }
        a->deflaterReady = true;
        return a.release();
    } catch (...) {
        return nullptr;
    }
}

BOOL ZipWriterAddFile(HZIP archive, const CString& entryName, const CString& sourcePath) {
    if (!archive) return FALSE;
    try {
        return AddFile(*archive, entryName, sourcePath);
    } catch (...) {
        archive->failed = true;  // out of memory part-way: the archive cannot be trusted
        return FALSE;
    }
}

void ZipWriterStopWhen(HZIP archive, bool (*stopped)()) {
    if (archive) archive->stopped = stopped;
}

BOOL ZipWriterClose(HZIP archive) {
    if (!archive) return FALSE;
    std::unique_ptr<ZipWriterArchive> owner(archive);
    try {
        return Finish(*owner);
    } catch (...) {
        ::unlink(owner->tempPath.c_str());
        return FALSE;
    }
}
