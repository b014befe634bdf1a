// word/document.xml bytes through the Standard Mode chain, called as the preview
// and save jobs call it. Whatever the bytes, the scanner opens the part, the HTML
// preview is a whole page whose every tag is one the writer writes (the document
// puts no markup or script into it), the part is left as it was, and nothing but
// the page is written beside it.
//
// About one input in four is stopped partway through, as by the Stop button;
// the promises hold for a stopped job too.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "engine/DocxXmlScanner.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/TextConversion.h"

using namespace fuzz_support;

namespace {
const std::string kPageOpen = "<Html><body>";
const std::string kPageClose = "</body> </html>";

const std::set<std::string> kWriterTags = {"Html", "body",  "/body",  "/html", "p",  "/p",  "span",   "/span", "u",
                                           "/u",   "center", "/center", "table", "/table", "tr", "/tr", "td", "/td"};

// Every "<" of the page opens one of the writer's tags, and every tag ends with a
// ">" outside its quoted attribute values.
void CheckMarkup(const std::string& html) {
    for (std::size_t open = html.find('<'); open != std::string::npos; open = html.find('<', open + 1)) {
        std::size_t nameEnd = open + 1;
        while (nameEnd < html.size() && (std::isalpha(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '/'))
            ++nameEnd;
        const std::string name = html.substr(open + 1, nameEnd - open - 1);
        Check(kWriterTags.count(name) == 1, "the page holds markup the writer never writes: <" + name);
        bool quoted = false;
        std::size_t close = nameEnd;
        for (; close < html.size(); ++close) {
            if (html[close] == '"') quoted = !quoted;
            if (quoted) continue;
            if (html[close] == '>') break;
            Check(html[close] != '<', "a tag of the page is cut by another: <" + name);
        }
        Check(close < html.size(), "a tag of the page is never closed: <" + name);
        open = close;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureRunningApp();
    const std::string root = FreshFolder("standard");
    MakeFolder(root + "/word");
    const std::string document = root + "/word/document.xml";
    const std::string page = root + "/output.html";
    Check(WriteBytes(document, data, size), "cannot write the document");

    int written = 0;
    {
        ScannedDocument job(document, data, size);
        CDocxXmlScanner& scanner = job.Scanner();
        const RunRecordList runs = scanner.ExtractRuns();
        Check(runs.size() == scanner.m_Runs.size(), "ExtractRuns returned other records than it kept");
        written = scanner.WriteHtmlPreview(FromUtf8(page));
        scanner.ReleaseScanData();
        Check(scanner.m_Markers.empty() && scanner.m_Runs.empty(), "ReleaseScanData left records behind");
        if (scanner.m_File.IsOpen()) scanner.m_File.Close();
    }

    const std::string html = ReadBytes(page);
    if (written == 0) {
        Check(html.compare(0, kPageOpen.size(), kPageOpen) == 0, "the page does not begin with " + kPageOpen);
        Check(html.size() >= kPageOpen.size() + kPageClose.size() &&
                  html.compare(html.size() - kPageClose.size(), kPageClose.size(), kPageClose) == 0,
              "the page does not end with " + kPageClose);
        CheckMarkup(html);
    } else {
        // Only a page that hit the size cap may fail to be written.
        Check(html.size() + (1u << 20) >= kOutputFileCap, "the page failed below the size cap");
    }
    Check(ReadBytes(document) == std::string(reinterpret_cast<const char*>(data), size), "the document was changed");
    for (const std::string& path : PlainTree(root))
        Check(path == "word/" || path == "word/document.xml" || path == "output.html", "unexpected file " + path);
    RemoveFolder(root);
    return 0;
}
