// The HTML preview: the run records written as one narrow HTML file.
#include <cstdint>
#include <type_traits>
#include <string>
#include <string_view>

#include "engine/BufferedFileOutput.h"
#include "engine/DocxXmlScanner.h"
#include "engine/ProgressReporter.h"
#include "platform/core/Messages.h"
#include "platform/core/TextConversion.h"
#include "platform/core/WinApp.h"

// The preview file: the run records' texts narrowed to bytes on their way in.
class HtmlOutput : public BufferedFileOutput {
public:
    explicit HtmlOutput(CFile& file) : BufferedFileOutput(file, kFlushSize) { Buffer().reserve(kFlushSize * 2); }

    // A record value or skeleton literal, narrowed as a whole: code points up to
    // 255 become the byte of the same value, any other "?" (as NarrowToAnsi does).
    void Text(const SharedText& text) { Narrow(text, false); }
    void Literal(std::wstring_view text) { Narrow(text, false); }
    // A run text: a raw "<" (only damaged markup has one) is written as "&lt;" so
    // that a document cannot put markup or script into the page.
    void DocumentText(const SharedText& text) { Narrow(text, true); }

private:
    template <class Chars>
    void Narrow(const Chars& text, bool escapeLessThan) {
        std::string& buffer = Buffer();
        auto put = [&](wchar_t c) {
            const auto code = static_cast<std::uint32_t>(c);
            if (escapeLessThan && c == L'<') {
                buffer.append("&lt;");
            } else {
                buffer.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
            }
        };
        if constexpr (std::is_same_v<Chars, SharedText>) {
            text.ForEach(put);
        } else {
            for (wchar_t c : text) put(c);
        }
        FlushWhenFull();
    }

    static constexpr std::size_t kFlushSize = 64 << 10;
};

namespace {
const CString kHtmlOpen = L"<Html><body>";
const CString kHtmlClose = L"</body> </html>";
const CString kNull = L"NULL";
const CString kEmptyParagraphText = L"####";
const CString kCentre = L"center";

bool HasValue(const SharedText& value) { return value != kNull && value != kParaEndText; }

bool IsHexColour(const SharedText& value) {
    std::size_t length = 0;
    bool hex = true;
    value.ForEach([&](wchar_t c) {
        ++length;
        hex = hex && ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'));
    });
    return hex && length == 6;
}

}  // namespace

void CDocxXmlScanner::WriteHtmlParagraph(HtmlOutput& out, const RunRecord& run) {
    out.Bytes("<p style=\"");
    if (HasValue(run.m_strFont)) {
        out.Bytes("font-family:");
        out.Text(run.m_strFont);
        out.Bytes(";");
    }
    if (HasValue(run.m_strColor)) {
        out.Bytes("color:");
        // Documents store a colour as six hexadecimal digits; CSS needs the number sign.
        if (IsHexColour(run.m_strColor)) out.Bytes("#");
        out.Text(run.m_strColor);
        out.Bytes(";");
    }
    // The size is kept in whole points; 0 means no size was ever read.
    if (run.m_nSize != kParaEndSize && run.m_nSize != 0) {
        out.Bytes("font-size:");
        out.Bytes(std::to_string(run.m_nSize));
        out.Bytes("pt;");
    }
    if (run.m_bBold) out.Bytes("font-weight:Bold;");
    if (run.m_bItalic) out.Bytes("font-style:Italic;");
    out.Bytes("\">");
    const bool highlighted = HasValue(run.m_strHighlight);
    if (highlighted) {
        out.Bytes("<span style=\"background-color:");
        out.Text(run.m_strHighlight);
        out.Bytes(";\">");
    }
    if (run.m_bUnderline) out.Bytes("<u>");
    const bool centred = run.m_strAlign == kCentre;
    if (centred) out.Bytes("<center>");
    if (run.m_bNumbered) out.Bytes("->\t");
    out.DocumentText(run.m_strText);
    if (centred) out.Bytes("</center>");
    if (run.m_bUnderline) out.Bytes("</u>");
    if (highlighted) out.Bytes("</span>");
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
            for (std::size_t r = cell; r < cellEnd; ++r) {
                out.Bytes("<p>");
                out.DocumentText(runs[r].m_strText);
                out.Bytes("</p>");
            }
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
        try {
            bool keepGoing = true;
            for (std::size_t i = 0; keepGoing && i < count && !IsStopRequested() && !out.Failed(); ++i) {
                progress.Report(static_cast<LONGLONG>(i * 100 / count));
                const RunRecord& run = runs[i];
                if (run.m_bInTable) {
                    // The group has no closing step; the loop goes on after its last record.
                    i = WriteHtmlTable(out, i, keepGoing) - 1;
                    continue;
                }
                if (run.m_strText != kParaEndText) WriteHtmlParagraph(out, run);
                if (i + 1 < count) {
                    if (run.m_strText == kEmptyParagraphText && runs[i + 1].m_strText == kEmptyParagraphText) {
                        out.Bytes("<p>&nbsp;</p>");
                    } else if (run.m_bParaEnd) {
                        out.Bytes("</p>");
                    }
                }
            }
        } catch (...) {
            // Out of memory inside the records: the page is closed after what was written.
            complete = false;
        }
        if (out.Failed()) complete = false;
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
