// word/document.xml bytes through the Standard Mode chain, called as the preview
// and save jobs call it. Whatever the bytes, the scanner opens the part, the HTML
// preview is a whole, well-formed page whose every tag is one the writer writes
// (the document puts no markup or script into it), every element that opens
// closes in order, the part is left as it was, and nothing but the page is
// written beside it.
//
// About one input in four is stopped partway through, as by the Stop button;
// the promises hold for a stopped job too.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/scan/DocxXmlScanner.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/TextConversion.h"

using namespace fuzz_support;

namespace {
const std::string kPageOpen = "<Html><head><meta charset=\"utf-8\"></head><body>";
const std::string kPageClose = "</body> </html>";

const std::set<std::string> kWriterTags = {"Html", "head", "/head", "meta", "body", "/body", "/html", "p", "/p", "span",
                                           "/span", "u", "/u", "br", "table", "/table", "tr", "/tr", "td", "/td"};
// Elements without an end tag.
const std::set<std::string> kVoidTags = {"meta", "br"};

// Every "<" of the page opens one of the writer's tags, every tag ends with a
// ">" outside its quoted attribute values, and every element closes in order.
void CheckMarkup(const std::string& html) {
    std::vector<std::string> open;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        std::size_t nameEnd = at + 1;
        while (nameEnd < html.size() && (std::isalpha(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '/'))
            ++nameEnd;
        const std::string name = html.substr(at + 1, nameEnd - at - 1);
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
        if (name[0] == '/') {
            std::string element = name.substr(1);
            if (element == "html") element = "Html";
            Check(!open.empty() && open.back() == element, "an end tag that closes no element of its own: <" + name);
            open.pop_back();
        } else if (kVoidTags.count(name) == 0) {
            Check(name != "p" || open.empty() || open.back() != "p", "a paragraph opened inside another");
            open.push_back(name);
        }
        at = close;
    }
    Check(open.empty(), "an element of the page is left open");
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
