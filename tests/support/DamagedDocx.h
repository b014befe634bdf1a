#pragma once
// Damaged word-processing packages for the wizard's tests: a few paragraphs, a
// table and a picture, written as a package whose central directory is missing
// (as when a download or a copy broke off), so only the salvage can read it.
//
//   testing_support::DocxContent content;
//   content.paragraphs = {"Quarterly report", "Sales grew in March."};
//   WriteFileBytes(folder.Join(L"Report.docx"), testing_support::BuildDamagedDocx(content));
#include <string>
#include <vector>

namespace testing_support {

struct DocxContent {
    std::vector<std::string> paragraphs = {"Quarterly report", "Sales grew in March."};
    // One row per entry, one cell per text; empty for no table.
    std::vector<std::vector<std::string>> table = {{"North", "42"}, {"South", "17"}};
    // Each gives one picture word/media/imageN.png of that many pixels square.
    std::vector<int> pictures = {8};
    // Leaves word/document.xml out, so the package has no document to open.
    bool withoutDocument = false;
    // When not empty, word/document.xml holds these bytes in place of the content's
    // paragraphs and table (random bytes: a document whose content was lost).
    std::string documentBytes;
};

// What word/document.xml holds in the packages of the "nothing recovered" cases.
enum class DocumentKind {
    Random,    // 8,000 random bytes: nothing of the document survives
    Empty,     // an intact document without paragraphs or tables
    Wordless,  // intact paragraphs that hold no words
    // Cut right after the start of its first paragraph: the scan finds that start
    // and nothing a person could see.
    LoneParagraphStart,
    // Intact paragraphs and a table whose main namespace has another prefix, ns0:
    // as Python's ElementTree writes it, or none (the default namespace): the scan
    // reads nothing of them, while the part holds text.
    OtherPrefix,
    DefaultNamespace,
    // An intact table of empty cells alone, its start tag declaring a namespace.
    TableTagWithAttributes,
};
// The default content with its document made of that kind (its pictures stay).
DocxContent ContentOf(DocumentKind kind);

// The body of word/document.xml for content, as a word processor writes it.
std::string DocumentXml(const DocxContent& content);
// The package: every part deflated, no central directory and a few stray bytes at its end.
std::string BuildDamagedDocx(const DocxContent& content);
// count bytes that look random, the same for the same seed.
std::string RandomBytes(std::size_t count, unsigned seed);
// A PNG file of size x size pixels in one colour (RGB bytes r, g, b).
std::string SolidPng(int size, unsigned char r, unsigned char g, unsigned char b);

}  // namespace testing_support
