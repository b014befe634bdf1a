#pragma once
// Opens documents in LibreOffice Writer, headless, and returns their text: the
// proof that a rebuilt package is a document a word processor accepts.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/CString.h"

namespace testing_support {

// True when a LibreOffice program is installed (tests skip otherwise).
bool WriterIsAvailable();

// Converts every file to plain text with one headless LibreOffice run (a private
// profile in a fresh temp folder, so parallel tests do not meet). The result holds
// one entry per file, in order: the text (without a byte-order mark), or nothing
// when Writer could not open that file.
std::vector<std::optional<std::string>> ConvertToTextWithWriter(const std::vector<CString>& files);

// The same, as flat OpenDocument text (".fodt"): unlike the plain text it holds
// the page styles, and with them the headers and footers Writer shows.
std::vector<std::optional<std::string>> ConvertToFlatOdtWithWriter(const std::vector<CString>& files);

// The same, printed to PDF: the pages as Writer lays them out.
std::vector<std::optional<std::string>> ConvertToPdfWithWriter(const std::vector<CString>& files);

// The number of pages of a PDF that Writer printed.
int PdfPageCount(const std::string& pdf);

// The pages of a PDF rendered at dpi as grey images (PGM bytes), in order; nothing
// when no renderer (pdftoppm) is installed or it fails.
std::optional<std::vector<std::string>> RenderPdfPages(const std::string& pdf, int dpi);

// The text of the headers and footers of a flat OpenDocument text, one line each.
std::string HeaderAndFooterText(const std::string& flatOdt);

}  // namespace testing_support
