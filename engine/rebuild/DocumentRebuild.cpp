// Advanced Mode: transplants the recovered paragraphs and tables of the damaged
// word/document.xml into the template package and makes the template folder a
// consistent package of the damaged package's recoverable parts.
#include <memory>
#include <new>

#include "engine/BufferedFileOutput.h"
#include "engine/XmlCheck.h"
#include "engine/rebuild/AdvancedStop.h"
#include "engine/rebuild/DamagedBlocks.h"
#include "engine/rebuild/DanglingReferences.h"
#include "engine/rebuild/DocumentRoot.h"
#include "engine/rebuild/FinalSection.h"
#include "engine/rebuild/PackagePlan.h"
#include "engine/scan/DocumentPart.h"
#include "engine/scan/DocxXmlScanner.h"
#include "platform/core/FileSystem.h"
#include "platform/core/WinApp.h"

namespace {

constexpr char kParagraphClose[] = " </w:p>";  // the blank is part of what the rebuild writes
constexpr char kTableClose[] = "</w:tbl>";

// The new part goes to the file through a buffer of this size.
constexpr std::size_t kFlushSize = 1 << 20;
// Copied blocks are checked this many bytes at a time: the parser then reads the
// root's namespace declarations once per batch instead of once per paragraph.
constexpr std::size_t kBatchSize = 1 << 20;

CString DocumentPart() { return DocumentPartPath(CString()); }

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

// Appends length bytes of source from offset to batch; false, with batch as it
// was, when they cannot be had whole (no memory, or a range that the file does
// not hold).
bool AppendRange(CFile& source, LONGLONG offset, LONGLONG length, std::string& batch) {
    if (offset < 0 || length < 0) return false;
    const std::size_t before = batch.size();
    try {
        batch.resize(before + static_cast<std::size_t>(length));
    } catch (...) {
        return false;
    }
    source.Seek(offset, CFile::begin);
    if (source.Read(batch.data() + before, static_cast<UINT>(length)) != static_cast<UINT>(length)) {
        batch.resize(before);
        return false;
    }
    return true;
}

// Writes block without the ranges in cuts.
void WriteWithout(BufferedFileOutput& out, std::string_view block, const std::vector<XmlFragmentCheck::Range>& cuts) {
    std::size_t from = 0;
    for (const XmlFragmentCheck::Range& cut : cuts) {
        out.Bytes(block.substr(from, cut.begin - from));
        from = cut.end;
    }
    out.Bytes(block.substr(from));
}

}  // namespace

int CDocxXmlScanner::RebuildDocumentXml(CString damagedFolder, CString templateFolder) {
    m_nRebuiltBlocks = 0;
    const CString templateDocument = templateFolder + DocumentPart();
    std::string prefix;
    if (!ReadTemplatePrefix(templateDocument, prefix)) return 0;

    // Which parts the package will hold decides which references the copied
    // paragraphs may keep, so the plan is made before the document is written;
    // it changes nothing until it is applied.
    PackagePlan plan;
    plan.Make(damagedFolder, templateFolder);
    if (IsStopRequested()) return 0;

    if (PathFileExistsW(damagedFolder + DocumentPart()) && PathFileExistsW(templateDocument)) {
        std::string declaration, root;
        SplitTemplatePrefix(prefix, declaration, root);
        if (m_File.IsOpen()) {
            std::string own = FindDocumentRootTag(m_File, declaration);
            if (!own.empty()) root.swap(own);
        }
        std::string opening = declaration + root + kBodyStartTag;
        std::string().swap(prefix);
        // The page background stands between the root and the body, found as the
        // root was: in the damaged document's own head.
        std::string background = m_File.IsOpen() ? FindDocumentBackground(m_File) : std::string();
        // Every copied block must be well-formed in the document it goes into:
        // bytes cut by the end of the data, garbled by the damage or using a prefix
        // that the root does not declare would make the whole part unreadable.
        XmlFragmentCheck check(opening, kDocumentClose);
        const DanglingReferences dangling(plan.DocumentRelationships());
        // The page background and the final section stand outside the blocks, and
        // nothing they name may be missing.
        const FinalSectionReferences outsideBlocks(plan.DocumentRelationships());

        DeleteFileW(templateDocument);
        CFile file;
        if (!file.Open(templateDocument, CFile::modeCreate | CFile::modeReadWrite)) return 0;
        BufferedFileOutput out(file, kFlushSize);
        std::vector<XmlFragmentCheck::Range> cuts;
        if (!background.empty() && check.Check(background, &outsideBlocks, cuts)) {
            out.Bytes(std::string_view(opening).substr(0, opening.size() - (sizeof(kBodyStartTag) - 1)));
            WriteWithout(out, background, cuts);
            out.Bytes(kBodyStartTag);
        } else {
            out.Bytes(opening);
        }
        // Blocks that are well-formed one after the other are well-formed together.
        // Only when a batch fails is each of its blocks checked alone, and those
        // that fail are left out.
        std::string batch;
        std::vector<std::size_t> blockEnds;
        auto writeBatch = [&] {
            if (check.Check(batch, &dangling, cuts)) {
                WriteWithout(out, batch, cuts);
                m_nRebuiltBlocks += blockEnds.size();
            } else {
                std::size_t from = 0;
                for (std::size_t end : blockEnds) {
                    if (AdvancedStopRequested(AdvancedStep::kFragmentCheck)) break;
                    const std::string_view block = std::string_view(batch).substr(from, end - from);
                    if (check.Check(block, &dangling, cuts)) {
                        WriteWithout(out, block, cuts);
                        ++m_nRebuiltBlocks;
                    }
                    from = end;
                }
            }
            batch.clear();
            blockEnds.clear();
        };
        // A start is paired only with the marker right after it; the walk then goes
        // on with that very marker, which writes nothing of its own.
        std::vector<XmlFragmentCheck::Range> unfiltered;
        // Once stopped, the rows still to come are passed over without a check.
        bool stopped = false;
        auto wellFormed = [&](std::string_view fragment) {
            stopped = stopped || AdvancedStopRequested(AdvancedStep::kFragmentCheck);
            return !stopped && check.Check(fragment, nullptr, unfiltered);
        };
        for (std::size_t i = 0; !out.Failed() && i < m_Markers.size(); ++i) {
            if (stopped || AdvancedStopRequested(AdvancedStep::kRebuild)) break;
            const BlockMarker& start = m_Markers[i];
            const LONGLONG s = start.m_nOffset;
            const std::size_t before = batch.size();
            bool read;
            if (start.m_strName == kParaEmpty) {
                // An empty paragraph's one self-closing tag, as it stands.
                bool selfClosing = false;
                const LONGLONG tagEnd = m_Probe.StartTagEnd(s, selfClosing);
                if (tagEnd < 0 || !selfClosing) continue;
                read = AppendRange(m_File, s, tagEnd - s, batch);
            } else if (start.m_strName == kParaStart &&
                       (i + 1 == m_Markers.size() || m_Markers[i + 1].m_strName != kParaEnd)) {
                // A paragraph without its own end: the end of the data or the damage
                // cut it, or one of its boxes, before the next marker. It is closed
                // after its last whole run, and like every block it is kept only when
                // that is well-formed.
                const LONGLONG cut = i + 1 == m_Markers.size() ? static_cast<LONGLONG>(m_File.GetLength())
                                                                 : MarkedTagOffset(m_Markers[i + 1]);
                read = AppendRange(m_File, s, cut - s, batch);
                if (!read) continue;
                const std::size_t runs = UpToLastWholeRun(std::string_view(batch).substr(before)).size();
                batch.resize(before + runs);
                if (runs == 0) continue;
                batch += kParagraphClose;
            } else if (i + 1 == m_Markers.size()) {
                break;
            } else {
                const BlockMarker& end = m_Markers[i + 1];
                const LONGLONG e = end.m_nOffset;
                if (start.m_strName == kParaStart) {
                    // From the start tag up to just before its own end tag, which is
                    // written anew; the boxes it anchors come whole with it.
                    read = AppendRange(m_File, s, e - s + kParaEndDistance, batch);
                    if (read) batch += kParagraphClose;
                } else if (start.m_strName == kTableStart && end.m_strName == kTableEnd) {
                    read = AppendRange(m_File, s + kTableStartDistance, e - s + kTableEndDistance - kTableStartDistance,
                                       batch);
                    if (!read) continue;
                    const std::size_t rows = batch.size() - before;
                    batch += kTableClose;
                    // A table garbled inside keeps the rows that are whole. The quick
                    // look spares the parser's second pass over every sound table.
                    const std::string_view table = std::string_view(batch).substr(before);
                    if (!LooksWellFormed(table) && !wellFormed(table)) {
                        const std::string whole =
                            KeepWellFormedRows(std::string_view(batch).substr(before, rows), wellFormed);
                        batch.resize(before);
                        if (whole.empty()) continue;
                        batch += whole;
                    }
                } else {
                    continue;
                }
            }
            if (read) blockEnds.push_back(batch.size());
            if (batch.size() >= kBatchSize) writeBatch();
        }
        if (!batch.empty()) writeBatch();
        std::string().swap(batch);
        // The last section's page set-up, headers and footers close the body as
        // they closed the damaged one, when they came through whole.
        if (!out.Failed() && m_File.IsOpen()) {
            const LONGLONG lastBlockEnd = m_Markers.empty() ? 0 : EndOfMarkedTag(m_Markers.back());
            const std::string section = FindFinalSection(m_File, lastBlockEnd);
            if (!section.empty() && check.Check(section, &outsideBlocks, cuts)) WriteWithout(out, section, cuts);
        }
        out.Bytes(kDocumentClose);
        // A stopped walk leaves out what it did not reach: no document at all
        // rather than one that passes for whole.
        const bool written = out.Flush() && !IsStopRequested();
        file.Close();
        if (!written) {
            DeleteFileW(templateDocument);
            return 0;
        }
    }

    m_Markers.clear();
    return plan.Apply() ? 1 : 0;
}
