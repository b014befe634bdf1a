#include "fuzz/SeedCorpus.h"

#include "fuzz/FuzzSupport.h"
#include "platform/core/TextConversion.h"
#include "platform/core/ZipWriter.h"
#include "support/DocumentBuilder.h"
#include "support/PackageBuilder.h"

namespace fuzz_seeds {
namespace {

using namespace testing_support;

std::string SampleBody() {
    return ParagraphXml(RunXml("Plain") + RunXml(" bold", "<w:b/><w:sz w:val=\"28\"/>", true)) +
           ParagraphXml(RunXml("Listed"), " w:rsidR=\"00A1B2C3\"", NumberingProperties()) +
           TableXml({{ParagraphXml(RunXml("a")), ParagraphXml(RunXml("b"))}, {ParagraphXml(RunXml("c")), ""}}) +
           ParagraphXml(RunXml("Centred", "<w:i/><w:color w:val=\"FF0000\"/><w:u w:val=\"single\"/>"),
                        " w:rsidR=\"00A1B2C3\"", "<w:jc w:val=\"center\"/>");
}

// A package folder zipped by the program's own writer, as the Advanced save makes one.
std::string WriterPackage(const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string folder = fuzz_support::FreshFolder("seed-writer");
    const std::string archivePath = folder + "/package.docx";
    HZIP archive = ZipWriterCreate(FromUtf8(archivePath));
    int n = 0;
    for (const auto& [name, bytes] : files) {
        const std::string source = folder + "/source" + std::to_string(n++);
        fuzz_support::WriteBytes(source, bytes);
        ZipWriterAddFile(archive, FromUtf8(name), FromUtf8(source));
    }
    ZipWriterClose(archive);
    std::string package = fuzz_support::ReadBytes(archivePath);
    fuzz_support::RemoveFolder(folder);
    return package;
}

std::vector<std::pair<std::string, std::string>> SamplePackageFiles() {
    return {{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
            {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>"},
            {"word/document.xml", DocumentXml(SampleBody())},
            {"word/media/image1.png", IncompressibleBytes(300)}};
}

}  // namespace

std::vector<Seed> PackageSeeds() {
    std::vector<Seed> seeds;
    const std::string document = DocumentXml(SampleBody());

    {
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
        PackageBuilder::UseZip64Sizes(zip64);
        b.AddStored("x.xml", "<x/>").header.versionNeeded = 0x0314;
        seeds.push_back({"builder-zip64.zip", b.Build().bytes});
    }
    {
        PackageBuilder b;
        b.AddStored("a/b/c/deep.xml", "<deep/>");
        b.AddStored("\\back\\slashed.xml", "<b/>");
        b.AddStored("/leading.xml", "<l/>");
        b.AddRaw("garbage between entries PK");
        PackageEntry& damaged = b.AddDeflated("word/document.xml", document);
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
        outer.AddRaw(inner.Build().bytes);
        seeds.push_back({"builder-nested.zip", outer.Build().bytes});
    }

    seeds.push_back({"writer-sample.docx", WriterPackage(SamplePackageFiles())});
    seeds.push_back({"writer-stored-archive.docx", WriterPackage({{"word/embeddings/data.zip", IncompressibleBytes(400)},
                                                                  {"word/document.xml", document}})});
    return seeds;
}

std::vector<Seed> DocumentSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back({"sample.xml", DocumentXml(SampleBody())});
    seeds.push_back({"paragraph-kinds.xml",
                     DocumentXml(ParagraphXml(RunXml("rsid")) + ParagraphXml(RunXml("plain"), "") +
                                 ParagraphXml(RunXml("paraId"), " w14:paraId=\"1A2B3C4D\"") +
                                 "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1\"/>" +
                                 ParagraphXml(RunXml("tab") + "<w:r><w:tab/></w:r>"))});
    seeds.push_back({"run-properties.xml",
                     DocumentXml(ParagraphXml(RunXml("x", "<w:rFonts w:ascii=\"Arial\"/><w:b/><w:i/><w:sz w:val=\"24\"/>"
                                                          "<w:color w:val=\"00FF00\"/><w:highlight w:val=\"yellow\"/>"
                                                          "<w:u w:val=\"double\"/>") +
                                              RunXml("y", "<w:sz w:val=\"x\"/>") + RunXml("a &amp; <b>", "", true)))});
    {
        const std::string inner = TableXml({{ParagraphXml(RunXml("B"))}});
        seeds.push_back({"nested-table.xml",
                         DocumentXml("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + ParagraphXml(RunXml("A")) +
                                     "</w:tc></w:tr><w:tr w:rsidR=\"2\"><w:tc>" + inner + ParagraphXml(RunXml("C")) +
                                     "</w:tc></w:tr></w:tbl>")});
    }
    seeds.push_back({"table-without-end.xml", DocumentXml("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" +
                                                          ParagraphXml(RunXml("x")) + ParagraphXml(RunXml("y")))});
    seeds.push_back({"cut-short.xml", DocumentXml(SampleBody()).substr(0, 700)});
    seeds.push_back({"no-body.xml", "<w:document>" + ParagraphXml(RunXml("lost")) + "</w:document>"});
    seeds.push_back({"zero-byte.xml", DocumentXml(ParagraphXml(RunXml(std::string("a\0b", 3))))});
    seeds.push_back({"empty.xml", ""});
    return seeds;
}

const std::vector<SeedSet>& SeedSets() {
    static const std::vector<SeedSet> sets = {{"packages", PackageSeeds}, {"documents", DocumentSeeds}};
    return sets;
}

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
        seeds.push_back({"large.xml", DocumentXml(body)});
    }
    return seeds;
}

}  // namespace fuzz_seeds
