// word/document.xml bytes through the Advanced Mode chain, called as the preview
// and save jobs call it: the rebuild into a small template package, the zipping,
// and the new package read back by the program's own salvage. Whatever the
// bytes, the rebuilt part and every XML part of the package are well-formed,
// namespace-well-formed XML, the package holds every file of the rebuilt folder
// byte for byte, and nothing is written outside the four folders of the job.
//
// About one input in four is stopped partway through, as by the Stop button;
// the promises hold for a stopped job too.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/DocxXmlScanner.h"
#include "engine/XmlCheck.h"
#include "engine/Zip.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/TextConversion.h"

using namespace fuzz_support;

namespace {

const std::string kTemplatePrefix =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
const std::string kBodyStart = "<w:body>";
const std::string kWordNamespace = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const std::string kDocumentClose = "</w:body></w:document>";

struct PartFile {
    const char* path;
    std::string bytes;
};

// A template package cut down to what the rebuild touches.
std::vector<PartFile> TemplateParts() {
    const std::string relationships = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return {{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
            {"_rels/.rels", relationships + "<Relationship Id=\"rId1\" Type=\"" + type +
                                "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
            {"word/_rels/document.xml.rels", relationships + "<Relationship Id=\"rId1\" Type=\"" + type +
                                                 "styles\" Target=\"styles.xml\"/></Relationships>"},
            {"docProps/app.xml", "<?xml version=\"1.0\"?><Properties/>"},
            {"word/styles.xml", "<?xml version=\"1.0\"?><w:styles " + kWordNamespace + ">template</w:styles>"},
            {"word/document.xml", kTemplatePrefix + kBodyStart + "<w:p/><w:sectPr/>" + kDocumentClose}};
}

// The damaged package's parts besides its document: one that replaces the
// template's and one the template lacks.
std::vector<PartFile> DamagedParts() {
    return {{"word/styles.xml", "<?xml version=\"1.0\"?><w:styles " + kWordNamespace + ">damaged</w:styles>"},
            {"word/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8)}};
}

void WriteParts(const std::string& folder, const std::vector<PartFile>& parts) {
    for (const PartFile& part : parts) {
        const std::string path = part.path;
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            ::mkdir((folder + "/" + path.substr(0, slash)).c_str(), 0700);  // an existing folder is used
        }
        Check(WriteBytes(folder + "/" + path, part.bytes), std::string("cannot write ") + part.path);
    }
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureRunningApp();
    const std::string root = FreshFolder("advanced");
    const std::string damaged = root + "/damaged", templ = root + "/template";
    const std::string out = root + "/out", readback = root + "/readback";
    for (const std::string& folder : {damaged, templ, out, readback, damaged + "/word"}) MakeFolder(folder);
    WriteParts(templ, TemplateParts());
    WriteParts(damaged, DamagedParts());
    const std::string document = damaged + "/word/document.xml";
    Check(WriteBytes(document, data, size), "cannot write the document");
    const std::string archive = out + "/RepFile.docx";

    {
        ScannedDocument job(document, data, size);
        CDocxXmlScanner& scanner = job.Scanner();
        Check(scanner.RebuildDocumentXml(FromUtf8(damaged + "/"), FromUtf8(templ + "/")) == 1,
              "the rebuild did not make its moves");
        Check(scanner.m_Markers.empty(), "the rebuild left its markers");
        if (scanner.m_File.IsOpen()) scanner.m_File.Close();
        Check(scanner.ZipFolder(FromUtf8(archive), FromUtf8(templ + "/")) == 1, "the zipping failed");
    }

    const std::string rebuilt = ReadBytes(templ + "/word/document.xml");
    Check(EndsWith(rebuilt, kDocumentClose), "the rebuilt part does not end with " + kDocumentClose);
    Check(ReadBytes(templ + "/word/styles.xml") == DamagedParts()[0].bytes, "the damaged styles were not moved");

    {
        // The read-back is no part of the job: it runs to its end whether or not
        // the job was stopped.
        EnsureRunningApp();
        FileSizeCap cap(kOutputFileCap);
        Zip zip;
        Check(zip.Unzip(FromUtf8(archive), FromUtf8(readback + "/")) == 1, "the new package could not be read back");
    }

    // One walk of the whole job serves every check below (a walk is a good part
    // of a run's time).
    const std::string kTemplatePrefix = "template/", kReadbackPrefix = "readback/";
    std::vector<std::string> templateFiles;
    std::set<std::string> salvaged;
    for (const std::string& path : PlainTree(root)) {
        const bool inside = path.rfind("damaged/", 0) == 0 || path.rfind(kTemplatePrefix, 0) == 0 ||
                            path.rfind(kReadbackPrefix, 0) == 0 || path == "out/" || path == "out/RepFile.docx";
        Check(inside, "unexpected file " + path);
        if (path.back() == '/') continue;
        if (path.rfind(kTemplatePrefix, 0) == 0) templateFiles.push_back(path.substr(kTemplatePrefix.size()));
        if (path.rfind(kReadbackPrefix, 0) == 0) salvaged.insert(path.substr(kReadbackPrefix.size()));
    }
    for (const std::string& path : templateFiles) {
        // The document and every part moved in must load in a word processor.
        if (IsXmlPartName(std::wstring(FromUtf8(path)))) {
            Check(IsWellFormedXmlFile(FromUtf8(templ + "/" + path)), path + " is not well-formed XML");
        }
        // The salvage may find more than the writer put in (a signature inside
        // compressed data), but never less, and never other bytes.
        Check(salvaged.count(path) == 1, "the new package lost " + path);
        Check(ReadBytes(readback + "/" + path) == ReadBytes(templ + "/" + path), "the new package changed " + path);
    }
    RemoveFolder(root);
    return 0;
}
