/*
 * Builds the damaged word-processing packages. ContentOf picks a DocxContent for each
 * DocumentKind, DocumentXml turns its paragraphs and table into the main part, and SolidPng makes
 * each picture. BuildDamagedDocx hands these parts to PackageBuilder in a fixed order: content
 * types, relationships, document, then pictures. It leaves the central directory out and appends
 * stray bytes. RandomBytes and the PNG helpers give the same bytes for the same input, so every
 * package is the same on every run.
 */
#include "DamagedDocx.h"

#include <zlib.h>

#include <random>

#include "DocumentBuilder.h"
#include "PackageBuilder.h"

namespace testing_support {
namespace {
constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr char kMainNamespace[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr char kRelNamespace[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Big-endian, the byte order PNG uses for lengths, sizes and checksums; e.g. 8 gives 00 00 00 08.
std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length counts the data alone, while the CRC-32 covers type and data together (not the
// length), as PNG requires.
std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return Be32(static_cast<std::uint32_t>(data.size())) + typed + Be32(crc);
}

// Only a bold paragraph gets run properties, bold and w:sz 32 half-points (16 pt); text goes in
// unescaped, so it must hold no < or &.
std::string Paragraph(const std::string& text, bool bold) {
    std::string run = bold ? "<w:r><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>" : "<w:r>";
    return "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1B2C3\">" + run + "<w:t>" + text + "</w:t></w:r></w:p>";
}

// Pictures rely on the png default, since only word/document.xml gets an override.
std::string ContentTypes() {
    return std::string(kXmlDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Override PartName=\"/word/document.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "</Types>";
}

// A single officeDocument relationship, the one a reader follows to find word/document.xml.
std::string PackageRelationships() {
    return std::string(kXmlDeclaration) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"word/document.xml\"/></Relationships>";
}
}  // namespace

// Keeps the low 8 bits of each mt19937 draw, so equal count and seed give equal bytes; count 0
// gives an empty string.
std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

std::string SolidPng(int size, unsigned char r, unsigned char g, unsigned char b) {
    // IHDR data: width and height, both size, then the five one-byte fields below, 13 bytes in
    // all.
    std::string header = Be32(static_cast<std::uint32_t>(size)) + Be32(static_cast<std::uint32_t>(size));
    header += std::string{8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, no filter method, no interlace
    // Each scanline is one filter byte and then size RGB triples, so rows holds size*(1+3*size)
    // bytes, e.g. 8*25 = 200 for size 8.
    std::string rows;
    for (int y = 0; y < size; ++y) {
        rows += '\0';  // filter type None
        for (int x = 0; x < size; ++x) rows += std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    }
    // compressBound gives room for compress to finish in one call; packedSize then receives the
    // real length, which resize keeps. compress writes a zlib stream, the form IDAT holds.
    uLongf packedSize = ::compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    ::compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
               static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    // Signature, then IHDR, one IDAT holding all rows, and an empty IEND.
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
           PngChunk("IEND", "");
}

// Paragraphs come first, the first one bold. At most one table follows, each cell 2000 twips wide,
// and one empty paragraph precedes sectPr.
std::string DocumentXml(const DocxContent& content) {
    std::string body;
    for (std::size_t i = 0; i < content.paragraphs.size(); ++i) body += Paragraph(content.paragraphs[i], i == 0);
    // With no rows there is no table element, so an Empty document holds only the trailing empty
    // paragraph.
    if (!content.table.empty()) {
        body += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
        for (const auto& row : content.table) {
            body += "<w:tr>";
            for (const auto& cell : row) body += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + Paragraph(cell, false) + "</w:tc>";
            body += "</w:tr>";
        }
        body += "</w:tbl>";
    }
    return std::string(kXmlDeclaration) + "<w:document xmlns:w=\"" + kMainNamespace + "\" xmlns:r=\"" + kRelNamespace +
           "\"><w:body>" + body +
           "<w:p/><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";
}

std::string BuildDamagedDocx(const DocxContent& content) {
    PackageBuilder builder;
    builder.AddDeflated("[Content_Types].xml", ContentTypes());
    builder.AddDeflated("_rels/.rels", PackageRelationships());
    // withoutDocument drops the part altogether; otherwise documentBytes, when not empty, takes
    // the place of the generated paragraphs and table.
    if (!content.withoutDocument)
        builder.AddDeflated("word/document.xml",
                            content.documentBytes.empty() ? DocumentXml(content) : content.documentBytes);
    for (std::size_t i = 0; i < content.pictures.size(); ++i) {
        const int size = content.pictures[i];
        // Pictures are stored, not deflated, and numbered from 1. The red channel 40*i tells them
        // apart, e.g. the second picture is (40,120,200). The document part does not refer to
        // them.
        builder.AddStored("word/media/image" + std::to_string(i + 1) + ".png",
                          SolidPng(size, static_cast<unsigned char>(40 * i), 120, 200));
    }
    // The central directory is gone and the end holds what a broken copy left.
    std::string bytes = builder.Build(false).bytes;
    // The length 11 is given explicitly because the literal begins with NUL characters, at which a
    // plain C-string constructor would stop.
    bytes += std::string("\0\0\x13\x37garbage", 11);
    return bytes;
}

// Starts from the default content and changes only the document; no case touches pictures.
DocxContent ContentOf(DocumentKind kind) {
    DocxContent content;
    switch (kind) {
        // Seed 23 makes the Random package the same on every run.
        case DocumentKind::Random: content.documentBytes = RandomBytes(8000, 23); break;
        case DocumentKind::Empty:
            content.paragraphs = {};
            content.table = {};
            break;
        case DocumentKind::Wordless:
            content.paragraphs = {"", ""};
            content.table = {};
            break;
        // Both kinds rewrite the default paragraphs and table, so the part still holds their words
        // under prefix ns0 or under no prefix.
        case DocumentKind::OtherPrefix: content.documentBytes = WithMainPrefix(DocumentXml(content), "ns0"); break;
        case DocumentKind::DefaultNamespace: content.documentBytes = WithMainPrefix(DocumentXml(content), ""); break;
        case DocumentKind::TableTagWithAttributes: {
            content.paragraphs = {};
            // No paragraphs and one row of two empty cells, so the table is all the document
            // holds.
            content.table = {{"", ""}};
            std::string xml = DocumentXml(content);
            const std::string tag = "<w:tbl>";
            // The table is not empty, so find succeeds. Only this first <w:tbl> gains a namespace
            // declaration, and the start tag no longer reads as the bare <w:tbl>.
            content.documentBytes =
                xml.replace(xml.find(tag), tag.size(), "<w:tbl xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">");
            break;
        }
        case DocumentKind::LoneParagraphStart: {
            const std::string whole = DocumentXml(content);
            // Keeps everything up to and including the four characters <w:p of the first
            // paragraph, cutting off its attributes and >. The default first paragraph exists, so
            // find succeeds.
            content.documentBytes = whole.substr(0, whole.find("<w:p") + 4);
            break;
        }
    }
    return content;
}

}  // namespace testing_support
