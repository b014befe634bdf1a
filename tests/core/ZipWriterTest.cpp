// The ZIP writer, checked by reading its bytes back field by field and by
// Info-ZIP's own archive test.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "ZipArchiveReader.h"
#include "platform/core/TextConversion.h"
#include "platform/core/ZipWriter.h"

using namespace testing_support;

namespace {

// With tm_isdst set to -1, mktime works out daylight saving itself, so the wall-clock fields map
// to the local moment in either season.
std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm t {};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// utimensat takes the access time first and the modification time second.
void SetTimes(const CString& path, std::time_t modified, std::time_t accessed) {
    timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, ToUtf8(path).c_str(), times, 0), 0);
}

// Reads little-endian: the loop starts at the highest byte, at + 3, and shifts each lower byte in.
// Bytes 01 02 03 04 give 0x04030201.
std::uint32_t ReadDword(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Reads little-endian 16 bits: the byte at offset at is the low half.
std::uint16_t ReadWord(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Writes an archive of (entry name, source path) pairs and reads it back.
ZipArchiveContents WriteAndRead(const CString& archive, const std::vector<std::pair<CString, CString>>& files,
                                std::vector<BOOL>* results = nullptr) {
    // Records each entry's result when results is given. The archive must then pass both the
    // test's own parser and unzip's archive test. EXPECT is used so that the contents are still
    // returned after a failure.
    HZIP zip = ZipWriterCreate(archive);
    EXPECT_NE(zip, nullptr);
    for (const auto& [name, source] : files) {
        BOOL added = ZipWriterAddFile(zip, name, source);
        if (results) results->push_back(added);
    }
    EXPECT_TRUE(ZipWriterClose(zip));
    ZipArchiveContents contents;
    std::string error;
    EXPECT_TRUE(ParseZipArchive(ReadFileBytes(archive), contents, error)) << error;
    std::string unzip;
    EXPECT_TRUE(UnzipTestAccepts(archive, &unzip)) << unzip;
    return contents;
}

// A fixed seed makes the bytes repeatable. Random bytes hardly compress.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& ch : bytes) ch = static_cast<char>(random() & 0xFF);
    return bytes;
}

}  // namespace

TEST(ZipWriterFields, DeflatedEntryCarriesTheFormatsFieldValues) {
    TempFolder folder;
    std::string xml = "<?xml version=\"1.0\"?><w:document><w:body><w:p/><w:p/><w:p/></w:body></w:document>";
    CString source = folder.Join(L"document.xml");
    ASSERT_TRUE(WriteFileBytes(source, xml));
    std::time_t modified = LocalMoment(2021, 6, 15, 13, 45, 31);
    std::time_t accessed = LocalMoment(2022, 1, 2, 3, 4, 6);
    SetTimes(source, modified, accessed);
    struct statx sx {};
    // The birth time comes from statx when the file system reports it. Otherwise the test expects
    // the modification time in the creation slot.
    ASSERT_EQ(::statx(AT_FDCWD, ToUtf8(source).c_str(), 0, STATX_BTIME, &sx), 0);
    std::uint32_t created = (sx.stx_mask & STATX_BTIME) ? static_cast<std::uint32_t>(sx.stx_btime.tv_sec)
                                                        : static_cast<std::uint32_t>(modified);

    CString archive = folder.Join(L"out.zip");
    // The backslash in the entry name must come out as a slash.
    ZipArchiveContents zip = WriteAndRead(archive, {{L"word\\document.xml", source}});
    ASSERT_EQ(zip.entries.size(), 1u);
    const ZipEntryRecord& e = zip.entries[0];
    // DOS time packs the hour, the minute and the seconds halved: (13<<11)|(45<<5)|15 = 28079. DOS
    // date packs years since 1980, the month and the day: (41<<9)|(6<<5)|15 = 21199.
    const std::uint16_t dosTime = (13 << 11) | (45 << 5) | (31 / 2);
    const std::uint16_t dosDate = ((2021 - 1980) << 9) | (6 << 5) | 15;

    const ZipLocalHeader& l = e.local;
    // Version 20 means 2.0, the version needed to extract deflate. Method 8 is deflate.
    EXPECT_EQ(l.versionNeeded, 20);
    EXPECT_EQ(l.flags, 0x0002);
    EXPECT_EQ(l.method, 8);
    EXPECT_EQ(l.dosTime, dosTime);
    EXPECT_EQ(l.dosDate, dosDate);
    EXPECT_EQ(l.crc, Crc32Of(xml));  // rewritten in place: no data descriptor needed
    EXPECT_EQ(l.uncompressedSize, xml.size());
    EXPECT_EQ(l.compressedSize, e.data.size());
    EXPECT_EQ(l.name, "word/document.xml");
    // The local extra is the extended-timestamp field 0x5455. It holds a 2-byte id and a 2-byte
    // size of 13, then flag byte 7 for all three times, then the modification, access and creation
    // times as 32-bit seconds.
    ASSERT_EQ(l.extra.size(), 17u);
    EXPECT_EQ(ReadWord(l.extra, 0), 0x5455);
    EXPECT_EQ(ReadWord(l.extra, 2), 13);
    EXPECT_EQ(static_cast<unsigned char>(l.extra[4]), 7);
    EXPECT_EQ(ReadDword(l.extra, 5), static_cast<std::uint32_t>(modified));
    EXPECT_EQ(ReadDword(l.extra, 9), static_cast<std::uint32_t>(accessed));
    EXPECT_EQ(ReadDword(l.extra, 13), created);

    const ZipCentralHeader& c = e.central;
    EXPECT_EQ(c.versionMadeBy, 0x0B17);
    EXPECT_EQ(c.versionNeeded, 20);
    EXPECT_EQ(c.flags, l.flags);
    EXPECT_EQ(c.method, l.method);
    EXPECT_EQ(c.dosTime, dosTime);
    EXPECT_EQ(c.dosDate, dosDate);
    EXPECT_EQ(c.crc, l.crc);
    EXPECT_EQ(c.compressedSize, l.compressedSize);
    EXPECT_EQ(c.uncompressedSize, l.uncompressedSize);
    EXPECT_EQ(c.commentLength, 0);
    EXPECT_EQ(c.diskNumber, 0);
    EXPECT_EQ(c.internalAttributes, 0);
    // The upper 16 bits hold a regular file's Unix mode with owner read and write, and the low
    // byte holds the archive attribute. The attribute test below covers the variants.
    EXPECT_EQ(c.externalAttributes, 0x81800020u);
    EXPECT_EQ(c.localHeaderOffset, 0u);
    EXPECT_EQ(c.name, l.name);
    // The central copy of the timestamp field keeps only the modification time: its size is 5,
    // though its flag is still 7.
    ASSERT_EQ(c.extra.size(), 9u);
    EXPECT_EQ(ReadWord(c.extra, 0), 0x5455);
    EXPECT_EQ(ReadWord(c.extra, 2), 5);
    EXPECT_EQ(static_cast<unsigned char>(c.extra[4]), 7);
    EXPECT_EQ(ReadDword(c.extra, 5), static_cast<std::uint32_t>(modified));

    EXPECT_EQ(ZipEntryContent(e), xml);
    EXPECT_EQ(zip.end.thisDisk, 0);
    EXPECT_EQ(zip.end.directoryDisk, 0);
    EXPECT_EQ(zip.end.entriesOnDisk, 1);
    EXPECT_EQ(zip.end.totalEntries, 1);
    EXPECT_EQ(zip.end.commentLength, 0);
    // The directory follows the single entry at 30 fixed header bytes, plus the 17-byte name, the
    // 17-byte extra and the compressed data. The directory's size is 46 fixed bytes plus the same
    // name and the 9-byte central extra.
    EXPECT_EQ(zip.end.directoryOffset, 30 + 17 + 17 + e.data.size());
    EXPECT_EQ(zip.end.directorySize, 46u + 17 + 9);
}

struct TimeCase {
    const char* name;
    std::time_t modified;
    std::uint16_t dosTime, dosDate;
    std::time_t expectedUnixTime;
};

TEST(ZipWriterFields, TimesAreHeldWithinWhatEachFieldCanSay) {
    // 59 seconds are stored as 29 two-second units. A 1975 moment gets DOS time 0 and the date
    // 1980-01-01, but keeps its own Unix time. A 2040 moment keeps its DOS date and time, while
    // the 32-bit timestamp is held at the last second of 2037.
    const TimeCase kCases[] = {
        {"an ordinary local time, odd seconds halved", LocalMoment(2009, 12, 31, 23, 59, 59),
         (23 << 11) | (59 << 5) | 29, ((2009 - 1980) << 9) | (12 << 5) | 31, LocalMoment(2009, 12, 31, 23, 59, 59)},
        {"before 1980 the DOS form takes its first day", LocalMoment(1975, 3, 1, 10, 0, 0), 0, (1 << 5) | 1,
         LocalMoment(1975, 3, 1, 10, 0, 0)},
        {"after 2037 the timestamp takes the last second of 2037", LocalMoment(2040, 7, 4, 12, 0, 0), 12 << 11,
         ((2040 - 1980) << 9) | (7 << 5) | 4, LocalMoment(2037, 12, 31, 23, 59, 59)},
    };
    for (const TimeCase& t : kCases) {
        SCOPED_TRACE(t.name);
        TempFolder folder;
        CString source = folder.Join(L"a.txt");
        ASSERT_TRUE(WriteFileBytes(source, "text"));
        // The access time is set equal to the modification time, so both timestamp slots of the
        // local extra expect the same value.
        SetTimes(source, t.modified, t.modified);
        ZipArchiveContents zip = WriteAndRead(folder.Join(L"t.zip"), {{L"a.txt", source}});
        ASSERT_EQ(zip.entries.size(), 1u);
        const ZipEntryRecord& e = zip.entries[0];
        EXPECT_EQ(e.local.dosTime, t.dosTime);
        EXPECT_EQ(e.local.dosDate, t.dosDate);
        EXPECT_EQ(e.central.dosDate, t.dosDate);
        EXPECT_EQ(ReadDword(e.local.extra, 5), static_cast<std::uint32_t>(t.expectedUnixTime));
        EXPECT_EQ(ReadDword(e.local.extra, 9), static_cast<std::uint32_t>(t.expectedUnixTime));
        EXPECT_EQ(ReadDword(e.central.extra, 5), static_cast<std::uint32_t>(t.expectedUnixTime));
    }
}

struct MethodCase {
    const wchar_t* name;
    bool stored;
};

TEST(ZipWriterFields, ArchiveSuffixesAreStoredInAnyCaseAndAllElseDeflated) {
    // Names ending in a listed archive suffix, in any case, are stored; a bare ".gz" counts as
    // such a suffix. A longer suffix such as .zipx or .gzip, a suffix on a folder part as in
    // x.gz/inside, or no suffix at all gives deflate.
    const MethodCase kCases[] = {
        {L"a.Z", true},          {L"a.z", true},         {L"b.zip", true},        {L"b.ZIP", true},
        {L"c.zoo", true},        {L"d.ArC", true},       {L"e.lzh", true},        {L"f.arj", true},
        {L"g.gz", true},         {L"h.tar.gz", true},    {L"i.TGZ", true},        {L"word/document.xml", false},
        {L"j.zipx", false},      {L"k.gzip", false},     {L"noext", false},       {L"x.gz/inside", false},
        {L"media\\image1.png", false}, {L".gz", true},
    };
    // One 5000-byte run of 'a' serves every entry. Stored data must equal it, and deflated data
    // must be shorter.
    TempFolder folder;
    CString source = folder.Join(L"data");
    std::string content(5000, 'a');
    ASSERT_TRUE(WriteFileBytes(source, content));
    std::vector<std::pair<CString, CString>> files;
    for (const MethodCase& m : kCases) files.push_back({m.name, source});
    ZipArchiveContents zip = WriteAndRead(folder.Join(L"m.zip"), files);
    ASSERT_EQ(zip.entries.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(ToUtf8(kCases[i].name));
        const ZipEntryRecord& e = zip.entries[i];
        EXPECT_EQ(e.local.method, kCases[i].stored ? 0 : 8);
        EXPECT_EQ(e.central.method, e.local.method);
        // Stored entries carry flags 0 and deflated ones 2, the same in both headers.
        EXPECT_EQ(e.local.flags, kCases[i].stored ? 0 : 2);
        EXPECT_EQ(e.central.flags, e.local.flags);
        if (kCases[i].stored) {
            EXPECT_EQ(e.data, content);
        } else {
            EXPECT_LT(e.data.size(), content.size());
        }
        EXPECT_EQ(ZipEntryContent(e), content);
    }
}

struct NameCase {
    const char* what;
    std::wstring name;
    std::optional<std::string> expected;  // none: no entry
    bool utf8Flag = false;                // general-purpose bit 11 in both headers
};

// Names go out in the file system's bytes, so that a part, its relationship
// targets and its content-type override agree; bit 11 says when they are UTF-8.
TEST(ZipWriterNames, NamesKeepTheFileSystemBytesWithSlashesAndBounded) {
    // Non-ASCII letters go out as UTF-8 with bit 11 set. A byte that was never UTF-8 goes back as
    // that byte, with the bit clear. The length bound counts bytes after encoding: 129 two-byte
    // letters plus "nn" make 260 bytes and are refused, though they are only 131 characters.
    const NameCase kCases[] = {
        {"backslashes become slashes", L"word\\_rels\\document.xml.rels", "word/_rels/document.xml.rels"},
        {"slashes stay", L"word/theme/theme1.xml", "word/theme/theme1.xml"},
        {"Latin-1 letters are UTF-8", L"word/media/bild_\u00e4.png", "word/media/bild_\xC3\xA4.png", true},
        {"other letters are UTF-8", L"\u65e5.xml", "\xE6\x97\xA5.xml", true},
        {"bytes that were never UTF-8 go back unflagged", FromUtf8("caf\xE9.xml"), "caf\xE9.xml"},
        {"259 bytes fit", std::wstring(259, L'n'), std::string(259, 'n')},
        {"260 bytes do not", std::wstring(260, L'n'), std::nullopt},
        {"260 bytes of UTF-8 do not", std::wstring(129, L'\u00e4') + L"nn", std::nullopt},
        {"an empty name adds nothing", L"", std::nullopt},
    };
    TempFolder folder;
    CString source = folder.Join(L"data");
    ASSERT_TRUE(WriteFileBytes(source, "payload"));
    std::vector<std::pair<CString, CString>> files;
    for (const NameCase& n : kCases) files.push_back({n.name, source});
    std::vector<BOOL> added;
    // Refused names still get a result in added, so added lines up with kCases while the archive
    // holds only the accepted entries, in order.
    ZipArchiveContents zip = WriteAndRead(folder.Join(L"n.zip"), files, &added);

    std::vector<std::string> expected;
    std::vector<bool> flagged;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].what);
        EXPECT_EQ(added[i], kCases[i].expected ? TRUE : FALSE);
        if (kCases[i].expected) expected.push_back(*kCases[i].expected);
        if (kCases[i].expected) flagged.push_back(kCases[i].utf8Flag);
    }
    EXPECT_EQ(zip.Names(), expected);
    ASSERT_EQ(zip.entries.size(), flagged.size());
    for (std::size_t i = 0; i < zip.entries.size(); ++i) {
        const auto& e = zip.entries[i];
        SCOPED_TRACE(e.local.name);
        EXPECT_EQ(e.local.name, e.central.name);
        // 0x0800 is bit 11, the flag that marks a UTF-8 name.
        EXPECT_EQ((e.local.flags & 0x0800) != 0, flagged[i]);
        EXPECT_EQ(e.central.flags, e.local.flags);
    }
}

// chmod fixes each mode before the file is added. Only owner read and write reach the upper half:
// 0644 gives 0x8180 (0100600) and 0444 gives 0x8100 (0100400). The low byte adds 0x01 when the
// owner cannot write and 0x02 for a name starting with a dot.
TEST(ZipWriterFields, ExternalAttributesCarryReadOnlyHiddenAndTheUnixMode) {
    struct Case {
        const wchar_t* file;
        mode_t mode;
        std::uint32_t expected;
    };
    const Case kCases[] = {
        {L"plain.xml", 0644, 0x81800020u},  // archive only: owner read and write
        {L"locked.xml", 0444, 0x81000021u},  // read-only: no owner write
        {L".rels", 0644, 0x81800022u},       // a leading dot is what marks a hidden file here
    };
    TempFolder folder;
    std::vector<std::pair<CString, CString>> files;
    for (const Case& c : kCases) {
        CString path = folder.Join(c.file);
        ASSERT_TRUE(WriteFileBytes(path, "x"));
        ASSERT_EQ(::chmod(ToUtf8(path).c_str(), c.mode), 0);
        files.push_back({c.file, path});
    }
    ZipArchiveContents zip = WriteAndRead(folder.Join(L"a.zip"), files);
    ASSERT_EQ(zip.entries.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(ToUtf8(kCases[i].file));
        EXPECT_EQ(zip.entries[i].central.externalAttributes, kCases[i].expected);
    }
}

// A missing file, a folder, a link (even one to a readable file) and a FIFO each add nothing and
// return FALSE. The good file after them still goes in.
TEST(ZipWriterSources, SourcesThatCannotBeReadAsFilesAddNoEntry) {
    TempFolder folder;
    CString good = folder.Join(L"good.xml");
    ASSERT_TRUE(WriteFileBytes(good, "good"));
    ASSERT_EQ(::mkdir(ToUtf8(folder.Join(L"sub")).c_str(), 0755), 0);
    ASSERT_EQ(::symlink(ToUtf8(good).c_str(), ToUtf8(folder.Join(L"link.xml")).c_str()), 0);
    ASSERT_EQ(::mkfifo(ToUtf8(folder.Join(L"pipe")).c_str(), 0644), 0);

    std::vector<BOOL> added;
    ZipArchiveContents zip = WriteAndRead(folder.Join(L"s.zip"),
                                          {{L"missing", folder.Join(L"missing.xml")},
                                           {L"folder", folder.Join(L"sub")},
                                           {L"link", folder.Join(L"link.xml")},
                                           {L"pipe", folder.Join(L"pipe")},
                                           {L"good.xml", good}},
                                          &added);
    EXPECT_EQ(added, (std::vector<BOOL> {FALSE, FALSE, FALSE, FALSE, TRUE}));
    EXPECT_EQ(zip.Names(), std::vector<std::string> {"good.xml"});
}

TEST(ZipWriterArchive, EntriesFollowTheOrderOfAddingAndLieBackToBack) {
    TempFolder folder;
    // Entries larger than the writer's buffers: their headers are rewritten on disk.
    std::vector<std::pair<std::wstring, std::string>> parts = {
        {L"small.xml", "<a/>"},
        {L"random.bin", RandomBytes(3 * 1024 * 1024 + 17, 1)},
        {L"empty.xml", ""},
        {L"text.xml", std::string(2 * 1024 * 1024, 'q') + "end"},
        {L"stored.zip", RandomBytes(1500 * 1024, 2)},
    };
    std::vector<std::pair<CString, CString>> files;
    for (const auto& [name, content] : parts) {
        CString path = folder.Join(name);
        ASSERT_TRUE(WriteFileBytes(path, content));
        files.push_back({name, path});
    }
    ZipArchiveContents zip = WriteAndRead(folder.Join(L"big.zip"), files);
    ASSERT_EQ(zip.entries.size(), parts.size());
    // Each local record is 30 fixed bytes plus the name, the 17-byte extra and the compressed
    // data, with nothing between records. The running sum must therefore hit every header offset
    // and, at the end, the directory offset.
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const ZipEntryRecord& e = zip.entries[i];
        SCOPED_TRACE(e.central.name);
        EXPECT_EQ(e.central.name, ToUtf8(parts[i].first));
        EXPECT_EQ(e.central.localHeaderOffset, offset);
        EXPECT_EQ(e.local.crc, Crc32Of(parts[i].second));
        EXPECT_EQ(e.local.uncompressedSize, parts[i].second.size());
        EXPECT_EQ(ZipEntryContent(e), parts[i].second);
        offset += 30 + static_cast<std::uint32_t>(e.local.name.size()) + 17 + e.local.compressedSize;
    }
    EXPECT_EQ(zip.end.directoryOffset, offset);
}

TEST(ZipWriterArchive, AnArchiveWithoutEntriesIsTheEndRecordAlone) {
    TempFolder folder;
    CString archive = folder.Join(L"empty.zip");
    HZIP zip = ZipWriterCreate(archive);
    ASSERT_NE(zip, nullptr);
    EXPECT_TRUE(ZipWriterClose(zip));
    // An archive with no entries is only the 22-byte end-of-central-directory record: its
    // signature followed by 18 zero bytes of counts, sizes, offset and comment length.
    EXPECT_EQ(ReadFileBytes(archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_TRUE(UnzipTestAccepts(archive));
}

TEST(ZipWriterArchive, TheTargetIsReplacedOnlyWhenTheArchiveIsComplete) {
    TempFolder folder;
    CString archive = folder.Join(L"out.docx");
    CString source = folder.Join(L"data.xml");
    ASSERT_TRUE(WriteFileBytes(source, "<data/>"));
    ASSERT_TRUE(WriteFileBytes(archive, "an older file"));

    HZIP zip = ZipWriterCreate(archive);
    ASSERT_NE(zip, nullptr);
    ASSERT_TRUE(ZipWriterAddFile(zip, L"data.xml", source));
    EXPECT_EQ(ReadFileBytes(archive), "an older file");  // still the old one while being written
    EXPECT_TRUE(ZipWriterClose(zip));
    // After close, the new archive stands under the name and passes unzip's test.
    EXPECT_TRUE(UnzipTestAccepts(archive));
    // No work file is left beside it.
    EXPECT_EQ(ListTree(folder.Path()), (std::vector<std::string> {"data.xml", "out.docx"}));
}

TEST(ZipWriterArchive, AnArchiveThatCannotBeCreatedGivesANullHandleThatDoesNothing) {
    TempFolder folder;
    CString source = folder.Join(L"data.xml");
    ASSERT_TRUE(WriteFileBytes(source, "<data/>"));
    // A path under a missing folder, a folder and an empty path all fail to create. The null
    // handle makes both add and close return FALSE and leaves nothing in the folder.
    for (const CString& path : {folder.Join(L"missing/out.zip"), folder.Path(), CString()}) {
        SCOPED_TRACE(ToUtf8(path));
        HZIP zip = ZipWriterCreate(path);
        EXPECT_EQ(zip, nullptr);
        EXPECT_FALSE(ZipWriterAddFile(zip, L"data.xml", source));
        EXPECT_FALSE(ZipWriterClose(zip));
    }
    EXPECT_EQ(ListTree(folder.Path()), std::vector<std::string> {"data.xml"});
}

TEST(ZipWriterArchive, AWriteFailureLeavesNothingUnderTheName) {
    TempFolder folder;
    CString archive = folder.Join(L"out.docx");
    CString source = folder.Join(L"random.bin");
    // 3 MB of random bytes barely compress, so the archive must pass the 64 KB limit during the
    // add.
    ASSERT_TRUE(WriteFileBytes(source, RandomBytes(3 * 1024 * 1024, 3)));
    ASSERT_TRUE(WriteFileBytes(archive, "an older file"));
    {
        FileSizeLimit fullDisk(64 * 1024);  // the archive's writes fail past 64 KB
        HZIP zip = ZipWriterCreate(archive);
        ASSERT_NE(zip, nullptr);
        EXPECT_FALSE(ZipWriterAddFile(zip, L"random.bin", source));
        EXPECT_FALSE(ZipWriterClose(zip));
    }
    // The old file stays, and no work file remains after the failed close.
    EXPECT_EQ(ReadFileBytes(archive), "an older file");
    EXPECT_EQ(ListTree(folder.Path()), (std::vector<std::string> {"out.docx", "random.bin"}));
}

TEST(ZipWriterArchive, InfoZipReadsTheNamesAndContentsBack) {
    TempFolder folder;
    CString a = folder.Join(L"a.xml"), b = folder.Join(L"b.gz");
    ASSERT_TRUE(WriteFileBytes(a, "<alpha/>"));
    ASSERT_TRUE(WriteFileBytes(b, "not really gzip"));
    CString archive = folder.Join(L"pkg.docx");
    // b.gz is stored because of its suffix, though its content is not gzip. unzip -Z1 lists the
    // names one per line in archive order, and unzip -p prints an entry's content.
    WriteAndRead(archive, {{L"word\\a.xml", a}, {L"docProps\\b.gz", b}});
    std::string listing, content;
    ASSERT_EQ(RunCommand("unzip -Z1 " + ShellQuote(ToUtf8(archive)), &listing), 0);
    EXPECT_EQ(listing, "word/a.xml\ndocProps/b.gz\n");
    ASSERT_EQ(RunCommand("unzip -p " + ShellQuote(ToUtf8(archive)) + " word/a.xml", &content), 0);
    EXPECT_EQ(content, "<alpha/>");
}

TEST(ZipWriterArchive, ATargetNameAsLongAsTheFileSystemAllowsIsWritten) {
    TempFolder folder;
    CString source = folder.Join(L"data.xml");
    ASSERT_TRUE(WriteFileBytes(source, "<data/>"));
    // 250 letters plus ".docx" make a 255-byte name, the usual upper limit for a single name on
    // Linux file systems.
    std::wstring name(250, L'n');
    CString archive = folder.Join(name + L".docx");
    HZIP zip = ZipWriterCreate(archive);
    ASSERT_NE(zip, nullptr);
    EXPECT_TRUE(ZipWriterAddFile(zip, L"data.xml", source));
    EXPECT_TRUE(ZipWriterClose(zip));
    EXPECT_TRUE(UnzipTestAccepts(archive));
}
