/*
 * Runs LibreOffice headless to convert files to plain text, flat OpenDocument or PDF, and picks
 * apart what it produces. ConvertWithWriter builds one shell command line, runs it with a private
 * profile inside a temp folder, and then reads each output back by the name the converter gives
 * it; a file with no output keeps an empty entry. PdfPageCount and HeaderAndFooterText scan the
 * produced text directly, while RenderPdfPages writes the PDF out and lets pdftoppm draw it. The
 * temp folders and everything in them are removed when each function returns.
 */
#include "WriterConversion.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace testing_support {
namespace {
const char* WriterProgram() {
    // The first executable path wins; with none, every conversion returns only empty entries and
    // WriterIsAvailable is false.
    for (const char* candidate : {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"}) {
        if (::access(candidate, X_OK) == 0) return candidate;
    }
    return nullptr;
}

// The file's name with its extension replaced by extension, as the converter names it.
CString OutputNameFor(const CString& file, const wchar_t* extension) {
    CString name = FileNameOf(file);
    const int dot = name.ReverseFind(L'.');
    // ReverseFind gives -1 when there is no dot: "a.b.docx" becomes "a.b.txt" and "README" becomes
    // "README.txt".
    return (dot < 0 ? name : name.Left(dot)) + extension;
}

std::vector<std::optional<std::string>> ConvertWithWriter(const std::vector<CString>& files, const std::string& filter,
                                                         const wchar_t* extension) {
    // Entries start empty, so an early return reports every file as not converted.
    std::vector<std::optional<std::string>> results(files.size());
    const char* program = WriterProgram();
    if (program == nullptr || files.empty()) return results;

    TempFolder work;
    // The profile lives inside this call's own temp folder, so concurrent runs never share a user
    // installation.
    const std::string profile = work.NativePath() + "/profile";
    const std::string start = std::string(program) + " --headless --norestore -env:UserInstallation=file://" + profile +
                              " --convert-to " + filter + " --outdir ";
    // One run converts every file (a start of Writer costs seconds); files of equal
    // names would overwrite each other's text, so then each gets its own run and folder.
    std::set<CString> names;
    for (const CString& file : files) names.insert(OutputNameFor(file, extension));
    // Two inputs "x/a.docx" and "y/a.docx" both map to "a.txt", so the set holds 1 name for 2
    // files and each file gets its own run.
    const bool oneRun = names.size() == files.size();
    std::string command;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string outDir = work.NativePath() + "/out" + std::to_string(oneRun ? 0 : i);
        if (!oneRun || i == 0) command += (i == 0 ? "" : " >/dev/null 2>&1; ") + start + ShellQuote(outDir);
        command += " " + ShellQuote(ToUtf8(files[i]));
    }
    command += " >/dev/null 2>&1";
    // Only a shell that could not start counts as failure here; a converter that fails shows up as
    // missing output files below.
    if (std::system(command.c_str()) == -1) return results;

    for (std::size_t i = 0; i < files.size(); ++i) {
        const CString textFile =
            work.Path() + FromUtf8("out" + std::to_string(oneRun ? 0 : i)) + L"/" + OutputNameFor(files[i], extension);
        if (!FileExists(textFile)) continue;
        std::string text = ReadFileBytes(textFile);
        // A UTF-8 byte-order mark is removed only at the very start.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        results[i] = text;
    }
    return results;
}
}  // namespace

bool WriterIsAvailable() { return WriterProgram() != nullptr; }

std::vector<std::optional<std::string>> ConvertToTextWithWriter(const std::vector<CString>& files) {
    return ConvertWithWriter(files, "txt:Text", L".txt");
}

std::vector<std::optional<std::string>> ConvertToFlatOdtWithWriter(const std::vector<CString>& files) {
    return ConvertWithWriter(files, "fodt", L".fodt");
}

std::vector<std::optional<std::string>> ConvertToPdfWithWriter(const std::vector<CString>& files) {
    return ConvertWithWriter(files, "pdf:writer_pdf_Export", L".pdf");
}

int PdfPageCount(const std::string& pdf) {
    // Each page object names its type; the page tree's type is "/Pages".
    int pages = 0;
    for (const char* type : {"/Type/Page", "/Type /Page"}) {
        const std::string key = type;
        for (std::size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1)) {
            const std::size_t next = at + key.size();
            // The letter test rejects "/Type/Pages": the character after "/Page" is 's'.
            // "/Type/Page>>" or "/Type/Page " counts. Each occurrence matches only one of the two
            // spellings, so none is counted twice.
            if (next >= pdf.size() || !std::isalpha(static_cast<unsigned char>(pdf[next]))) ++pages;
        }
    }
    return pages;
}

std::optional<std::vector<std::string>> RenderPdfPages(const std::string& pdf, int dpi) {
    const char* renderer = "/usr/bin/pdftoppm";
    if (::access(renderer, X_OK) != 0) return std::nullopt;
    TempFolder work;
    const std::string input = work.NativePath() + "/in.pdf";
    // The same file is reached as a CString for writing and as a native string for the command
    // line.
    if (!WriteFileBytes(work.Join(L"in.pdf"), pdf)) return std::nullopt;
    const std::string command = std::string(renderer) + " -r " + std::to_string(dpi) + " -gray " + ShellQuote(input) +
                                " " + ShellQuote(work.NativePath() + "/page") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    // The renderer numbers the pages with as many digits as the last one needs.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work.NativePath())) {
        const std::string name = entry.path().filename().string();
        // Only the rendered pages are kept; "in.pdf" is skipped.
        if (name.rfind("page-", 0) == 0) names.push_back(name);
    }
    // Because the page numbers are padded, the names sort in page order ("page-09" before
    // "page-10").
    std::sort(names.begin(), names.end());
    std::vector<std::string> pages;
    for (const std::string& name : names) pages.push_back(ReadFileBytes(work.Join(FromUtf8(name))));
    return pages;
}

// Output is grouped by element kind, all headers before all footers, not in document order. Only
// opening tags without attributes match, so "<style:header>" is found but "<style:header
// style:display=...>" is not.
std::string HeaderAndFooterText(const std::string& flatOdt) {
    std::string text;
    for (const char* element : {"style:header", "style:footer", "style:header-first", "style:footer-first",
                                "style:header-left", "style:footer-left"}) {
        const std::string open = std::string("<") + element + ">", close = std::string("</") + element + ">";
        for (std::size_t at = flatOdt.find(open); at != std::string::npos; at = flatOdt.find(open, at + 1)) {
            const std::size_t end = flatOdt.find(close, at);
            // An unclosed element ends the search for that kind only; the other kinds are still
            // scanned.
            if (end == std::string::npos) break;
            bool inTag = false;
            // The scan starts at the '<' of the opening tag, so the tag itself is skipped.
            // "<style:header><text:p>Title</text:p></style:header>" gives "Title\n".
            for (std::size_t i = at; i < end; ++i) {
                if (flatOdt[i] == '<') inTag = true;
                else if (flatOdt[i] == '>') inTag = false;
                else if (!inTag) text += flatOdt[i];
            }
            text += '\n';
        }
    }
    return text;
}

}  // namespace testing_support
