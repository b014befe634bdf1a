/*
 * Builds the costly inputs that the tests and the benchmarks share: plain strings of repeated
 * markup for the scanner, and maps of package parts for the Advanced steps. Each package builder
 * starts from Package, which gives the package relationships, a one-paragraph document and the
 * document's relationships part, and then adds parts to the returned map by name. In
 * TableWithLargeHead, ChainOfCarriedParts and LongDeclarationsDocument, the flag swaps same-length
 * substrings, so the costly input and its twin match byte for byte in size. WritePackageParts lays
 * a map out as files, as a salvage's extraction folder would hold them.
 */
#include "CostlyDocuments.h"

#include "DocumentBuilder.h"
#include "TestSupport.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace testing_support {

namespace {
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kWordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const std::string kRelationshipsNs = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Relationship appends its kind to this prefix, so "comments" becomes the full
// ".../relationships/comments" type.
const std::string kRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Wraps already built Relationship elements in the relationships root; an empty argument gives a
// root with no children.
std::string Relationships(const std::string& relationships) {
    return kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           relationships + "</Relationships>";
}

// Id, kind and target are pasted in without escaping, so they must hold no quote.
std::string Relationship(const std::string& id, const std::string& kind, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipType + kind + "\" Target=\"" + target + "\"/>";
}

// The parts every package here starts from: a package relationships part, the
// document and its relationships.
PackageParts Package(const std::string& documentRelationships) {
    return {
        {"_rels/.rels", Relationships(Relationship("rId1", "officeDocument", "word/document.xml"))},
        {"word/document.xml", DocumentXml(ParagraphXml(RunXml("Body")))},
        {"word/_rels/document.xml.rels", Relationships(documentRelationships)},
    };
}
}  // namespace

// Whole five-byte tags are appended until the size reaches length, so the result is length rounded
// up to a multiple of 5: 12 gives 15 bytes, and 0 gives an empty string.
std::string MarkerEveryFiveBytes(std::size_t length) {
    std::string xml;
    xml.reserve(length);
    while (xml.size() < length) xml += "<w:p>";
    return xml;
}

// The 27-byte prefix is followed by six-byte "<w:tr>" tags until the size reaches length, then one
// "</w:tr>" closes the last row only: length 30 gives 27 + 6 = 33 bytes before the tail. With a
// length of 27 or less, no row is opened at all.
std::string EmptyRows(std::size_t length) {
    std::string xml = "<w:document><w:body><w:tbl>";
    while (xml.size() < length) xml += "<w:tr>";
    return xml + "</w:tr></w:tbl></w:body></w:document>";
}

// length counts only the raw '<' bytes; the fixed prefix and suffix come on top.
std::string EscapedText(std::size_t length) {
    std::string xml = "<w:document><w:body><w:p><w:r><w:t>";
    xml.append(length, '<');
    return xml + "</w:t></w:r></w:p></w:body></w:document>";
}

bool WritePackageParts(const CString& folder, const PackageParts& parts) {
    for (const auto& [name, bytes] : parts) {
        // Creates each ancestor folder in turn: "word/_rels/document.xml.rels" first makes folder
        // + "word", then folder + "word/_rels". Folders that already exist are passed over.
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            const CString sub = folder + FromUtf8(name.substr(0, slash));
            // The first failure returns false and leaves the parts already written in place.
            if (!PathIsDirectoryW(sub) && !CreateDirectoryW(sub)) return false;
        }
        if (!WriteFileBytes(folder + FromUtf8(name), bytes)) return false;
    }
    return true;
}

std::string TableWithLargeHead(std::size_t headBytes, int rows, bool damaged) {
    std::string table = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    while (table.size() < headBytes) table += "<w:gridCol w:w=\"96\"/>";
    table += "</w:tblGrid>";
    // With damaged set, rows 7, 23, 39 and so on are garbled, so fewer than 8 rows gives no
    // garbled row at all.
    for (int i = 0; i < rows; ++i) {
        // A garbled row keeps its length: its text's end tag loses a letter to another.
        const std::string text = damaged && i % 16 == 7 ? "<w:t>Row " + std::to_string(i) + "</w:x>"
                                                         : "<w:t>Row " + std::to_string(i) + "</w:t>";
        table += "<w:tr w:rsidR=\"00A1B2C3\"><w:tc><w:p w:rsidR=\"00A1B2C3\"><w:r>" + text + "</w:r></w:p></w:tc></w:tr>";
    }
    return DocumentXml(table + "</w:tbl>");
}

PackageParts DeeplyNestedComments(int depth, int references, bool dangling) {
    // The document's relationships name the comments part as rId1; that Id lives in another part
    // than the package's rId1.
    PackageParts parts = Package(Relationship("rId1", "comments", "comments.xml"));
    std::string comments = kDeclaration + "<w:comments " + kWordNs + " " + kRelationshipsNs +
                           "><w:comment w:id=\"0\"><w:p><w:r><w:t>Note</w:t></w:r></w:p>";
    // An estimate of the bytes appended below, so the string grows at most once more.
    comments.reserve(comments.size() + static_cast<std::size_t>(depth) * 30 + static_cast<std::size_t>(references) * 26);
    for (int i = 0; i < depth; ++i) comments += "<w:customXml>";
    for (int i = 0; i < references; ++i) comments += "<w:altChunk r:id=\"rId2\"/>";
    for (int i = 0; i < depth; ++i) comments += "</w:customXml>";
    comments += "</w:comment></w:comments>";
    parts["word/comments.xml"] = std::move(comments);
    parts["word/_rels/comments.xml.rels"] = Relationships(Relationship("rId2", "aFChunk", "chunk.html"));
    // Only the sound twin holds the chunk target; the dangling one lacks the part but keeps the
    // relationship that names it.
    if (!dangling) parts["word/chunk.html"] = "<html><body>Chunk</body></html>";
    return parts;
}

PackageParts ChainOfCarriedParts(int parts, bool broken) {
    // The document reaches part1 through a header relationship; with parts at 0 the loop writes
    // nothing, and that target is missing.
    PackageParts package = Package(Relationship("rId1", "header", "part1.xml"));
    const std::string text = ParagraphXml(RunXml(std::string(400, 'x')));
    for (int i = 1; i <= parts; ++i) {
        const std::string name = "part" + std::to_string(i) + ".xml";
        const bool last = i == parts;
        // The last part of a sound chain names nothing; of a broken one, an Id its
        // relationships lack. Both are written with the same length.
        const std::string names = !last ? " r:id=\"rIdNext\"" : broken ? " r:id=\"rIdLost\"" : " w:id=\"rIdLost\"";
        package["word/" + name] = kDeclaration + "<w:hdr " + kWordNs + " " + kRelationshipsNs + names + ">" + text + "</w:hdr>";
        // Each part but the last gets its own relationships part, naming the next: with 3, part1
        // names part2 and part2 names part3.
        if (!last) {
            package["word/_rels/" + name + ".rels"] =
                Relationships(Relationship("rIdNext", "header", "part" + std::to_string(i + 1) + ".xml"));
        }
    }
    return package;
}

std::string LongDeclarationsDocument(int declarations, int paragraphs, bool unsound) {
    std::string root = "<w:document " + kWordNs;
    // Each declaration binds the prefix "n" + index to a URN of 100 'n' bytes with the index
    // appended.
    for (int i = 0; i < declarations; ++i)
        root += " xmlns:n" + std::to_string(i) + "=\"urn:long:" + std::string(100, 'n') + ":" + std::to_string(i) + "\"";
    root += ">";
    std::string text;
    for (int i = 0; i < declarations; ++i) text += "n" + std::to_string(i) + ":";
    std::string body;
    for (int i = 0; i < paragraphs; ++i) {
        // The two prefixes are of one length: the twins are too.
        const std::string attributes = unsound && i % 2 == 1 ? " zz:a=\"1\"" : " n0:a=\"1\"";
        body += ParagraphXml(RunXml(text), " w:rsidR=\"00A1B2C3\"" + attributes);
    }
    return kDeclaration + root + "<w:body>" + body + "</w:body></w:document>";
}

}  // namespace testing_support
