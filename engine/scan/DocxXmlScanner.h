#pragma once
// Reads the extracted word/document.xml as raw bytes: records where paragraph and
// table tags lie, extracts text runs for the HTML preview, and rebuilds the part
// inside a template package.
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scan/BlockMarker.h"
#include "engine/scan/ChunkedList.h"
#include "engine/scan/RunRecord.h"
#include "engine/scan/TagProbe.h"
#include "platform/core/CString.h"
#include "platform/core/File.h"
#include "platform/core/Types.h"
#include "platform/core/ZipWriter.h"

class HtmlOutput;

class CDocxXmlScanner {
public:
    CDocxXmlScanner();
    ~CDocxXmlScanner();
    CDocxXmlScanner(const CDocxXmlScanner&) = delete;
    CDocxXmlScanner& operator=(const CDocxXmlScanner&) = delete;

    // ---- Standard Mode: opening, block scan, run extraction, HTML preview ----

    // Opens path (the extraction folder + word/document.xml) for reading. 1 when
    // the file is open, else 0.
    int OpenDocumentXml(CString path);
    // Records every paragraph and table start and end tag in m_Markers, in the
    // order in which the tags stand (a short paragraph's end after its own start,
    // although its probe comes first). 1, also when stopped; 0 only when memory
    // ran out (see Failed).
    int ScanBlockMarkers();
    // Pairs every TableStart with its own TableEnd (nested tables counted),
    // dropping the markers between. A table that has no end of its own gets a
    // TableEnd after its last whole row (none when it has no such row), and the
    // markers after that row are kept. Then pairs every ParaStart with its own
    // ParaEnd in the same way (the paragraphs of text boxes and shapes nested in
    // it counted); a ParaStart that no end closes is kept with the markers after
    // it, and so is one whose end would take in paragraphs that no text box holds. Running out of memory leaves the scanner failed and empty (see Failed).
    void CollapseTableMarkers();

    // Turns the markers into m_Runs: the runs of every paragraph and table cell and
    // one record per paragraph end, in a cell too (a ParaEmpty gives the end alone,
    // and so does a cell without a paragraph); tabs and line breaks are records of
    // their own. A run carries the formatting of its own properties only. A paragraph
    // without its own end (cut by the end of the data, or by damage before the
    // next marker) gives the runs that it holds whole. A text box's paragraphs come after the paragraph that anchors it, each with its
    // own end; of each alternative content only the first branch that gives text is
    // read. Returns a copy of m_Runs (sharing its records).
    RunRecordList ExtractRuns();
    // The runs of the paragraph whose start and end probes lie at start and end.
    // 0 when its buffer cannot be had, else 1.
    int ParseParagraphRuns(int start, int end);
    // Walks the rows, cells and cell paragraphs of the table between the probes of
    // its TableStart and TableEnd markers.
    void ParseTable(int start, int end);
    void ProcessTableRows();
    void ScanTableCells(int start, int end);
    void ProcessTableCells();
    void ProcessCellParagraphs();
    // Frees every buffer of the extraction and empties m_Markers and m_Runs.
    void ReleaseScanData();
    // True once the block scan, the collapse or the run extraction ran out of
    // memory. Whatever they had gathered is dropped then (no markers, no runs), so
    // the job must report itself aborted rather than show or save a part of the
    // document.
    bool Failed() const { return m_bFailed; }

    // Writes m_Runs as the HTML preview to path. 0 when the page was written (also
    // when the job was stopped: a stopped page is shorter but well-formed); -1 when
    // the file could not be created or a write failed, so that a caller can tell
    // that no usable page exists.
    int WriteHtmlPreview(CString path);

    // ---- Advanced Mode: rebuild and zipping ----

    // Writes templateFolder's word/document.xml from an XML declaration, the
    // damaged document's own root start tag (the template's when it is not found
    // whole), its page background when whole, and the recovered paragraph and
    // table ranges that are well-formed in it (a paragraph with the text boxes it
    // anchors; an empty paragraph's one tag as it stands; of a table garbled
    // inside, its well-formed rows; of a paragraph without its own end, its text
    // up to its last whole run before the next marker or the end of the data),
    // then makes templateFolder a consistent package of the damaged package's
    // sound parts and what their relationships reach. 1 when the document was
    // written whole and the parts were moved; 0 when the template's document
    // cannot be read or has no body, a part could not be written whole (a full
    // disk) or Stop was requested: no half-written part is left, and the caller
    // aborts the repair.
    int RebuildDocumentXml(CString damagedFolder, CString templateFolder);
    // The paragraphs and tables that the last rebuild wrote into the document.
    std::size_t m_nRebuiltBlocks = 0;
    // Packs folder (ending with the separator) into a new archive at archivePath.
    // 1 when it was written whole; 0, and nothing at archivePath, when the folder
    // is missing, a write failed or Stop was requested.
    int ZipFolder(CString archivePath, CString folder);
    int ZipSubfolder(HZIP archive, CString relativeName, CString fullPath);

    // ---- Members ----
    CFile m_File;
    int m_nRow = 0;
    int m_nCell = 0;
    HWND m_hProgressWnd = nullptr;
    std::vector<BlockMarker> m_Markers;
    std::vector<TagPosition> m_RowTags;
    RunRecordList m_Runs;
    std::vector<TagPosition> m_CellTags;
    std::vector<TagPosition> m_CellParaTags;
    // Freed only by ReleaseScanData (or, when it was never called, the destructor).
    // A list in blocks: it never copies itself to grow, which would briefly hold
    // two lists of a pointer per run text.
    ChunkedList<char*> m_Buffers;
    BlockMarker m_CurMarker;
    TagPosition m_CurRowTag;
    RunProperties m_CurProps;
    RunRecord m_CurRun;
    TagPosition m_CurCellTag;
    TagPosition m_CurCellParaTag;

private:
    // Allocates a buffer of size bytes and lists it in m_Buffers; null when the heap
    // has none. ReadBytes fills it.
    char* AllocateScanBuffer(std::size_t size);
    // Reads the bytes [offset, offset + count) into buffer (count + 1 bytes long);
    // the rest of the buffer is zero, as if it had been zeroed before the read. The
    // bytes up to the first zero byte are the text that widening gives.
    std::string_view ReadBytes(char* buffer, LONGLONG offset, std::size_t count);
    // A property value as text, shared with the records that carry the same value.
    SharedText WidenValue(std::string_view value, const SharedText& held);
    // Sets m_CurProps from one run-properties block.
    void ApplyRunProperties(std::string_view block);
    // Sets the character formatting of m_CurProps to that of a run without properties.
    void ApplyPlainFormatting();
    // m_CurRun as the next record of a run takes it; inBox: of a text box's paragraph.
    void TakeRunFormatting(bool inBox);
    void AppendSeparator(RunSeparator separator, bool inBox);
    // A paragraph start tag at offset inside the paragraph being read: a text box's
    // paragraph, whose records wait in m_BoxRuns (read: its branch is not passed over).
    void StartBoxParagraph(LONGLONG offset, int& boxDepth, bool read);
    void AppendBoxParagraphEnd();
    // True when the paragraph between the two probes holds a numbering element with content.
    bool IsNumberedParagraph(int start, int end);
    void AppendParagraphEnd();
    // Appends the tags that specs find at the probe offsets first to last to tags
    // ('S' for the first spec, 'E' for the second), each through current.
    void RecordTags(LONGLONG first, LONGLONG last, std::span<const TagSpec> specs, TagPosition& current,
                    std::vector<TagPosition>& tags);
    bool WriteHtmlRun(HtmlOutput& out, const RunRecord& run);
    // Writes the table group that starts at m_Runs[first]; returns the index after
    // it and clears keepGoing when the job was stopped inside it.
    std::size_t WriteHtmlTable(HtmlOutput& out, std::size_t first, bool& keepGoing);

    // Reads word/document.xml for the probes through a buffer.
    TagProbe m_Probe{m_File};
    std::vector<TagHit> m_ProbeHits;  // scratch of the probe walks
    std::vector<TagHit> m_RunHits;    // scratch of the paragraph walk
    std::vector<bool> m_Alternatives;  // scratch of the paragraph walk: its open alternative contents
    // The records of the text boxes' paragraphs that the paragraph being read
    // anchors: they follow its own end, so that each paragraph stays whole.
    RunRecordList m_BoxRuns;
    // Property values met so far, by their bytes: records share one text per value.
    struct BytesHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    std::unordered_map<std::string, SharedText, BytesHash, std::equal_to<>> m_RememberedValues;
    // The storage behind m_Buffers: blocks that the buffers are carved from. Against
    // one malloc per buffer (bench/scanner_storage_bench) it takes 30 % less time
    // for a document's buffers, and the release frees one block per MiB instead
    // of every buffer; since the probes' own buffer usually holds the bytes, most
    // buffers are never written, and a block's untouched pages cost no memory.
    // The blocks grow from the first size to the full one, so that a small
    // document does not take (and free) a whole MiB.
    static constexpr std::size_t kScanBlockSize = 1 << 20;
    static constexpr std::size_t kFirstScanBlockSize = 64 << 10;
    std::vector<char*> m_ScanBlocks;
    char* m_CurrentScanBlock = nullptr;
    std::size_t m_ScanBlockUsed = 0;
    std::size_t m_CurrentScanBlockSize = 0;
    void FreeScanBlocks();
    // Drops what the scan and extraction gathered after memory ran out.
    void FailForMemory();
    int ScanBlockMarkersWithin();
    // Appends marker to m_Markers in the order of the tags.
    void PlaceByTag(const BlockMarker& marker);
    void CollapseTables();
    void CollapseParagraphs();
    // Whether a text box's content starts between the offsets from and to.
    bool HoldsTextBox(LONGLONG from, LONGLONG to);
    RunRecordList ExtractRunsWithin();
    bool m_bFailed = false;
};
