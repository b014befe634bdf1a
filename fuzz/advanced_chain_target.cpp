// A package's bytes through the Advanced Mode chain, called as the preview and
// save jobs call it: the salvage, the rebuild into a small template package, the
// zipping, and the new package read back by the program's own salvage. Whatever
// the bytes, the rebuilt part and every XML part of the package are well-formed,
// namespace-well-formed XML, every relationship inside the package names a part
// it holds, the package holds every file of the rebuilt folder byte for byte,
// and nothing is written outside the four folders of the job.
//
// About one input in four is stopped partway through, as by the Stop button,
// during the scan or one of the Advanced steps: the job then reports failure
// and leaves no package.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/XmlCheck.h"
#include "engine/rebuild/AdvancedStop.h"
#include "engine/rebuild/PackageRelationships.h"
#include "engine/salvage/Zip.h"
#include "engine/scan/DocumentPart.h"
#include "engine/scan/DocxXmlScanner.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"
#include "platform/core/WinApp.h"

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

void WriteParts(const std::string& folder, const std::vector<PartFile>& parts) {
    for (const PartFile& part : parts) {
        const std::string path = part.path;
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            ::mkdir((folder + "/" + path.substr(0, slash)).c_str(), 0700);  // an existing folder is used
        }
        Check(WriteBytes(folder + "/" + path, part.bytes), std::string("cannot write ") + part.path);
    }
}

bool IsPlainFile(const std::string& path) {
    const CString wide = FromUtf8(path);
    return PathFileExistsW(wide) && !PathIsDirectoryW(wide);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Stops at the stopAt-th ask of the Advanced steps, unless the scan was stopped first.
class StopInAdvancedStep {
public:
    explicit StopInAdvancedStep(std::size_t stopAt) {
        if (stopAt == 0) return;
        SetAdvancedStopHook([this, stopAt](AdvancedStep) {
            if (++m_asks == stopAt) AfxGetApp()->m_nRunning.store(0);
        });
    }
    ~StopInAdvancedStep() { SetAdvancedStopHook({}); }
    StopInAdvancedStep(const StopInAdvancedStep&) = delete;
    StopInAdvancedStep& operator=(const StopInAdvancedStep&) = delete;

private:
    std::size_t m_asks = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureRunningApp();
    const std::string root = FreshFolder("advanced");
    const std::string damaged = root + "/damaged", templ = root + "/template";
    const std::string out = root + "/out", readback = root + "/readback";
    for (const std::string& folder : {damaged, templ, out, readback}) MakeFolder(folder);
    WriteParts(templ, TemplateParts());
    const std::string package = out + "/source.docx";
    Check(WriteBytes(package, data, size), "cannot write the package");
    {
        FileSizeCap cap(kOutputFileCap);
        Zip zip;
        // A package that cannot be read whole ends the job before the rebuild.
        if (zip.Unzip(FromUtf8(package), FromUtf8(damaged + "/")) != 1 ||
            !IsPlainFile(damaged + "/word/document.xml")) {
            RemoveFolder(root);
            return 0;
        }
    }
    const std::string document = damaged + "/word/document.xml";
    const std::string archive = out + "/RepFile.docx";

    bool stopped;
    {
        ScannedDocument job(document, data, size);
        StopInAdvancedStep stop(StopPointFor(data, size));
        CDocxXmlScanner& scanner = job.Scanner();
        const int rebuilt = scanner.RebuildDocumentXml(FromUtf8(damaged + "/"), FromUtf8(templ + "/"));
        if (scanner.m_File.IsOpen()) scanner.m_File.Close();
        const int zipped = rebuilt == 1 ? scanner.ZipFolder(FromUtf8(archive), FromUtf8(templ + "/")) : 0;
        stopped = IsStopRequested();
        if (stopped) {
            Check(zipped == 0, "a stopped job reported its package written");
            Check(!IsPlainFile(archive), "a stopped job left a package");
        } else {
            Check(rebuilt == 1, "the rebuild did not make its moves");
            Check(scanner.m_Markers.empty(), "the rebuild left its markers");
            Check(zipped == 1, "the zipping failed");
        }
    }

    if (!stopped) {
        const std::string rebuilt = ReadBytes(templ + "/word/document.xml");
        Check(EndsWith(rebuilt, kDocumentClose), "the rebuilt part does not end with " + kDocumentClose);
        // The read-back is no part of the job.
        EnsureRunningApp();
        FileSizeCap cap(kOutputFileCap);
        Zip zip;
        Check(zip.Unzip(FromUtf8(archive), FromUtf8(readback + "/")) == 1, "the new package could not be read back");
    }
    EnsureRunningApp();

    // One walk of the whole job serves every check below (a walk is a good part
    // of a run's time).
    const std::string kTemplatePrefix = "template/", kReadbackPrefix = "readback/";
    std::vector<std::string> templateFiles;
    std::set<std::string> salvaged;
    for (const std::string& path : PlainTree(root)) {
        const bool inside = path.rfind("damaged/", 0) == 0 || path.rfind(kTemplatePrefix, 0) == 0 ||
                            path.rfind(kReadbackPrefix, 0) == 0 || path == "out/" || path == "out/source.docx" ||
                            path == "out/RepFile.docx";
        Check(inside, "unexpected file " + path);
        if (path.back() == '/') continue;
        if (path.rfind(kTemplatePrefix, 0) == 0) templateFiles.push_back(path.substr(kTemplatePrefix.size()));
        if (path.rfind(kReadbackPrefix, 0) == 0) salvaged.insert(path.substr(kReadbackPrefix.size()));
    }
    if (!stopped) {
        const std::set<std::string> held(templateFiles.begin(), templateFiles.end());
        for (const std::string& path : templateFiles) {
            // The document and every part moved in must load in a word processor.
            if (IsXmlPartName(std::wstring(FromUtf8(path)))) {
                Check(IsWellFormedXmlFile(FromUtf8(templ + "/" + path)), path + " is not well-formed XML");
            }
            // A relationship to a missing part makes the package unreadable.
            if (EndsWith(path, ".rels")) {
                std::vector<PackageRelationship> relationships;
                Check(ReadRelationships(FromUtf8(templ + "/" + path), relationships), path + " cannot be read");
                const std::size_t folder = path.rfind("_rels/");
                const std::string source = path.substr(0, folder) + path.substr(folder + 6, path.size() - folder - 11);
                for (const PackageRelationship& r : relationships) {
                    if (r.IsExternal()) continue;
                    Check(held.count(ResolveTarget(source, r.target)) == 1, path + " names a missing " + r.target);
                }
            }
            // The salvage may find more than the writer put in (a signature inside
            // compressed data), but never less, and never other bytes.
            Check(salvaged.count(path) == 1, "the new package lost " + path);
            Check(ReadBytes(readback + "/" + path) == ReadBytes(templ + "/" + path), "the new package changed " + path);
        }
    }
    RemoveFolder(root);
    return 0;
}
