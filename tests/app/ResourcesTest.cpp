// The two resources compiled into the program: the template package and the
// please-wait page, checked as the rest of the program and a browser will read them,
// and written into the work folder byte for byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "WorkFolderTestSupport.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Resources.h"
#include "platform/core/TextConversion.h"
#include "res/ResourceIds.h"

using testing_support::ListTree;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// An empty string means the resource was not found; each test asserts non-empty before using it.
std::string ResourceBytes(UINT id) {
    ResourceData data;
    if (!FindResourceData(id, RT_RCDATA, data)) return {};
    return std::string(reinterpret_cast<const char*>(data.data), data.size);
}

// Little-endian: bytes 0x34 then 0x12 at `at` give 0x1234.
std::uint32_t Get16(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8;
}
// The low 16 bits come from `at`, the high 16 from `at + 2`.
std::uint32_t Get32(const std::string& s, std::size_t at) { return Get16(s, at) | Get16(s, at + 2) << 16; }

struct LocalEntry {
    std::string name;
    std::uint32_t versionNeeded, flags, method, crc, compressedSize, uncompressedSize;
    std::string data;  // inflated
};

// Reads the package the way the salvage does: local header after local header.
std::vector<LocalEntry> ReadLocalEntries(const std::string& zip) {
    // Walks from offset 0 while at least the 30-byte fixed header remains and it starts with the
    // local-header signature; the first offset that does not, such as the central directory, ends
    // the list.
    std::vector<LocalEntry> entries;
    std::size_t at = 0;
    while (at + 30 <= zip.size() && Get32(zip, at) == 0x04034B50) {
        LocalEntry e;
        e.versionNeeded = Get16(zip, at + 4);
        e.flags = Get16(zip, at + 6);
        e.method = Get16(zip, at + 8);
        e.crc = Get32(zip, at + 14);
        e.compressedSize = Get32(zip, at + 18);
        e.uncompressedSize = Get32(zip, at + 22);
        // The name follows the fixed header directly; the data follows the name and the extra
        // field, so both lengths set dataAt.
        const std::uint32_t nameLength = Get16(zip, at + 26), extraLength = Get16(zip, at + 28);
        e.name = zip.substr(at + 30, nameLength);
        const std::size_t dataAt = at + 30 + nameLength + extraLength;
        // Data running past the end of the package stops the walk instead of reading out of range.
        if (dataAt + e.compressedSize > zip.size()) break;

        e.data.resize(e.uncompressedSize);
        z_stream stream{};
        // A negative window size makes zlib read raw deflate data with no zlib header.
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + dataAt));
        stream.avail_in = e.compressedSize;
        stream.next_out = reinterpret_cast<Bytef*>(e.data.data());
        stream.avail_out = static_cast<uInt>(e.data.size());
        const int result = inflate(&stream, Z_FINISH);
        // Inflating straight into a buffer of the declared uncompressed size: any mismatch or
        // error leaves a marker text whose size and CRC the test then rejects.
        if (result != Z_STREAM_END || stream.total_out != e.uncompressedSize) e.data = "<inflate failed>";
        inflateEnd(&stream);
        entries.push_back(e);
        // The next header is found only through the compressed size in this local header, so wrong
        // sizes there derail every later entry.
        at = dataAt + e.compressedSize;
    }
    return entries;
}

// The parts in the order they must appear in the package.
const char* const kTemplateEntries[] = {
    "[Content_Types].xml", "_rels/.rels",       "word/_rels/document.xml.rels", "word/document.xml",
    "word/theme/theme1.xml", "word/settings.xml", "word/fontTable.xml",           "word/webSettings.xml",
    "docProps/app.xml",    "docProps/core.xml", "word/styles.xml",
};

TEST(TemplatePackageTest, HoldsTheElevenPartsInOrderEachDeflatedWithItsSizesInTheLocalHeader) {
    const std::string zip = ResourceBytes(IDR_TEMPLATE_DOCX);
    ASSERT_FALSE(zip.empty());
    const std::vector<LocalEntry> entries = ReadLocalEntries(zip);
    ASSERT_EQ(entries.size(), std::size(kTemplateEntries));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LocalEntry& e = entries[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, kTemplateEntries[i]);
        EXPECT_EQ(e.versionNeeded, 20u);
        EXPECT_EQ(e.flags, 0x0006u);
        EXPECT_EQ(e.method, 8u);
        EXPECT_EQ(e.data.size(), e.uncompressedSize);
        // CRC-32 over the inflated bytes, started from 0, must equal the CRC stored in the local
        // header.
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())), e.crc);
        // rfind with position 0 only matches at the start, so this checks that the part begins
        // with the declaration and its CRLF.
        EXPECT_EQ(e.data.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n", 0), 0u);
    }
    // Every part but the relationships is named in the content types.
    const std::string& contentTypes = entries[0].data;
    // Every part except the content types and the .rels files must appear as a PartName with a
    // leading slash.
    for (const LocalEntry& e : entries) {
        if (e.name == "[Content_Types].xml" || e.name.ends_with(".rels")) continue;
        EXPECT_NE(contentTypes.find("PartName=\"/" + e.name + "\""), std::string::npos) << e.name;
    }
    // The end record counts the same eleven entries.
    ASSERT_GE(zip.size(), 22u);
    // This assumes a 22-byte end record with no archive comment as the last bytes; the 16-bit
    // field at offset 10 of it holds the entry count.
    EXPECT_EQ(Get32(zip, zip.size() - 22), 0x06054B50u);
    EXPECT_EQ(Get16(zip, zip.size() - 22 + 10), 11u);
}

TEST(TemplatePackageTest, MainDocumentIsTheBlankPageTheRebuildExpects) {
    const std::vector<LocalEntry> entries = ReadLocalEntries(ResourceBytes(IDR_TEMPLATE_DOCX));
    ASSERT_GE(entries.size(), 4u);
    const std::string& document = entries[3].data;
    ASSERT_EQ(entries[3].name, "word/document.xml");

    // The root declares the namespaces of current word processors, so that copied
    // paragraphs keep the prefixes they use when the damaged root is lost.
    EXPECT_EQ(document.size(), 3276u);
    // Exactly one <w:body>: the first at offset 2936, and a search from 2937 finds no other.
    EXPECT_EQ(document.find("<w:body>"), 2936u);
    EXPECT_EQ(document.find("<w:body>", 2937), std::string::npos);
    // No UTF-8 byte-order mark before the declaration.
    EXPECT_NE(document.substr(0, 3), "\xEF\xBB\xBF");
    for (const char* prefix : {"ve", "o", "r", "m", "v", "wp", "w10", "w", "wne", "mc", "w14", "w15", "w16se", "w16cid",
                               "w16", "w16cex", "wp14", "wps", "wpg", "wpc"}) {
        EXPECT_NE(document.find(std::string(" xmlns:") + prefix + "=\""), std::string::npos) << prefix;
    }
    // In twentieths of a point, 12240 / 1440 = 8.5 in and 15840 / 1440 = 11 in, a Letter page;
    // 1440 margins are one inch, which the LibreOffice test confirms.
    for (const char* fragment :
         {"<w:pgSz w:w=\"12240\" w:h=\"15840\"/>",
          "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
          "w:footer=\"720\" w:gutter=\"0\"/>",
          "<w:cols w:space=\"720\"/>", "<w:docGrid w:linePitch=\"360\"/>"}) {
        EXPECT_NE(document.find(fragment), std::string::npos) << fragment;
    }
    EXPECT_TRUE(document.ends_with("</w:sectPr></w:body></w:document>"));
    // One empty paragraph and no whitespace between the elements after the declaration.
    const std::string afterDeclaration = document.substr(document.find("\r\n") + 2);
    EXPECT_EQ(afterDeclaration.find_first_of("\r\n\t"), std::string::npos);
    EXPECT_EQ(afterDeclaration.find("> "), std::string::npos);
    EXPECT_NE(afterDeclaration.find("<w:body><w:p "), std::string::npos);
    // The second search starts one past the first paragraph, so it finding nothing means exactly
    // one paragraph.
    EXPECT_EQ(afterDeclaration.find("<w:p ", afterDeclaration.find("<w:p ") + 1), std::string::npos);
    EXPECT_EQ(afterDeclaration.find("<w:t"), std::string::npos);
}

// A word processor opens the template as one blank Letter page with one-inch margins.
TEST(TemplatePackageTest, OpensInLibreOfficeAsABlankPage) {
    // Skipped, not failed, where soffice is not on the path.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    testing_support::TempFolder folder;
    ASSERT_TRUE(WriteFileBytes(folder.Path() + L"Sample.docx", ResourceBytes(IDR_TEMPLATE_DOCX)));
    // A POSIX path for the shell command.
    const std::string root = folder.NativePath();
    // A profile of its own, so that a LibreOffice running elsewhere does not take the job.
    const std::string command = "cd '" + root + "' && HOME='" + root + "' soffice -env:UserInstallation=file://" +
                                root + "/profile --headless --convert-to fodt Sample.docx >/dev/null 2>&1";
    // Converts to a flat ODF text file, Sample.fodt, in the same folder.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string flat = ReadFileBytes(folder.Path() + L"Sample.fodt");
    ASSERT_FALSE(flat.empty());
    for (const char* fragment : {"fo:page-width=\"8.5in\"", "fo:page-height=\"11in\"", "fo:margin-top=\"1in\"",
                                 "fo:margin-bottom=\"1in\"", "fo:margin-left=\"1in\"", "fo:margin-right=\"1in\""}) {
        EXPECT_NE(flat.find(fragment), std::string::npos) << fragment;
    }
    const std::size_t text = flat.find("<office:text");
    ASSERT_NE(text, std::string::npos);
    // Only the text between <office:text and its closing tag, so styles elsewhere in the file do
    // not count.
    const std::string body = flat.substr(text, flat.find("</office:text>") - text);
    EXPECT_NE(body.find("<text:p text:style-name=\"Standard\"/>"), std::string::npos) << body;
    EXPECT_EQ(body.find("</text:p>"), std::string::npos) << body;  // no paragraph holds text
}

// The please-wait page split into its headers and parts.
struct MimePart {
    // The outer page headers use the same parser.
    std::map<std::string, std::string> headers;  // names lower-cased, folded lines joined
    std::string body;
};

// Splits on CRLF; a line starting with a space or tab continues the previous header, joined with
// one space. For example "Content-Type: multipart/related;" then a tab-led "type=..." gives
// content-type = "multipart/related; type=...". Names are lower-cased, values start at the first
// non-space after the first colon, and lines without a colon are dropped.
std::map<std::string, std::string> ParseHeaders(const std::string& block) {
    std::map<std::string, std::string> headers;
    std::string lastName;
    std::size_t at = 0;
    while (at < block.size()) {
        std::size_t end = block.find("\r\n", at);
        if (end == std::string::npos) end = block.size();
        const std::string line = block.substr(at, end - at);
        at = end + 2;
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            headers[lastName] += " " + line.substr(1);
        } else if (std::size_t colon = line.find(':'); colon != std::string::npos) {
            lastName = line.substr(0, colon);
            for (char& c : lastName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            headers[lastName] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    return headers;
}

// Each known character adds 6 bits; a byte is emitted whenever 8 are pending. Thus "TWFu" gives 24
// bits and three bytes, "Man". Other characters, including padding and line breaks, are skipped.
std::string Base64Decode(const std::string& text) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t v = kAlphabet.find(c);
        if (v == std::string::npos) continue;  // line breaks and padding
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

class WaitPageTest : public ::testing::Test {
protected:
    // Splits the page into its outer headers and the parts between boundary delimiters.
    void SetUp() override {
        m_page = ResourceBytes(IDR_WAIT_PAGE);
        ASSERT_FALSE(m_page.empty());
        const std::size_t headerEnd = m_page.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos);
        // The +2 keeps the CRLF of the last header line, so the parser sees it as a whole line.
        m_headers = ParseHeaders(m_page.substr(0, headerEnd + 2));
        const std::string& type = m_headers["content-type"];
        const std::size_t b = type.find("boundary=\"");
        ASSERT_NE(b, std::string::npos);
        // 10 is the length of `boundary="`; the value runs to the next quote.
        const std::string boundary = type.substr(b + 10, type.find('"', b + 10) - b - 10);
        const std::string delimiter = "\r\n--" + boundary;
        std::size_t at = m_page.find(delimiter);
        // The delimiter includes its leading CRLF. A delimiter followed by "--" closes the page
        // and ends the loop.
        while (at != std::string::npos && m_page.compare(at + delimiter.size(), 2, "--") != 0) {
            // +2 skips the CRLF that ends the delimiter line.
            const std::size_t start = at + delimiter.size() + 2;
            const std::size_t next = m_page.find(delimiter, start);
            ASSERT_NE(next, std::string::npos) << "the last part is not closed";
            const std::string whole = m_page.substr(start, next - start);
            const std::size_t split = whole.find("\r\n\r\n");
            ASSERT_NE(split, std::string::npos);
            // Each part splits at its first blank line into headers and body.
            m_parts.push_back({ParseHeaders(whole.substr(0, split + 2)), whole.substr(split + 4)});
            at = next;
        }
    }

    std::string m_page;
    std::map<std::string, std::string> m_headers;
    std::vector<MimePart> m_parts;
};

TEST_F(WaitPageTest, IsAMultipartRelatedPageOfAnHtmlPartAndItsImage) {
    EXPECT_EQ(m_headers["mime-version"], "1.0");
    const std::string& type = m_headers["content-type"];
    EXPECT_EQ(type.rfind("multipart/related;", 0), 0u) << type;
    EXPECT_NE(type.find("type=\"text/html\""), std::string::npos) << type;
    ASSERT_EQ(m_parts.size(), 2u);

    MimePart& html = m_parts[0];
    EXPECT_EQ(html.headers["content-type"].rfind("text/html;", 0), 0u);
    EXPECT_NE(html.headers["content-type"].find("charset=\"windows-1252\""), std::string::npos);
    EXPECT_EQ(html.headers["content-transfer-encoding"], "7bit");
    // A 7bit transfer encoding allows only bytes below 0x80 in the body.
    for (unsigned char c : html.body) EXPECT_LT(c, 0x80u);

    MimePart& image = m_parts[1];
    EXPECT_EQ(image.headers["content-type"], "image/gif");
    EXPECT_EQ(image.headers["content-transfer-encoding"], "base64");
    const std::string& location = image.headers["content-location"];
    ASSERT_FALSE(location.empty());

    // The body shows exactly one image, the image part, centred.
    const std::size_t img = html.body.find("<img ");
    ASSERT_NE(img, std::string::npos);
    EXPECT_EQ(html.body.find("<img ", img + 1), std::string::npos);
    // The img must point at the image part through its Content-Location.
    EXPECT_NE(html.body.find("src=\"" + location + "\"", img), std::string::npos);
    EXPECT_NE(html.body.find("left:50%"), std::string::npos);
    EXPECT_NE(html.body.find("top:50%"), std::string::npos);
    // Base64 lines stay within the MIME limit.
    for (std::size_t at = 0, end; (end = image.body.find("\r\n", at)) != std::string::npos; at = end + 2) {
        EXPECT_LE(end - at, 76u);
    }
}

TEST_F(WaitPageTest, ImageIsALoopingAnimationOfTwelveFramesOf200By200) {
    ASSERT_EQ(m_parts.size(), 2u);
    const std::string gif = Base64Decode(m_parts[1].body);
    ASSERT_EQ(gif.rfind("GIF89a", 0), 0u);

    QByteArray bytes(gif.data(), static_cast<qsizetype>(gif.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.imageCount(), 12);
    EXPECT_EQ(reader.loopCount(), -1);  // for ever
    std::vector<QImage> frames;
    // Frames are converted to RGB32 so that equal pictures compare equal whatever format the
    // reader gives.
    for (QImage frame; reader.read(&frame);) frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
    ASSERT_EQ(frames.size(), 12u) << reader.errorString().toStdString();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(frames[i].size(), QSize(200, 200));
        EXPECT_EQ(frames[i].pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(frames[i].pixel(199, 199), qRgb(255, 255, 255));
        EXPECT_EQ(frames[i].pixel(100, 100), qRgb(255, 255, 255));
        // Each frame differs from the next; the last is compared with frame 0.
        EXPECT_NE(frames[i], frames[(i + 1) % frames.size()]);  // it moves
    }
}

// Writing either resource, or the blank page, into the work folder.
struct ResourceCase {
    // One file that the app writes into the work folder, with the method that writes it.
    const char* name;
    UINT id;           // the resource written, or 0 for a file of fixed text
    const char* text;  // that text
    const wchar_t* fileName;
    // The writer fills the CString with the written file's path and returns success.
    BOOL (CParlowenApp::*write)(CString&);
};
const ResourceCase kResourceCases[] = {
    {"wait page", IDR_WAIT_PAGE, nullptr, L"temp.mht", &CParlowenApp::WriteWaitPage},
    {"template", IDR_TEMPLATE_DOCX, nullptr, L"Sample.docx", &CParlowenApp::WriteTemplateDocx},
    {"empty page", 0, "<html><body></body></html>", L"empty.html", &CParlowenApp::WriteEmptyPage},
};

std::string ExpectedBytes(const ResourceCase& c) { return c.id != 0 ? ResourceBytes(c.id) : std::string(c.text); }

class ResourceFileTest : public PrivateTempTest {};

// The work folder is removed first, so each writer must create it.
TEST_F(ResourceFileTest, WrittenByteForByteIntoAWorkFolderMadeOnDemand) {
    for (const ResourceCase& c : kResourceCases) {
        SCOPED_TRACE(c.name);
        m_app.CleanTempWorkFolder();
        // A stale value, so the test sees the writer replace it.
        CString path = L"previous value";
        ASSERT_TRUE((m_app.*c.write)(path));
        EXPECT_EQ(path, WorkFolder() + c.fileName);
        EXPECT_EQ(ReadFileBytes(path), ExpectedBytes(c));
        // The folder holds this file and nothing else.
        EXPECT_EQ(ListTree(WorkFolder()), std::vector<std::string>{ToUtf8(c.fileName)});
    }
}

// Each writer must replace an existing file or link rather than write into it.
TEST_F(ResourceFileTest, RewrittenWhenPresentAndNeverThroughALink) {
    for (const ResourceCase& c : kResourceCases) {
        SCOPED_TRACE(c.name);
        const CString target = m_app.GetTempWorkFolder() + c.fileName;

        // A longer file from before: afterwards the file holds exactly the resource.
        ASSERT_TRUE(WriteFileBytes(target, std::string(200000, 'x')));
        CString path;
        ASSERT_TRUE((m_app.*c.write)(path));
        EXPECT_EQ(ReadFileBytes(path), ExpectedBytes(c));

        // A link in its place is replaced; the file it pointed to stays as it was.
        const CString outsideFile = m_outside.Path() + c.fileName;
        ASSERT_TRUE(WriteFileBytes(outsideFile, "outside"));
        ASSERT_TRUE(DeleteFileW(target));
        ASSERT_EQ(::symlink(ToUtf8(outsideFile).c_str(), ToUtf8(target).c_str()), 0);
        ASSERT_TRUE((m_app.*c.write)(path));
        EXPECT_EQ(ReadFileBytes(path), ExpectedBytes(c));
        EXPECT_EQ(ReadFileBytes(outsideFile), "outside");
        struct stat st {};
        // lstat does not follow links, so a regular file here means the link itself was replaced.
        ASSERT_EQ(::lstat(ToUtf8(path).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }
}

// On failure each writer returns false and clears the path it was given.
TEST_F(ResourceFileTest, FailsWithAnEmptyPathWhenTheFileCannotBeMade) {
    for (const ResourceCase& c : kResourceCases) {
        SCOPED_TRACE(c.name);
        // A folder of that name cannot be replaced by the file.
        ASSERT_TRUE(CreateDirectoryW(m_app.GetTempWorkFolder() + c.fileName));
        // The folder has content, so it cannot be removed to make room for the file.
        ASSERT_TRUE(CreateDirectoryW(WorkFolder() + c.fileName + L"/inside"));
        CString path = L"previous value";
        EXPECT_FALSE((m_app.*c.write)(path));
        EXPECT_EQ(path, CString());

        // No private temp folder at all.
        ::setenv("TMPDIR", ToUtf8(Temp() + L"missing").c_str(), 1);
        path = L"previous value";
        EXPECT_FALSE((m_app.*c.write)(path));
        EXPECT_EQ(path, CString());
        ::setenv("TMPDIR", m_temp.NativePath().c_str(), 1);
    }
}

}  // namespace
