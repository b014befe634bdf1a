// A generated document of about 290 KB whose last part is one large table, with
// its package cut or garbled at several places inside that table. For each, the
// words that the salvaged word/document.xml still holds in whole text elements
// are counted, and the Standard preview must show them all but 2 % of the
// document's words at most; the rebuilt package, opened in LibreOffice Writer,
// must show as many (within the same 2 points; three of the cases, as Writer
// takes seconds to lay out each large table). Every word of the document is
// unique, so a word shown is a word recovered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>
#include <set>

#include "AdvancedChainSupport.h"
#include "CraftedPackages.h"
#include "PackageBuilder.h"
#include "TestSupport.h"
#include "WriterConversion.h"
#include "engine/salvage/Zip.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"

using namespace testing_support;

namespace {

constexpr int kParagraphs = 150;
constexpr int kRows = 340;
constexpr int kCells = 4;
// Recall may fall short of what the document still holds by this many points.
constexpr double kAllowedPoints = 2.0;

std::string Word(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "w%06d", n);
    return text;
}

std::string Paragraph(int& next, int words) {
    std::string text;
    for (int i = 0; i < words; ++i) text += (i ? " " : "") + Word(next++);
    return "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1B2C3\"><w:r><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r></w:p>";
}

std::string Document(int& words) {
    int next = 0;
    std::string body;
    for (int p = 0; p < kParagraphs; ++p) body += Paragraph(next, 8);
    body += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (int c = 0; c < kCells; ++c) body += "<w:gridCol w:w=\"2000\"/>";
    body += "</w:tblGrid>";
    for (int r = 0; r < kRows; ++r) {
        body += "<w:tr w:rsidR=\"00A1B2C3\">";
        for (int c = 0; c < kCells; ++c) {
            body += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + Paragraph(next, 3) + "</w:tc>";
        }
        body += "</w:tr>";
    }
    body += "</w:tbl>";
    words = next;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           body + "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";
}

std::string Package(const std::string& document) {
    CraftedPackage parts{"", {}, {}, {}};
    const CraftedPackage sample = CraftedPackages().front();
    parts.parts = sample.parts;
    parts.parts["word/document.xml"] = document;
    PackageBuilder builder;
    // The document last, as the largest part usually is, so that a cut falls in it.
    for (const auto& [name, bytes] : parts.parts) {
        if (name != "word/document.xml") builder.AddDeflated(name, bytes);
    }
    builder.AddDeflated("word/document.xml", document);
    return builder.Build().bytes;
}

// The words of a text: "w" and six digits.
std::set<std::string> WordsIn(std::string_view text) {
    std::set<std::string> words;
    for (std::size_t at = text.find('w'); at != std::string_view::npos; at = text.find('w', at + 1)) {
        if (at + 7 > text.size()) break;
        const std::string_view word = text.substr(at, 7);
        if (std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            words.emplace(word);
        }
    }
    return words;
}

// The words of the text elements that are whole in a document.
std::set<std::string> WordsHeld(const std::string& document) {
    std::set<std::string> words;
    for (std::size_t at = document.find("<w:t"); at != std::string::npos; at = document.find("<w:t", at + 1)) {
        const std::size_t open = document.find_first_of("<>", at + 1);
        if (open == std::string::npos || document[open] != '>') continue;
        const std::size_t close = document.find('<', open);
        if (close == std::string::npos || document.compare(close, 6, "</w:t>") != 0) continue;
        const std::set<std::string> found = WordsIn(std::string_view(document).substr(open + 1, close - open - 1));
        words.insert(found.begin(), found.end());
    }
    return words;
}

struct Damage {
    const char* name;
    double at;            // where in the package, as a share of its length
    std::size_t garbage;  // bytes overwritten there; 0 cuts the package there
    bool inWriter;        // the rebuilt package is opened in Writer (seconds per large table)
    bool inDocument = false;  // garbles word/document.xml itself, stored whole: the rest of the table survives
};

const Damage kDamages[] = {
    {"cut at 40 %", 0.40, 0, false},           {"cut at 60 %", 0.60, 0, false},
    {"cut at 75 %", 0.75, 0, true},            {"cut at 95 %", 0.95, 0, false},
    {"4 KB garbled at 40 %", 0.40, 4096, false}, {"4 KB garbled at 75 %", 0.75, 4096, true},
    {"4 KB garbled at 90 %", 0.90, 4096, false}, {"300 bytes garbled at 60 %", 0.60, 300, true},
    {"4 KB of the XML garbled at 60 %", 0.60, 4096, true, true},
    {"4 KB of the XML garbled at 98 %", 0.98, 4096, false, true},
};

struct Figures {
    std::size_t held = 0, shown = 0;
    CString rebuilt;
};

}  // namespace

TEST(DamagedTableRecall, PreviewAndRebuildShowWhatTheDamagedDocumentHolds) {
    TestApp app;
    TempFolder work;
    int total = 0;
    const std::string document = Document(total);
    const std::string package = Package(document);
    std::printf("document.xml %zu bytes, package %zu bytes, %d words\n", document.size(), package.size(), total);
    std::vector<Figures> figures;
    std::vector<CString> rebuilt;
    std::vector<const char*> names;
    for (std::size_t d = 0; d < std::size(kDamages); ++d) {
        const Damage& damage = kDamages[d];
        SCOPED_TRACE(damage.name);
        std::string bytes = damage.inDocument ? document : package;
        const auto at = static_cast<std::size_t>(damage.at * static_cast<double>(bytes.size()));
        if (damage.garbage == 0) {
            bytes.resize(at);
        } else {
            std::mt19937 random(static_cast<unsigned>(d));
            for (std::size_t i = at; i < std::min(bytes.size(), at + damage.garbage); ++i) bytes[i] = static_cast<char>(random());
        }
        if (damage.inDocument) bytes = Package(bytes);
        const CString folder = work.Join(L"case" + std::to_wstring(d) + L"/");
        ASSERT_TRUE(CreateDirectoryW(folder));
        ASSERT_TRUE(WriteFileBytes(folder + L"Damaged.docx", bytes));
        const CString extracted = folder + L"Damaged/";
        const CString templateFolder = folder + L"Sample docx/";
        ASSERT_TRUE(CreateDirectoryW(extracted));
        ASSERT_TRUE(CopyTemplateParts(templateFolder));
        Zip salvage;
        ASSERT_EQ(salvage.Unzip(folder + L"Damaged.docx", extracted), 1);

        Figures f;
        f.held = WordsHeld(ReadFileBytes(extracted + L"word/document.xml")).size();
        {
            RecordingWindow window;
            CDocxXmlScanner scanner;
            scanner.m_hProgressWnd = window.Handle();
            ASSERT_EQ(scanner.OpenDocumentXml(extracted + L"word/document.xml"), 1);
            scanner.ScanBlockMarkers();
            scanner.CollapseTableMarkers();
            scanner.ExtractRuns();
            ASSERT_EQ(scanner.WriteHtmlPreview(folder + L"output.html"), 0);
            scanner.ReleaseScanData();
            f.shown = WordsIn(ReadFileBytes(folder + L"output.html")).size();
        }
        f.rebuilt = folder + L"Rebuilt.docx";
        ASSERT_NO_FATAL_FAILURE(RebuildAndZip(extracted, templateFolder, f.rebuilt));
        const double held = 100.0 * static_cast<double>(f.held) / total;
        const double shown = 100.0 * static_cast<double>(f.shown) / total;
        std::printf("%-32s document.xml holds %5.1f %%, Standard preview shows %5.1f %%\n", damage.name, held, shown);
        EXPECT_GE(shown, held - kAllowedPoints);
        if (damage.inWriter) {
            figures.push_back(f);
            rebuilt.push_back(f.rebuilt);
            names.push_back(damage.name);
        }
    }

    if (!WriterIsAvailable()) GTEST_SKIP() << "LibreOffice Writer is not installed";
    const auto texts = ConvertToTextWithWriter(rebuilt);
    for (std::size_t d = 0; d < figures.size(); ++d) {
        SCOPED_TRACE(names[d]);
        ASSERT_TRUE(texts[d].has_value()) << "Writer could not load the rebuilt package";
        const double shown = 100.0 * static_cast<double>(figures[d].shown) / total;
        const double writer = 100.0 * static_cast<double>(WordsIn(*texts[d]).size()) / total;
        std::printf("%-32s Writer shows %5.1f %% in the rebuilt package\n", names[d], writer);
        EXPECT_GE(writer, shown - kAllowedPoints);
    }
}
