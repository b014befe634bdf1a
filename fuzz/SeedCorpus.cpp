/*
 * Builds every seed input in memory, from the test document and package builders and from the
 * program's ZIP writer. Small helpers give each part a fixed XML declaration and namespaces, and
 * StoredPackage wraps parts with a content-types part and a root relationship to
 * word/document.xml, all stored. Each maker returns a fresh list of named seeds, and SeedSets
 * pairs the makers with their set names, so a seed is built only when its maker is called.
 */
#include "fuzz/SeedCorpus.h"

#include "fuzz/FuzzSupport.h"
#include "platform/core/TextConversion.h"
#include "platform/core/ZipWriter.h"
#include "support/DocumentBuilder.h"
#include "support/PackageBuilder.h"

namespace fuzz_seeds {
namespace {

using namespace testing_support;

// Four blocks: a paragraph of a plain and a formatted run, a listed paragraph with an rsid and
// numbering properties, a two-by-two table whose last cell is an empty string, and a centred
// paragraph whose run sets italic, colour and underline.
std::string SampleBody() {
    return ParagraphXml(RunXml("Plain") + RunXml(" bold", "<w:b/><w:sz w:val=\"28\"/>", true)) +
           ParagraphXml(RunXml("Listed"), " w:rsidR=\"00A1B2C3\"", NumberingProperties()) +
           TableXml({{ParagraphXml(RunXml("a")), ParagraphXml(RunXml("b"))}, {ParagraphXml(RunXml("c")), ""}}) +
           ParagraphXml(RunXml("Centred", "<w:i/><w:color w:val=\"FF0000\"/><w:u w:val=\"single\"/>"),
                        " w:rsidR=\"00A1B2C3\"", "<w:jc w:val=\"center\"/>");
}

// A package folder zipped by the program's own writer, as the Advanced save makes one.
std::string WriterPackage(const std::vector<std::pair<std::string, std::string>>& files) {
    // Every call clears and reuses the same seed-writer folder.
    const std::string folder = fuzz_support::FreshFolder("seed-writer");
    const std::string archivePath = folder + "/package.docx";
    HZIP archive = ZipWriterCreate(FromUtf8(archivePath));
    int n = 0;
    for (const auto& [name, bytes] : files) {
        // Sources are numbered source0, source1 and so on, so an archive name with folders in it
        // needs no matching folders on disk.
        const std::string source = folder + "/source" + std::to_string(n++);
        fuzz_support::WriteBytes(source, bytes);
        ZipWriterAddFile(archive, FromUtf8(name), FromUtf8(source));
    }
    // The archive is closed before it is read, and the folder removed only after reading.
    ZipWriterClose(archive);
    std::string package = fuzz_support::ReadBytes(archivePath);
    fuzz_support::RemoveFolder(folder);
    return package;
}

std::vector<std::pair<std::string, std::string>> SamplePackageFiles() {
    // Content types, root relationships, the sample document and a 300-byte image.
    return {{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
            {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>"},
            {"word/document.xml", DocumentXml(SampleBody())},
            {"word/media/image1.png", IncompressibleBytes(300)}};
}

// The parts of a package that the Advanced chain carries over, each stored, so
// that mutations reach their markup.
const std::string kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// Each Part root declares these three prefixes, so the r:id attributes in the seeds below are
// bound.
const std::string kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";

std::string Relationship(const std::string& id, const std::string& kind, const std::string& target,
                         bool external = false) {
    // kind becomes the last segment of Type, e.g. header gives a Type ending in
    // /relationships/header; external adds TargetMode="External".
    return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           kind + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

std::string Relationships(const std::string& relationships) {
    return kXmlDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           relationships + "</Relationships>";
}

// A part whose root is w:<root> with the namespaces above.
std::string Part(const std::string& root, const std::string& content, const std::string& rootAttributes = "") {
    // rootAttributes follows the namespaces directly, so it must begin with a space, as the
    // rIdNext attribute below does.
    return kXmlDeclaration + "<w:" + root + " " + kNamespaces + rootAttributes + ">" + content + "</w:" + root + ">";
}

std::string Body(const std::string& blocks, const std::string& section = "") {
    // The section markup comes ahead of a fixed page size inside one sectPr, which closes the
    // body.
    return Part("document", "<w:body>" + blocks + "<w:sectPr>" + section +
                                "<w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body>");
}

using Files = std::vector<std::pair<std::string, std::string>>;

std::string StoredPackage(const Files& parts) {
    PackageBuilder b;
    // Defaults cover rels, xml and png and an override names the document part; with the root
    // relationship naming word/document.xml as rId1, callers supply only the parts below it, added
    // next in their order.
    b.AddStored("[Content_Types].xml",
                kXmlDeclaration +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                    "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" "
                    "ContentType=\"image/png\"/><Override PartName=\"/word/document.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    b.AddStored("_rels/.rels", Relationships(Relationship("rId1", "officeDocument", "word/document.xml")));
    for (const auto& [name, bytes] : parts) b.AddStored(name, bytes);
    return b.Build().bytes;
}

// The eight bytes a PNG file starts with, then plain text.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

// A body paragraph holds comment 0's range and reference. The comment shows two pictures: rId1
// resolves to the held image1.png, while rId2 names media/missing.png, which the package lacks.
Files CommentsWithPicture() {
    return {{"word/document.xml",
             Body(ParagraphXml("<w:commentRangeStart w:id=\"0\"/>" + RunXml("Noted") +
                               "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>"))},
            {"word/_rels/document.xml.rels", Relationships(Relationship("rId1", "comments", "comments.xml"))},
            {"word/comments.xml",
             Part("comments", "<w:comment w:id=\"0\" w:author=\"A\">" +
                                  ParagraphXml(RunXml("See") + PictureRunXml("rId1") + PictureRunXml("rId2")) +
                                  "</w:comment>")},
            {"word/_rels/comments.xml.rels",
             Relationships(Relationship("rId1", "image", "media/image1.png") +
                           Relationship("rId2", "image", "media/missing.png"))},
            {"word/media/image1.png", kPng}};
}

}  // namespace

std::vector<Seed> RebuildSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back({"comments-with-pictures.docx", StoredPackage(CommentsWithPicture())});
    {
        // Keeps two thirds, rounded down: 3000 bytes keep 2000 and lose their last 1000.
        std::string cut = StoredPackage(CommentsWithPicture());
        cut.resize(cut.size() * 2 / 3);
        seeds.push_back({"comments-cut-short.docx", cut});
    }
    // The section names a header as rId2 and a footer as rId3. Each shows a picture by its own
    // rId1, but only the header's target, image1.png, is held; the footer's names media/gone.png.
    seeds.push_back(
        {"header-footer-pictures.docx",
         StoredPackage({{"word/document.xml",
                         Body(ParagraphXml(RunXml("Body")),
                              "<w:headerReference w:type=\"default\" r:id=\"rId2\"/>"
                              "<w:footerReference w:type=\"default\" r:id=\"rId3\"/>")},
                        {"word/_rels/document.xml.rels", Relationships(Relationship("rId2", "header", "header1.xml") +
                                                                       Relationship("rId3", "footer", "footer1.xml"))},
                        {"word/header1.xml", Part("hdr", ParagraphXml(RunXml("Head") + PictureRunXml("rId1")))},
                        {"word/_rels/header1.xml.rels", Relationships(Relationship("rId1", "image", "media/image1.png"))},
                        {"word/footer1.xml", Part("ftr", ParagraphXml(RunXml("Foot") + PictureRunXml("rId1")))},
                        {"word/_rels/footer1.xml.rels", Relationships(Relationship("rId1", "image", "media/gone.png"))},
                        {"word/media/image1.png", kPng}})});
    // An external link by relationship, an internal link by anchor, and a footnotes part named by
    // rId5 though the body holds no footnote reference. In the footnote, rId1 is external, while
    // rId2 targets missing.xml inside the package, which holds no such part.
    seeds.push_back(
        {"hyperlinks.docx",
         StoredPackage({{"word/document.xml",
                         Body(ParagraphXml("<w:hyperlink r:id=\"rId4\">" + RunXml("web") + "</w:hyperlink>") +
                              ParagraphXml("<w:hyperlink w:anchor=\"here\">" + RunXml("inside") + "</w:hyperlink>"))},
                        {"word/_rels/document.xml.rels",
                         Relationships(Relationship("rId4", "hyperlink", "http://example.com/", true) +
                                       Relationship("rId5", "footnotes", "footnotes.xml"))},
                        {"word/footnotes.xml",
                         Part("footnotes", "<w:footnote w:id=\"1\">" +
                                               ParagraphXml("<w:hyperlink r:id=\"rId1\">" + RunXml("kept text") +
                                                            "</w:hyperlink><w:hyperlink r:id=\"rId2\">" +
                                                            RunXml("lost link") + "</w:hyperlink>") +
                                               "</w:footnote>")},
                        {"word/_rels/footnotes.xml.rels",
                         Relationships(Relationship("rId1", "hyperlink", "http://example.org/", true) +
                                       Relationship("rId2", "hyperlink", "missing.xml"))}})});
    // rId1 appears twice in the document's relationships, for footnotes and comments, and twice in
    // the footnotes' relationships, for a held image1.png and an absent image2.png.
    seeds.push_back(
        {"repeated-ids.docx",
         StoredPackage({{"word/document.xml",
                         Body(ParagraphXml(RunXml("One") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"))},
                        {"word/_rels/document.xml.rels",
                         Relationships(Relationship("rId1", "footnotes", "footnotes.xml") +
                                       Relationship("rId1", "comments", "comments.xml") +
                                       Relationship("rId2", "styles", "styles.xml"))},
                        {"word/footnotes.xml",
                         Part("footnotes", "<w:footnote w:id=\"1\">" + ParagraphXml(PictureRunXml("rId1")) + "</w:footnote>")},
                        {"word/_rels/footnotes.xml.rels",
                         Relationships(Relationship("rId1", "image", "media/image1.png") +
                                       Relationship("rId1", "image", "media/image2.png"))},
                        {"word/comments.xml", Part("comments", "")},
                        {"word/styles.xml", Part("styles", "")},
                        {"word/media/image1.png", kPng}})});
    {
        // Parts that each name the next on their root; the last names what it
        // lacks, so all of them go, one after the other.
        Files files = {{"word/document.xml", Body(ParagraphXml(RunXml("Chain")))},
                       {"word/_rels/document.xml.rels", Relationships(Relationship("rId1", "header", "part1.xml"))}};
        // Trace: part1 and part2 get relationship parts naming part2 and part3 under rIdNext; at i
        // = 3 none is written, so part3's rIdNext resolves to nothing.
        for (int i = 1; i <= 3; ++i) {
            const std::string name = "part" + std::to_string(i) + ".xml";
            files.push_back({"word/" + name, Part("hdr", ParagraphXml(RunXml(name)), " r:id=\"rIdNext\"")});
            if (i < 3) {
                files.push_back({"word/_rels/" + name + ".rels",
                                 Relationships(Relationship("rIdNext", "header", "part" + std::to_string(i + 1) + ".xml"))});
            }
        }
        seeds.push_back({"unmendable-chain.docx", StoredPackage(files)});
    }
    return seeds;
}

std::vector<Seed> PackageSeeds() {
    std::vector<Seed> seeds;
    const std::string document = DocumentXml(SampleBody());

    {
        // One builder gives three seeds: its build, a build passed false, and the build cut to
        // half its bytes, rounded down (1001 keep 500). It holds a directory entry, a deflated
        // document and a stored 200-byte image.
        PackageBuilder b;
        b.AddStored("[Content_Types].xml", "<Types/>");
        b.Add(PackageBuilder::Directory("word/"));
        b.AddDeflated("word/document.xml", document);
        b.AddStored("word/media/image1.png", IncompressibleBytes(200));
        seeds.push_back({"builder-sound.zip", b.Build().bytes});
        seeds.push_back({"builder-no-central-directory.zip", b.Build(false).bytes});
        std::string cut = b.Build().bytes;
        cut.resize(cut.size() / 2);
        seeds.push_back({"builder-cut-short.zip", cut});
    }
    {
        PackageBuilder b;
        // Three entries with three kinds of data descriptor: the default on the deflated document,
        // Unsigned on the stored styles part, and Zip64Signed on 5000 deflated 'x' bytes.
        PackageEntry& signedDescriptor = b.AddDeflated("word/document.xml", document);
        PackageBuilder::UseDataDescriptor(signedDescriptor);
        PackageEntry& bare = b.AddStored("word/styles.xml", "<w:styles/>");
        PackageBuilder::UseDataDescriptor(bare, DescriptorKind::Unsigned);
        PackageEntry& wide = b.AddDeflated("word/media/big.bin", std::string(5000, 'x'));
        PackageBuilder::UseDataDescriptor(wide, DescriptorKind::Zip64Signed);
        seeds.push_back({"builder-descriptors.zip", b.Build().bytes});
    }
    {
        PackageBuilder b;
        PackageEntry& zip64 = b.AddDeflated("word/document.xml", document);
        // The document takes ZIP64 sizes, and the stored second entry has its version-needed
        // header field overwritten.
        PackageBuilder::UseZip64Sizes(zip64);
        b.AddStored("x.xml", "<x/>").header.versionNeeded = 0x0314;
        seeds.push_back({"builder-zip64.zip", b.Build().bytes});
    }
    {
        PackageBuilder b;
        // Names with nested folders, backslashes and a leading slash, then raw bytes between
        // entries.
        b.AddStored("a/b/c/deep.xml", "<deep/>");
        b.AddStored("\\back\\slashed.xml", "<b/>");
        b.AddStored("/leading.xml", "<l/>");
        b.AddRaw("garbage between entries PK");
        PackageEntry& damaged = b.AddDeflated("word/document.xml", document);
        // Four 0xFF bytes land a third of the way into the deflated document data, e.g. at offset
        // 300 of 900; a sound entry follows the damage.
        OverwriteBytes(damaged.data, damaged.data.size() / 3, "\xFF\xFF\xFF\xFF");
        b.AddStored("after.xml", "<after/>");
        seeds.push_back({"builder-names-and-damage.zip", b.Build().bytes});
    }
    {
        // A package inside a package, as a salvaged backup may hold.
        PackageBuilder inner;
        inner.AddStored("inner.xml", "<inner/>");
        PackageBuilder outer;
        outer.AddStored("first.xml", "<first/>");
        // The inner package's whole bytes follow first.xml as raw bytes, not as an entry.
        outer.AddRaw(inner.Build().bytes);
        seeds.push_back({"builder-nested.zip", outer.Build().bytes});
    }

    seeds.push_back({"writer-sample.docx", WriterPackage(SamplePackageFiles())});
    // A 400-byte incompressible file named data.zip, ahead of the document.
    seeds.push_back({"writer-stored-archive.docx", WriterPackage({{"word/embeddings/data.zip", IncompressibleBytes(400)},
                                                                  {"word/document.xml", document}})});
    return seeds;
}

std::vector<Seed> DocumentSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back({"sample.xml", DocumentXml(SampleBody())});
    // Paragraphs with the builder's default attributes, with an empty attribute string, with a w14
    // paraId, as a self-closed paragraph with two rsid attributes, and with a tab run.
    seeds.push_back({"paragraph-kinds.xml",
                     DocumentXml(ParagraphXml(RunXml("rsid")) + ParagraphXml(RunXml("plain"), "") +
                                 ParagraphXml(RunXml("paraId"), " w14:paraId=\"1A2B3C4D\"") +
                                 "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1\"/>" +
                                 ParagraphXml(RunXml("tab") + "<w:r><w:tab/></w:r>"))});
    // Run y sets its size to the non-numeric value x.
    seeds.push_back({"run-properties.xml",
                     DocumentXml(ParagraphXml(RunXml("x", "<w:rFonts w:ascii=\"Arial\"/><w:b/><w:i/><w:sz w:val=\"24\"/>"
                                                          "<w:color w:val=\"00FF00\"/><w:highlight w:val=\"yellow\"/>"
                                                          "<w:u w:val=\"double\"/>") +
                                              RunXml("y", "<w:sz w:val=\"x\"/>") + RunXml("a &amp; <b>", "", true)))});
    {
        const std::string inner = TableXml({{ParagraphXml(RunXml("B"))}});
        // An outer table written by hand with rows marked rsidR 1 and 2; the second row's cell
        // holds a built table and then a paragraph.
        seeds.push_back({"nested-table.xml",
                         DocumentXml("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + ParagraphXml(RunXml("A")) +
                                     "</w:tc></w:tr><w:tr w:rsidR=\"2\"><w:tc>" + inner + ParagraphXml(RunXml("C")) +
                                     "</w:tc></w:tr></w:tbl>")});
    }
    // A row and cell opened and never closed, with two paragraphs inside.
    seeds.push_back({"table-without-end.xml", DocumentXml("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" +
                                                          ParagraphXml(RunXml("x")) + ParagraphXml(RunXml("y")))});
    // Only the first 700 bytes of the sample document.
    seeds.push_back({"cut-short.xml", DocumentXml(SampleBody()).substr(0, 700)});
    // A document element around a paragraph, with no body element and no XML declaration.
    seeds.push_back({"no-body.xml", "<w:document>" + ParagraphXml(RunXml("lost")) + "</w:document>"});
    // The length 3 keeps the NUL between a and b, where a C string would end.
    seeds.push_back({"zero-byte.xml", DocumentXml(ParagraphXml(RunXml(std::string("a\0b", 3))))});
    seeds.push_back({"empty.xml", ""});
    return seeds;
}

const std::vector<SeedSet>& SeedSets() {
    // Built once on first call; each set holds its maker, not its seeds.
    static const std::vector<SeedSet> sets = {
        {"packages", PackageSeeds}, {"documents", DocumentSeeds}, {"rebuilds", RebuildSeeds}};
    return sets;
}

// The 1,100,000-byte image alone exceeds 1 MiB, which is 1,048,576 bytes.
std::vector<Seed> LargeSeeds() {
    std::vector<Seed> seeds;
    // Larger than one 1 MiB scan window, so the window scan runs and not only the tail scan.
    seeds.push_back({"writer-two-windows.docx", WriterPackage({{"word/document.xml", DocumentXml(SampleBody())},
                                                               {"word/media/image1.png", IncompressibleBytes(1100000)},
                                                               {"word/styles.xml", "<w:styles/>"}})});
    {
        // About 1 MB, the size the targets must handle well inside their time limit.
        std::string body;
        while (body.size() < 1000000) body += SampleBody();
        // Whole SampleBody copies are appended until the body reaches 1,000,000 bytes, so it ends
        // at least that long and less than one copy beyond.
        seeds.push_back({"large.xml", DocumentXml(body)});
    }
    return seeds;
}

}  // namespace fuzz_seeds
