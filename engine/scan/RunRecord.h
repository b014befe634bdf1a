#pragma once
// The records that carry the runs of word/document.xml from the run extraction to
// the HTML preview writer.
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "engine/scan/ChunkedList.h"
#include "engine/scan/SharedText.h"

// The formatting that the next run record will carry.
struct RunProperties {
    SharedText m_strFont;
    SharedText m_strColor;
    SharedText m_strThemeColor;
    SharedText m_strThemeShade;
    SharedText m_strHighlight;
    SharedText m_strUnderline;
    SharedText m_strLang;
    SharedText m_strAlign;
    int m_nSize = 0;
    bool m_bItalic = false;
    bool m_bBold = false;
    bool m_bUnderline = false;
    bool m_bNumbered = false;
};

// What separates the texts of a run besides its text elements: a tab, or a line
// break (a break of any kind, or a carriage return). A record that stands for one
// has an empty text.
enum class RunSeparator : std::uint8_t { None, Tab, LineBreak };

// One text element of a run, one separator, or one paragraph end ("###" in every
// string, size 9999, m_bParaEnd set): the formatting it carries, and what only a
// record has. A paragraph of a table cell ends with a paragraph-end record too,
// which keeps m_bInTable and its row and cell.
struct RunRecord : RunProperties {
    SharedText m_strText;
    bool m_bParaEnd = false;
    bool m_bInTable = false;
    RunSeparator m_nSeparator = RunSeparator::None;
    int m_nRow = 0;   // from 1 inside a table, 0 outside
    int m_nCell = 0;  // from 1 inside a row, 0 outside

    // Takes the formatting, numbering and alignment that a run record carries.
    void TakeProperties(const RunProperties& props) { static_cast<RunProperties&>(*this) = props; }
    // Turns this record into a paragraph end; row and cell stay.
    void MakeParagraphEnd();
};

// The list of run records, kept packed: a document of short paragraphs gives a
// record every few bytes, and a record as the writer reads it (a RunRecord, about
// a hundred bytes) would take many times the document's size. The list keeps
// each record as 20 bytes: its formatting as an index into the formattings met
// so far (consecutive records share one), its text in large blocks of bytes, and
// its row and cell. Reading a record gives it whole, as a value.
//
// The extraction hands out a copy of the whole list, which the jobs drop at
// once: copies share the records until one of them is changed, and only then
// does that one take a list of its own. A full copy of a million records takes
// 250 ms and doubles the list's memory at the moment it is largest; the shared
// copy takes 5 ns (bench/scanner_storage_bench).
class RunRecordList {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = RunRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = RunRecord;

        const_iterator() = default;
        const_iterator(const RunRecordList* list, std::size_t index) : m_list(list), m_index(index) {}
        RunRecord operator*() const { return (*m_list)[m_index]; }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const RunRecordList* m_list = nullptr;
        std::size_t m_index = 0;
    };

    RunRecordList() = default;
    RunRecordList(std::initializer_list<RunRecord> records);

    std::size_t size() const { return m_store ? m_store->runs.size() : 0; }
    bool empty() const { return size() == 0; }
    // The record at i, whole.
    RunRecord operator[](std::size_t i) const;
    RunRecord back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    void push_back(const RunRecord& record);
    // Appends record with the bytes text (widened, one byte to one character) as
    // its text; record's own text is not read. Saves making a text only to store it.
    void PushWithText(const RunRecord& record, std::string_view text);
    // Appends record with text, kept as it is (shared, not copied); record's own
    // text is not read.
    void PushWithOwnText(const RunRecord& record, SharedText text) { AppendLongText(record, std::move(text)); }
    // Whether PushWithText copies a text of this many bytes into a text of its own:
    // a text that long is better made as one at once and pushed with PushWithOwnText.
    static bool KeptApart(std::size_t length) { return length > kBlockText; }
    void clear() { m_store.reset(); }

private:
    // A record's formatting: everything but its text, row and cell.
    struct Format {
        RunProperties props;
        bool paraEnd = false, inTable = false;
        RunSeparator separator = RunSeparator::None;

        Format() = default;
        explicit Format(const RunRecord& r)
            : props(r), paraEnd(r.m_bParaEnd), inTable(r.m_bInTable), separator(r.m_nSeparator) {}
    };
    struct FormatKey {
        std::uintptr_t texts[8];
        int size;
        unsigned flags;
        bool operator==(const FormatKey&) const = default;
    };
    struct FormatKeyHash {
        std::size_t operator()(const FormatKey& key) const;
    };
    static FormatKey KeyOf(const RunRecord& r);
    struct Packed {
        std::uint32_t format;
        std::uint32_t text;    // where the bytes begin in the text blocks, or an index into the long texts
        std::uint32_t length;  // kLongText set: text is an index into longTexts
        std::int32_t row;
        std::int32_t cell;
    };
    static_assert(sizeof(Packed) == 20);
    static constexpr std::uint32_t kLongText = 0x80000000u;
    // With kLongText: the paragraph-end mark, kept by no record of its own.
    static constexpr std::uint32_t kMarkText = 0xFFFFFFFFu;
    // Texts up to this long are kept in blocks; longer ones (and any with code
    // points above 255) as texts of their own, whose overhead is then small.
    static constexpr std::size_t kBlockText = 4096;
    static constexpr std::size_t kTextBlockSize = 1 << 16;

    struct Store {
        ChunkedList<Format> formats;
        ChunkedList<Packed> runs;
        std::vector<std::unique_ptr<char[]>> textBlocks;
        std::size_t lastBlockUsed = kTextBlockSize;
        ChunkedList<SharedText> longTexts;
        // The formats met so far by the identity of their texts, so that records
        // formatted alike share one: a document has a few hundred formattings, not
        // one per run. Forgotten when it grows large (damaged markup's many
        // values), which only costs some repeated formats.
        std::unordered_map<FormatKey, std::uint32_t, FormatKeyHash> known;

        Store() = default;
        Store(const Store& other);

    };

    Store& Own();
    std::uint32_t FormatIndex(Store& store, const RunRecord& record);
    void Append(const RunRecord& record, std::uint32_t text, std::uint32_t length);
    // Appends record with text kept as a text of its own.
    void AppendLongText(const RunRecord& record, SharedText text);
    std::uint32_t StoreBytes(Store& store, std::string_view bytes);

    std::shared_ptr<Store> m_store;
};

// The text, size and strings of a paragraph-end record.
inline constexpr const wchar_t* kParaEndText = L"###";
inline constexpr int kParaEndSize = 9999;
// "###" as every paragraph-end record holds it.
const SharedText& ParagraphEndMark();
