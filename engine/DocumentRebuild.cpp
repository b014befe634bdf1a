// Advanced Mode: transplants the recovered paragraphs and tables of the damaged
// word/document.xml into the template package and makes the template folder a
// consistent package of the damaged package's recoverable parts.
#include <memory>
#include <new>

#include "engine/DanglingReferences.h"
#include "engine/DocumentRoot.h"
#include "engine/DocxXmlScanner.h"
#include "engine/PackagePlan.h"
#include "engine/XmlCheck.h"
#include "platform/core/FileSystem.h"

namespace {

constexpr char kBodyStartTag[] = "<w:body>";
constexpr char kParagraphClose[] = " </w:p>";  // the blank is part of what the rebuild writes
constexpr char kTableClose[] = "</w:tbl>";
constexpr char kDocumentClose[] = "</w:body></w:document>";

// The new part goes to the file through a buffer of this size.
constexpr std::size_t kFlushSize = 1 << 20;

CString DocumentPart() { return CString(L"word") + kPathSeparator + L"document.xml"; }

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

// The new document, written through a buffer. After a failed write nothing more
// reaches the file.
class DocumentOutput {
public:
    explicit DocumentOutput(CFile& file) : m_file(file) {}
    void Bytes(std::string_view bytes) {
        m_buffer.append(bytes);
        if (m_buffer.size() >= kFlushSize) Flush();
    }
    bool Flush() {
        if (!m_failed && !m_buffer.empty() && !m_file.Write(m_buffer.data(), static_cast<UINT>(m_buffer.size())))
            m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }
    bool Failed() const { return m_failed; }

private:
    CFile& m_file;
    std::string m_buffer;
    bool m_failed = false;
};

// Reads length bytes of source from offset into block; false when they cannot be
// had whole (no memory, or a range that the file does not hold).
bool ReadRange(CFile& source, LONGLONG offset, LONGLONG length, std::string& block) {
    if (offset < 0 || length < 0) return false;
    try {
        block.resize(static_cast<std::size_t>(length));
    } catch (...) {
        return false;
    }
    source.Seek(offset, CFile::begin);
    return source.Read(block.data(), static_cast<UINT>(length)) == static_cast<UINT>(length);
}

// Writes block without the ranges in cuts.
void WriteWithout(DocumentOutput& out, std::string_view block, const std::vector<XmlFragmentCheck::Range>& cuts) {
    std::size_t from = 0;
    for (const XmlFragmentCheck::Range& cut : cuts) {
        out.Bytes(block.substr(from, cut.begin - from));
        from = cut.end;
    }
    out.Bytes(block.substr(from));
}

}  // namespace

int CDocxXmlScanner::RebuildDocumentXml(CString damagedFolder, CString templateFolder) {
    const CString templateDocument = templateFolder + DocumentPart();
    std::string prefix;
    if (!ReadTemplatePrefix(templateDocument, prefix)) return 0;

    // Which parts the package will hold decides which references the copied
    // paragraphs may keep, so the plan is made before the document is written;
    // it changes nothing until it is applied.
    PackagePlan plan;
    plan.Make(damagedFolder, templateFolder);

    if (PathFileExistsW(damagedFolder + DocumentPart()) && PathFileExistsW(templateDocument)) {
        std::string declaration, root;
        SplitTemplatePrefix(prefix, declaration, root);
        if (m_File.IsOpen()) {
            std::string own = FindDocumentRootTag(m_File, declaration);
            if (!own.empty()) root.swap(own);
        }
        std::string opening = declaration + root + kBodyStartTag;
        std::string().swap(prefix);
        // Every copied block must be well-formed in the document it goes into:
        // bytes cut by the end of the data, garbled by the damage or using a prefix
        // that the root does not declare would make the whole part unreadable.
        XmlFragmentCheck check(opening, kDocumentClose);
        const DanglingReferences dangling(plan.DocumentRelationships());

        DeleteFileW(templateDocument);
        CFile file;
        if (!file.Open(templateDocument, CFile::modeCreate | CFile::modeReadWrite)) return 0;
        DocumentOutput out(file);
        out.Bytes(opening);
        std::string block;
        std::vector<XmlFragmentCheck::Range> cuts;
        // A start is paired only with the marker right after it; the walk then goes
        // on with that very marker, which writes nothing of its own.
        for (std::size_t i = 0; !out.Failed() && i + 1 < m_Markers.size(); ++i) {
            const BlockMarker& start = m_Markers[i];
            const BlockMarker& end = m_Markers[i + 1];
            const LONGLONG s = start.m_nOffset, e = end.m_nOffset;
            bool read;
            if (start.m_strName == kParaStart && end.m_strName == kParaEnd) {
                // From the start tag up to just before the end tag, which is written anew.
                read = ReadRange(m_File, s, e - s + kParaEndDistance, block);
                if (read) block += kParagraphClose;
            } else if (start.m_strName == kTableStart && end.m_strName == kTableEnd) {
                read = ReadRange(m_File, s + kTableStartDistance, e - s + kTableEndDistance - kTableStartDistance, block);
                if (read) block += kTableClose;
            } else {
                continue;
            }
            if (read && check.Check(block, &dangling, cuts)) WriteWithout(out, block, cuts);
        }
        std::string().swap(block);
        out.Bytes(kDocumentClose);
        const bool written = out.Flush();
        file.Close();
        if (!written) {
            DeleteFileW(templateDocument);
            return 0;
        }
    }

    m_Markers.clear();
    return plan.Apply() ? 1 : 0;
}
