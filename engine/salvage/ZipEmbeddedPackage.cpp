// Finds where a package stored inside the package ends, so that the scan can step
// over it: its headers would otherwise be extracted over the outer package's own
// parts of the same names ([Content_Types].xml, word/document.xml).
#include <algorithm>
#include <cstring>

#include "engine/salvage/ZipSalvage.h"

namespace zip_salvage {
namespace {

using namespace zip_format;

constexpr std::size_t kEndRecordLength = 22;
constexpr std::size_t kSearchChunk = 64 * 1024;
// A hostile file may hold end records by the million; past this many the search
// still finds the one it looks for, it only stops remembering the others.
constexpr std::size_t kRememberedEndRecords = 4096;

// An end record states where its central directory begins, counted from its own
// package's start, and how long it is; the directory ends where the record begins.
// So the record names the start of the package it closes. False for a record that
// names none (a directory longer than all before it).
bool StartClosedBy(const unsigned char* record, ULONGLONG at, ULONGLONG& start) {
    const ULONGLONG directory = static_cast<ULONGLONG>(ReadLe32(record + 12)) + ReadLe32(record + 16);
    if (directory > at) return false;
    start = at - directory;
    return true;
}

}  // namespace

// 0 unless the record at `at` closes the package that begins at start; else the
// offset just past the record and its comment.
ULONGLONG EmbeddedPackages::EndRecordAt(const unsigned char* record, ULONGLONG at, ULONGLONG start) const {
    ULONGLONG closes = 0;
    if (!StartClosedBy(record, at, closes) || closes != start) return 0;
    return std::min(m_length, at + kEndRecordLength + ReadLe16(record + 20));
}

ULONGLONG EmbeddedPackages::EndRecordFor(ULONGLONG start) {
    const auto known = m_endsByStart.find(start);
    if (known != m_endsByStart.end()) return known->second;

    unsigned char chunk[kSearchChunk];
    ULONGLONG position = std::max(m_searchedTo, start);
    while (position + kEndRecordLength <= m_length) {
        m_file.Seek(static_cast<LONGLONG>(position), CFile::begin);
        const std::size_t got = static_cast<std::size_t>(
            ReadUpTo(m_file, chunk, std::min<ULONGLONG>(kSearchChunk, m_length - position)));
        if (got < kEndRecordLength) break;
        // Only whole records are read; one cut by the chunk's end is met again at
        // the start of the next chunk.
        const std::size_t last = got - kEndRecordLength;
        for (std::size_t i = 0; i <= last;) {
            const void* hit = std::memchr(chunk + i, 'P', last + 1 - i);
            if (!hit) break;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - chunk);
            if (HasSignature(chunk + i, kEndOfCentralDirectorySignature)) {
                const ULONGLONG at = position + i;
                ULONGLONG closes = 0;
                if (StartClosedBy(chunk + i, at, closes)) {
                    const ULONGLONG end = EndRecordAt(chunk + i, at, closes);
                    if (closes == start) {
                        m_searchedTo = at + 1;
                        return end;
                    }
                    // Only a package that begins later can still be asked for.
                    if (closes > start && m_endsByStart.size() < kRememberedEndRecords) m_endsByStart.emplace(closes, end);
                }
            }
            ++i;
        }
        if (position + got >= m_length) break;
        position += last + 1;
    }
    m_searchedTo = m_length;
    return 0;
}

bool EmbeddedPackages::Find(const LocalFileHeader& header, const DeclaredSizes& sizes, ULONGLONG dataStart,
                            const unsigned char* dataBytes, ULONGLONG& end) {
    const ULONGLONG size = sizes.compressed;
    // Equal sizes are how the salvage knows stored data; a streaming writer gives
    // a stored entry no sizes until after its data.
    const bool sized = !sizes.streamed && sizes.known && size > 0 && size == sizes.uncompressed;
    const bool streamed = sizes.streamed && header.CompressionMethod() == kMethodStored;
    if (!sized && !streamed) return false;
    if (dataStart >= m_length || m_length - dataStart < 4) return false;

    // Most stored data is a picture: settled from the bytes in hand, without a read.
    if (dataBytes && !HasSignature(dataBytes, kLocalHeaderSignature)) return false;
    const ULONGLONG kept = m_file.GetPosition();
    unsigned char first[kEndRecordLength] = {};
    bool found = dataBytes != nullptr;
    if (!found) {
        m_file.Seek(static_cast<LONGLONG>(dataStart), CFile::begin);
        found = ReadUpTo(m_file, first, 4) == 4 && HasSignature(first, kLocalHeaderSignature);
    }
    if (found) {
        const ULONGLONG declaredEnd = sized ? dataStart + size : 0;
        end = 0;
        // The usual case, checked without a search: a sound inner package whose end
        // record, without a comment, closes the entry's data.
        if (sized && declaredEnd <= m_length && size >= kEndRecordLength) {
            m_file.Seek(static_cast<LONGLONG>(declaredEnd - kEndRecordLength), CFile::begin);
            if (ReadUpTo(m_file, first, kEndRecordLength) == kEndRecordLength &&
                HasSignature(first, kEndOfCentralDirectorySignature) &&
                EndRecordAt(first, declaredEnd - kEndRecordLength, dataStart) == declaredEnd)
                end = declaredEnd;
        }
        // A size field may be damaged; the inner package's own end record is not
        // taken in by that. Without one, the declared size holds when it lies inside
        // the file, and otherwise the inner package was cut and fills the rest.
        if (end == 0) end = EndRecordFor(dataStart);
        if (end == 0) end = sized && declaredEnd <= m_length ? declaredEnd : m_length;
    }
    m_file.Seek(static_cast<LONGLONG>(kept), CFile::begin);
    return found;
}

}  // namespace zip_salvage
