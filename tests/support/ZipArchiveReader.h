#pragma once
// Reads back, field by field, the archives that the program writes: the end
// record, every central directory header and the local header it points to.
// Strict on purpose: any record out of place makes Parse fail with a reason.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/CString.h"

namespace testing_support {

struct ZipLocalHeader {
    std::uint32_t signature = 0;
    std::uint16_t versionNeeded = 0, flags = 0, method = 0, dosTime = 0, dosDate = 0;
    std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    std::string name;
    std::string extra;
};

struct ZipCentralHeader {
    std::uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0, dosTime = 0, dosDate = 0;
    std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    std::uint16_t commentLength = 0, diskNumber = 0, internalAttributes = 0;
    std::uint32_t externalAttributes = 0, localHeaderOffset = 0;
    std::string name;
    std::string extra;
};

struct ZipEntryRecord {
    ZipCentralHeader central;
    ZipLocalHeader local;
    std::string data;  // the entry's bytes as stored in the archive
};

struct ZipEndRecord {
    std::uint16_t thisDisk = 0, directoryDisk = 0, entriesOnDisk = 0, totalEntries = 0, commentLength = 0;
    std::uint32_t directorySize = 0, directoryOffset = 0;
};

struct ZipArchiveContents {
    ZipEndRecord end;
    std::vector<ZipEntryRecord> entries;
    std::vector<std::string> Names() const;
    const ZipEntryRecord* Find(const std::string& name) const;
};

// False, with a reason in error, when the bytes are not a well-formed archive
// without comment whose central directory and local headers agree.
bool ParseZipArchive(const std::string& bytes, ZipArchiveContents& out, std::string& error);

// The entry's data decompressed (method 8) or as is (method 0).
std::string ZipEntryContent(const ZipEntryRecord& entry);

std::uint32_t Crc32Of(const std::string& bytes);

// Info-ZIP's own test of an archive ("unzip -t"), an empty archive included;
// its output goes to output.
bool UnzipTestAccepts(const CString& archivePath, std::string* output = nullptr);

}  // namespace testing_support
