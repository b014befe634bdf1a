// Advanced Mode: transplants the recovered paragraphs and tables of the damaged
// word/document.xml into the template package and moves the damaged package's
// recoverable parts over the template's.
#include <algorithm>
#include <memory>
#include <new>

#include "engine/DocxXmlScanner.h"
#include "engine/PartReplacement.h"
#include "platform/core/FileSystem.h"

namespace {

constexpr char kBodyStartTag[] = "<w:body>";
constexpr char kParagraphClose[] = " </w:p>";  // the blank is part of what the rebuild writes
constexpr char kTableClose[] = "</w:tbl>";
constexpr char kDocumentClose[] = "</w:body></w:document>";

// Copies of large ranges go through a buffer of this size.
constexpr LONGLONG kCopyChunkSize = 1 << 20;

template <std::size_t N>
bool WriteLiteral(CFile& out, const char (&text)[N]) {
    return out.Write(text, N - 1) != FALSE;
}

CString PartPath(const wchar_t* folder, const wchar_t* name) { return CString(folder) + kPathSeparator + name; }

CString DocumentPart() { return PartPath(L"word", L"document.xml"); }

// The parts of the damaged package that replace the template's, in the order they are moved.
std::vector<CString> RecoverableParts() {
    return {L"[Content_Types].xml",
            L"_rels",
            L"docProps",
            PartPath(L"word", L"settings.xml"),
            PartPath(L"word", L"styles.xml"),
            PartPath(L"word", L"_rels"),
            PartPath(L"word", L"media"),
            PartPath(L"word", L"fontTable.xml"),
            PartPath(L"word", L"theme"),
            PartPath(L"word", L"numbering.xml"),
            PartPath(L"word", L"webSettings.xml")};
}

// The template's text before its body; false when the part cannot be read or has no body.
bool ReadTemplatePrefix(const CString& path, std::string& prefix) {
    CFile in;
    if (!in.Open(path, CFile::modeRead)) return false;
    ULONGLONG length = in.GetLength();
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(length));
    } catch (...) {
        return false;
    }
    bytes.resize(in.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    in.Close();
    std::size_t body = bytes.find(kBodyStartTag);
    if (body == std::string::npos) return false;
    bytes.resize(body);
    prefix.swap(bytes);
    return true;
}

enum class CopyResult { kCopied, kNoBuffer, kWriteFailed };

// Copies length bytes of source from offset unchanged. A range that the file does
// not hold whole is copied as far as the file goes, never padded.
CopyResult CopyRange(CFile& source, LONGLONG offset, LONGLONG length, CFile& out) {
    if (length <= 0) return CopyResult::kCopied;
    std::size_t chunk = static_cast<std::size_t>(std::min(length, kCopyChunkSize));
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunk]);
    if (!buffer) return CopyResult::kNoBuffer;
    source.Seek(offset, CFile::begin);
    while (length > 0) {
        UINT want = static_cast<UINT>(std::min<LONGLONG>(length, static_cast<LONGLONG>(chunk)));
        UINT got = source.Read(buffer.get(), want);
        if (got > 0 && !out.Write(buffer.get(), got)) return CopyResult::kWriteFailed;
        if (got < want) break;
        length -= got;
    }
    return CopyResult::kCopied;
}

}  // namespace

// Returns 0, without clearing the markers or moving any part, when the template's
// document cannot be read, has no body, or its replacement cannot be created or
// completely written (a full disk); a half-written replacement is removed so that
// no truncated part is ever packed.
int CDocxXmlScanner::RebuildDocumentXml(CString damagedFolder, CString templateFolder) {
    const CString templateDocument = templateFolder + DocumentPart();
    std::string prefix;
    if (!ReadTemplatePrefix(templateDocument, prefix)) return 0;

    if (PathFileExistsW(damagedFolder + DocumentPart()) && PathFileExistsW(templateDocument)) {
        DeleteFileW(templateDocument);
        CFile out;
        if (!out.Open(templateDocument, CFile::modeCreate | CFile::modeReadWrite)) return 0;
        bool written = out.Write(prefix.data(), static_cast<UINT>(prefix.size())) && WriteLiteral(out, kBodyStartTag);
        std::string().swap(prefix);

        // A start is paired only with the marker right after it; the walk then goes
        // on with that very marker, which writes nothing of its own.
        for (std::size_t i = 0; written && i + 1 < m_Markers.size(); ++i) {
            const BlockMarker& start = m_Markers[i];
            const BlockMarker& end = m_Markers[i + 1];
            const LONGLONG s = start.m_nOffset, e = end.m_nOffset;
            CopyResult result;
            if (start.m_strName == kParaStart && end.m_strName == kParaEnd) {
                // From the start tag up to just before the end tag, which is written anew.
                result = CopyRange(m_File, s, e - s + kParaEndDistance, out);
                if (result == CopyResult::kCopied) written = WriteLiteral(out, kParagraphClose);
            } else if (start.m_strName == kTableStart && end.m_strName == kTableEnd) {
                result = CopyRange(m_File, s + kTableStartDistance, e - s + kTableEndDistance - kTableStartDistance, out);
                if (result == CopyResult::kCopied) written = WriteLiteral(out, kTableClose);
            } else {
                continue;
            }
            if (result == CopyResult::kWriteFailed) written = false;
        }
        if (written) written = WriteLiteral(out, kDocumentClose);
        out.Close();
        if (!written) {
            DeleteFileW(templateDocument);
            return 0;
        }
    }

    m_Markers.clear();
    for (const CString& part : RecoverableParts()) ReplacePath(damagedFolder + part, templateFolder + part);
    return 1;
}
