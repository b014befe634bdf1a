// The HTML preview: the run records written as one narrow HTML file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/BufferedFileOutput.h"
#include "engine/ProgressReporter.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/Messages.h"
#include "platform/core/TextConversion.h"
#include "platform/core/WinApp.h"

// The preview file: the run records' texts narrowed to bytes on their way in.
// Every text goes in through the buffer a piece at a time, so a run text of any
// length (escaped, four times its size) never grows the buffer past its flush
// size and a few bytes: the preview's memory does not depend on the document.
class HtmlOutput : public BufferedFileOutput {
public:
    explicit HtmlOutput(CFile& file) : BufferedFileOutput(file, kFlushSize) { Buffer().reserve(kFlushSize * 2); }

    // A record value or skeleton literal, narrowed as a whole: code points up to
    // 255 become the byte of the same value, any other "?" (as NarrowToAnsi does).
    void Text(const SharedText& text) { Narrow(text, false); }
    void Literal(std::wstring_view text) {
        for (wchar_t c : text) PutChar(c, false);
        FlushWhenFull();
    }
    // A run text: a raw "<" (only damaged markup has one) is written as "&lt;" so
    // that a document cannot put markup or script into the page.
    void DocumentText(const SharedText& text) { Narrow(text, true); }

private:
    void Narrow(const SharedText& text, bool escapeLessThan) {
        std::string_view bytes;
        if (text.AsBytes(bytes)) {
            NarrowBytes(bytes, escapeLessThan);
        } else {
            std::size_t pending = 0;
            text.ForEach([&](wchar_t c) {
                PutChar(c, escapeLessThan);
                if (++pending == kPiece) {
                    FlushWhenFull();
                    pending = 0;
                }
            });
        }
        FlushWhenFull();
    }

    // Bytes stand for the code points of their own value: they go in as they are,
    // in spans between the characters that are escaped.
    void NarrowBytes(std::string_view bytes, bool escapeLessThan) {
        while (!bytes.empty()) {
            const std::size_t span = escapeLessThan ? std::min(bytes.find('<'), bytes.size()) : bytes.size();
            for (std::string_view rest = bytes.substr(0, span); !rest.empty();) {
                const std::string_view piece = rest.substr(0, kPiece);
                Buffer().append(piece);
                FlushWhenFull();
                rest.remove_prefix(piece.size());
            }
            if (span == bytes.size()) break;
            Buffer().append(kEscapedLessThan);
            FlushWhenFull();
            bytes.remove_prefix(span + 1);
        }
    }

    void PutChar(wchar_t c, bool escapeLessThan) {
        const auto code = static_cast<std::uint32_t>(c);
        if (escapeLessThan && c == L'<') {
            Buffer().append(kEscapedLessThan);
        } else {
            Buffer().push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        }
    }

    static constexpr std::string_view kEscapedLessThan = "&lt;";
    static constexpr std::size_t kFlushSize = 64 << 10;
    // At most this many characters go into the buffer between two checks of its
    // size: with escaping, four bytes each, it stays below twice the flush size.
    static constexpr std::size_t kPiece = kFlushSize / 4;
};

namespace {
// The page states its encoding: the texts are the document's own bytes, UTF-8.
const CString kHtmlOpen = L"<Html><head><meta charset=\"utf-8\"></head><body>";
const CString kHtmlClose = L"</body> </html>";
const CString kNull = L"NULL";
const CString kEmptyParagraphText = L"####";
const CString kCentre = L"center";
// The line that a paragraph which shows nothing keeps.
constexpr std::string_view kEmptyLine = "<p>&nbsp;</p>";
// A tab keeps its width as white space that is not folded into a blank.
constexpr std::string_view kTab = "<span style=\"white-space:pre\">\t</span>";
constexpr std::string_view kLineBreak = "<br>";

// A value worth a declaration: one that was read, and not empty.
bool HasValue(const SharedText& value) { return value != kNull && value != kParaEndText && !value.empty(); }

bool IsHexColour(const SharedText& value) {
    std::size_t length = 0;
    bool hex = true;
    value.ForEach([&](wchar_t c) {
        ++length;
        hex = hex && ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'));
    });
    return hex && length == 6;
}

void WriteSeparator(HtmlOutput& out, RunSeparator separator) {
    out.Bytes(separator == RunSeparator::Tab ? kTab : kLineBreak);
}

}  // namespace

// One paragraph of the page while its records are written: it opens with its
// first record, which gives it its alignment and numbering mark, and closes at
// its end record, or where the records stop without one.
class HtmlParagraph {
public:
    explicit HtmlParagraph(HtmlOutput& out) : m_out(out) {}

    bool IsOpen() const { return m_open; }
    // body: a paragraph outside tables, whose alignment and numbering are shown.
    void Open(const RunRecord& first, bool body) {
        if (body && first.m_strAlign == kCentre) {
            m_out.Bytes("<p style=\"text-align:center;\">");
        } else {
            m_out.Bytes("<p>");
        }
        if (body && first.m_bNumbered) m_out.Bytes("->\t");
        m_open = true;
        m_shown = false;
    }
    void Shown(bool shown) { m_shown = m_shown || shown; }
    // Closes the paragraph; an end record without a paragraph is an empty one.
    void Close() {
        if (!m_open) {
            m_out.Bytes(kEmptyLine);
            return;
        }
        if (!m_shown) m_out.Bytes("&nbsp;");
        m_out.Bytes("</p>");
        m_open = false;
    }
    void CloseIfOpen() {
        if (m_open) Close();
    }

private:
    HtmlOutput& m_out;
    bool m_open = false;
    bool m_shown = false;  // a text or separator was written since it opened
};

// A run of a body paragraph: its text in an inline element that carries the
// run's own formatting. Returns whether it shows something.
bool CDocxXmlScanner::WriteHtmlRun(HtmlOutput& out, const RunRecord& run) {
    if (run.m_nSeparator != RunSeparator::None) {
        WriteSeparator(out, run.m_nSeparator);
        return true;
    }
    if (run.m_strText.empty()) return false;
    const bool sized = run.m_nSize != kParaEndSize && run.m_nSize > 0;  // 0: the run sets no size
    const bool styled = HasValue(run.m_strFont) || HasValue(run.m_strColor) || sized || run.m_bBold || run.m_bItalic ||
                        HasValue(run.m_strHighlight);
    auto declare = [&](std::string_view name, const SharedText& value, bool numberSign = false) {
        if (!HasValue(value)) return;
        out.Bytes(name);
        if (numberSign) out.Bytes("#");
        out.Text(value);
        out.Bytes(";");
    };
    if (styled) {
        out.Bytes("<span style=\"");
        declare("font-family:", run.m_strFont);
        // Documents store a colour as six hexadecimal digits; CSS needs the number sign.
        declare("color:", run.m_strColor, IsHexColour(run.m_strColor));
        if (sized) {
            out.Bytes("font-size:");
            out.Bytes(std::to_string(run.m_nSize));
            out.Bytes("pt;");
        }
        if (run.m_bBold) out.Bytes("font-weight:Bold;");
        if (run.m_bItalic) out.Bytes("font-style:Italic;");
        declare("background-color:", run.m_strHighlight);
        out.Bytes("\">");
    }
    if (run.m_bUnderline) out.Bytes("<u>");
    out.DocumentText(run.m_strText);
    if (run.m_bUnderline) out.Bytes("</u>");
    if (styled) out.Bytes("</span>");
    return true;
}

std::size_t CDocxXmlScanner::WriteHtmlTable(HtmlOutput& out, std::size_t first, bool& keepGoing) {
    const RunRecordList& runs = m_Runs;  // read only: a shared list stays shared
    const std::size_t count = runs.size();
    std::size_t groupEnd = first;
    while (groupEnd < count && runs[groupEnd].m_bInTable) ++groupEnd;

    out.Bytes("<table border=");
    out.Bytes("1>");
    std::size_t row = first;
    while (row < groupEnd) {
        if (IsStopRequested()) {
            out.Bytes("</table>");
            keepGoing = false;
            return groupEnd;
        }
        std::size_t rowEnd = row + 1;
        while (rowEnd < groupEnd && runs[rowEnd].m_nRow == runs[rowEnd - 1].m_nRow) ++rowEnd;
        out.Bytes("<tr>");
        std::size_t cell = row;
        while (cell < rowEnd) {
            if (IsStopRequested()) {
                out.Bytes("</tr>");
                out.Bytes("</table>");
                keepGoing = false;
                return groupEnd;
            }
            std::size_t cellEnd = cell + 1;
            while (cellEnd < rowEnd && runs[cellEnd].m_nCell == runs[cellEnd - 1].m_nCell) ++cellEnd;
            out.Bytes("<td>");
            // Table text stays plain: one paragraph of the page per cell paragraph.
            HtmlParagraph paragraph(out);
            for (std::size_t r = cell; r < cellEnd; ++r) {
                const RunRecord run = runs[r];
                if (run.m_bParaEnd) {
                    paragraph.Close();
                    continue;
                }
                if (!paragraph.IsOpen()) paragraph.Open(run, false);
                if (run.m_nSeparator != RunSeparator::None) {
                    WriteSeparator(out, run.m_nSeparator);
                    paragraph.Shown(true);
                } else {
                    out.DocumentText(run.m_strText);
                    paragraph.Shown(!run.m_strText.empty());
                }
            }
            paragraph.CloseIfOpen();
            out.Bytes("</td>");
            cell = cellEnd;
        }
        out.Bytes("</tr>");
        row = rowEnd;
    }
    out.Bytes("</table>");
    return groupEnd;
}

int CDocxXmlScanner::WriteHtmlPreview(CString path) {
    ProgressReporter progress(m_hProgressWnd, 100);
    progress.Begin();
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite)) return -1;
    bool complete = true;
    try {
        HtmlOutput out(file);
        out.Literal(kHtmlOpen);
        const RunRecordList& runs = m_Runs;  // read only: a shared list stays shared
        const std::size_t count = runs.size();
        HtmlParagraph paragraph(out);
        try {
            bool keepGoing = true;
            // Two runs of four hashes in a row leave an empty line after their paragraph.
            bool emptyLineAfter = false;
            for (std::size_t i = 0; keepGoing && i < count && !IsStopRequested() && !out.Failed(); ++i) {
                progress.Report(static_cast<LONGLONG>(i * 100 / count));
                const RunRecord run = runs[i];
                if (run.m_bInTable) {
                    paragraph.CloseIfOpen();
                    // The group has no closing step; the loop goes on after its last record.
                    i = WriteHtmlTable(out, i, keepGoing) - 1;
                    continue;
                }
                // The record's own flag ends a paragraph: a run may read "###" too.
                if (run.m_bParaEnd) {
                    paragraph.Close();
                    if (emptyLineAfter) out.Bytes(kEmptyLine);
                    emptyLineAfter = false;
                    continue;
                }
                if (!paragraph.IsOpen()) paragraph.Open(run, true);
                paragraph.Shown(WriteHtmlRun(out, run));
                if (i + 1 < count && run.m_strText == kEmptyParagraphText && runs[i + 1].m_strText == kEmptyParagraphText) {
                    emptyLineAfter = true;
                }
            }
        } catch (...) {
            // Out of memory inside the records: the page is closed after what was written.
            complete = false;
        }
        if (out.Failed()) complete = false;
        // A stopped page, or records that end inside a paragraph, still close it.
        paragraph.CloseIfOpen();
        progress.Report(100);
        out.Literal(kHtmlClose);
        out.Flush();
        if (out.Failed()) complete = false;
    } catch (...) {
        complete = false;
    }
    file.Close();
    return complete ? 0 : -1;
}
