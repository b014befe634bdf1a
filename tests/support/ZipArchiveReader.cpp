/*
 * Parses a ZIP archive held in memory, record by record, reads each entry's contents, computes
 * CRC-32 and runs Info-ZIP's test on a file. ParseZipArchive reads the end record from the last 22
 * bytes, walks the central headers from its directory offset, follows each header to its local
 * header and copies the stored data. Each structural mismatch stops it with a message. Cursor
 * reads little-endian fields from a borrowed string, and the parser checks ranges with Has before
 * each fixed or variable part. ZipEntryContent turns a parsed entry's stored bytes back into its
 * contents.
 */
#include "ZipArchiveReader.h"

#include <zlib.h>

#include "TestSupport.h"
#include "platform/core/TextConversion.h"

namespace testing_support {

namespace {

// Holds a reference, so the bytes must outlive the cursor. Word, Dword and Bytes do no bounds
// checks of their own and rely on a Has call before them.
class Cursor {
public:
    Cursor(const std::string& bytes, std::size_t offset) : m_bytes(bytes), m_offset(offset) {}
    // The first test keeps the subtraction from wrapping when a stored offset lies past the end of
    // the data.
    bool Has(std::size_t n) const { return m_offset <= m_bytes.size() && m_bytes.size() - m_offset >= n; }
    std::uint16_t Word() {
        // Little-endian: the bytes 50 4B give 0x4B50.
        std::uint16_t v = Byte(0) | (Byte(1) << 8);
        m_offset += 2;
        return v;
    }
    std::uint32_t Dword() {
        std::uint32_t v = Byte(0) | (Byte(1) << 8) | (Byte(2) << 16) | (static_cast<std::uint32_t>(Byte(3)) << 24);
        m_offset += 4;
        return v;
    }
    std::string Bytes(std::size_t n) {
        std::string s = m_bytes.substr(m_offset, n);
        m_offset += n;
        return s;
    }
    std::size_t Offset() const { return m_offset; }

private:
    std::uint32_t Byte(std::size_t i) const { return static_cast<unsigned char>(m_bytes[m_offset + i]); }
    const std::string& m_bytes;
    std::size_t m_offset;
};

// The standard ZIP signatures of the local header, central header and end record, as read
// little-endian.
constexpr std::uint32_t kLocal = 0x04034B50, kCentral = 0x02014B50, kEnd = 0x06054B50;

}  // namespace

std::vector<std::string> ZipArchiveContents::Names() const {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.central.name);
    return names;
}

const ZipEntryRecord* ZipArchiveContents::Find(const std::string& name) const {
    for (const auto& e : entries)
        if (e.central.name == name) return &e;
    return nullptr;
}

bool ParseZipArchive(const std::string& bytes, ZipArchiveContents& out, std::string& error) {
    // Resetting first means a failed parse never leaves entries from an earlier call.
    out = {};
    if (bytes.size() < 22) return error = "shorter than an end record", false;
    // The end record is looked for only at size - 22, so an archive with a comment is rejected.
    Cursor end(bytes, bytes.size() - 22);
    if (end.Dword() != kEnd) return error = "no end record in the last 22 bytes", false;
    out.end.thisDisk = end.Word();
    out.end.directoryDisk = end.Word();
    out.end.entriesOnDisk = end.Word();
    out.end.totalEntries = end.Word();
    out.end.directorySize = end.Dword();
    out.end.directoryOffset = end.Dword();
    out.end.commentLength = end.Word();
    // With the directory at offset 100, size 50 and a file of 172 bytes, 100 + 50 == 172 - 22
    // passes.
    if (std::size_t(out.end.directoryOffset) + out.end.directorySize != bytes.size() - 22)
        return error = "central directory does not end at the end record", false;

    Cursor c(bytes, out.end.directoryOffset);
    // The loop count comes from totalEntries; entriesOnDisk is read but not compared.
    for (int i = 0; i < out.end.totalEntries; ++i) {
        ZipEntryRecord entry;
        ZipCentralHeader& h = entry.central;
        // 46 is the fixed size of a central header before its name, extra field and comment.
        if (!c.Has(46) || c.Dword() != kCentral) return error = "bad central header " + std::to_string(i), false;
        h.versionMadeBy = c.Word();
        h.versionNeeded = c.Word();
        h.flags = c.Word();
        h.method = c.Word();
        h.dosTime = c.Word();
        h.dosDate = c.Word();
        h.crc = c.Dword();
        h.compressedSize = c.Dword();
        h.uncompressedSize = c.Dword();
        std::uint16_t nameLength = c.Word(), extraLength = c.Word();
        h.commentLength = c.Word();
        h.diskNumber = c.Word();
        h.internalAttributes = c.Word();
        h.externalAttributes = c.Dword();
        h.localHeaderOffset = c.Dword();
        // The name, extra field and comment must all fit before any of them is read.
        if (!c.Has(std::size_t(nameLength) + extraLength + h.commentLength))
            return error = "central header runs past the directory", false;
        h.name = c.Bytes(nameLength);
        h.extra = c.Bytes(extraLength);
        c.Bytes(h.commentLength);

        Cursor l(bytes, h.localHeaderOffset);
        ZipLocalHeader& lh = entry.local;
        // 30 is the fixed size of a local header before its name and extra field.
        if (!l.Has(30)) return error = "local header out of range for " + h.name, false;
        lh.signature = l.Dword();
        if (lh.signature != kLocal) return error = "no local header at the offset of " + h.name, false;
        lh.versionNeeded = l.Word();
        lh.flags = l.Word();
        lh.method = l.Word();
        lh.dosTime = l.Word();
        lh.dosDate = l.Word();
        lh.crc = l.Dword();
        lh.compressedSize = l.Dword();
        lh.uncompressedSize = l.Dword();
        std::uint16_t localName = l.Word(), localExtra = l.Word();
        // The stored data's length comes from the local header's compressed size, not the central
        // one.
        if (!l.Has(std::size_t(localName) + localExtra + lh.compressedSize))
            return error = "local entry runs past the file for " + h.name, false;
        lh.name = l.Bytes(localName);
        lh.extra = l.Bytes(localExtra);
        entry.data = l.Bytes(lh.compressedSize);
        out.entries.push_back(std::move(entry));
    }
    // This catches a totalEntries that stops before the directory's end and headers that overrun
    // it.
    if (c.Offset() != std::size_t(out.end.directoryOffset) + out.end.directorySize)
        return error = "central directory size does not match its headers", false;
    return true;
}

std::string ZipEntryContent(const ZipEntryRecord& entry) {
    // Method 0 (stored) is returned as is; every other method is inflated.
    if (entry.local.method == 0) return entry.data;
    z_stream z {};
    // Window bits of -15 select raw deflate with no zlib wrapper, which is how ZIP stores deflated
    // data; if setup fails, the result is empty.
    if (inflateInit2(&z, -15) != Z_OK) return {};
    // The buffer is sized from the central header, and one Z_FINISH call must end the stream
    // within it; anything else returns the marker text.
    std::string out(entry.central.uncompressedSize, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data.data()));
    z.avail_in = static_cast<uInt>(entry.data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (status != Z_STREAM_END) return "<inflate failed>";
    return out;
}

std::uint32_t Crc32Of(const std::string& bytes) {
    // crc32(0, Z_NULL, 0) supplies zlib's starting value for the checksum.
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

bool UnzipTestAccepts(const CString& archivePath, std::string* output) {
    std::string text;
    int status = RunCommand("unzip -t " + ShellQuote(ToUtf8(archivePath)), &text);
    if (output) *output = text;
    // unzip warns (status 1) about an archive without entries, which is well formed.
    bool emptyArchive = status == 1 && text.find("zipfile is empty") != std::string::npos;
    // Any other status, including 1 for other warnings, counts as rejected.
    return status == 0 || emptyArchive;
}

}  // namespace testing_support
