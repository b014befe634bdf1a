/*
 * Keeps run records packed behind a store that copies of the list share until one of them writes.
 * Each append goes through Own, which gives the writing list its own store, then Append, which
 * maps the formatting to an index via FormatIndex and stores a Packed entry. That entry's text
 * points into the byte blocks, into longTexts, or at the paragraph-end mark. operator[] rebuilds a
 * whole RunRecord from these parts.
 */
#include "engine/scan/RunRecord.h"

#include <algorithm>
#include <new>

// Built on first call and returned as the same object to every caller, which push_back tests
// against with SameAs.
const SharedText& ParagraphEndMark() {
    static const SharedText kMark = SharedText::Constant(kParaEndText);
    return kMark;
}

void RunRecord::MakeParagraphEnd() {
    const SharedText& kMark = ParagraphEndMark();
    for (SharedText* s : {&m_strFont, &m_strColor, &m_strThemeColor, &m_strThemeShade, &m_strHighlight, &m_strUnderline,
                       &m_strLang, &m_strText, &m_strAlign}) {
        *s = kMark;
    }
    m_nSize = kParaEndSize;
    m_bItalic = false;
    m_bBold = false;
    m_bUnderline = false;
    m_bParaEnd = true;
    m_bInTable = false;
    m_bNumbered = false;
    m_nSeparator = RunSeparator::None;
}

RunRecordList::FormatKey RunRecordList::KeyOf(const RunRecord& r) {
    FormatKey key{{r.m_strFont.Identity(), r.m_strColor.Identity(), r.m_strThemeColor.Identity(),
                   r.m_strThemeShade.Identity(), r.m_strHighlight.Identity(), r.m_strUnderline.Identity(),
                   r.m_strLang.Identity(), r.m_strAlign.Identity()},
                  r.m_nSize,
                  0};
    const bool flags[] = {r.m_bItalic, r.m_bBold, r.m_bUnderline, r.m_bParaEnd, r.m_bInTable, r.m_bNumbered};
    // Each flag takes one bit in declaration order and the separator sits above them: bold and
    // in-table with a line break give 2 + 16 + (2 << 6) = 146.
    for (unsigned k = 0; k < std::size(flags); ++k) key.flags |= static_cast<unsigned>(flags[k]) << k;
    key.flags |= static_cast<unsigned>(r.m_nSeparator) << std::size(flags);
    return key;
}

std::size_t RunRecordList::FormatKeyHash::operator()(const FormatKey& key) const {
    std::size_t h = static_cast<std::size_t>(key.size) * 31 + key.flags;
    // Size and flags seed the hash, each of the eight text identities is folded in by xor and
    // multiply, and the final xor-shift folds the high bits down.
    for (std::uintptr_t t : key.texts) h = (h ^ t) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 31);
}

RunRecordList::Store::Store(const Store& other)
    : formats(other.formats),
      runs(other.runs),
      lastBlockUsed(other.lastBlockUsed),
      longTexts(other.longTexts),
      known(other.known) {
    // The blocks are unique_ptrs that cannot be copied as they are, so each one is duplicated
    // whole, its unwritten tail included.
    for (const auto& block : other.textBlocks) {
        textBlocks.push_back(std::make_unique_for_overwrite<char[]>(kTextBlockSize));
        std::copy(block.get(), block.get() + kTextBlockSize, textBlocks.back().get());
    }
}

RunRecordList::RunRecordList(std::initializer_list<RunRecord> records) {
    for (const RunRecord& record : records) push_back(record);
}

// Every write passes through here first: with no store yet it makes an empty one, and a store
// still shared with another copy is duplicated so the change stays out of that copy.
RunRecordList::Store& RunRecordList::Own() {
    if (!m_store) {
        m_store = std::make_shared<Store>();
    } else if (m_store.use_count() > 1) {
        m_store = std::make_shared<Store>(*m_store);
    }
    return *m_store;
}

std::uint32_t RunRecordList::FormatIndex(Store& store, const RunRecord& record) {
    // As many as a document's formattings could need; damaged markup may exceed it.
    constexpr std::size_t kLargestKnown = 4096;
    const FormatKey key = KeyOf(record);
    if (auto it = store.known.find(key); it != store.known.end()) return it->second;
    store.formats.push_back(Format(record));
    const auto index = static_cast<std::uint32_t>(store.formats.size() - 1);
    // Clearing only forgets lookups; indices already handed out stay valid because formats are
    // never removed, and later alike records just add new entries.
    if (store.known.size() >= kLargestKnown) store.known.clear();
    store.known.emplace(key, index);
    return index;
}

std::uint32_t RunRecordList::StoreBytes(Store& store, std::string_view bytes) {
    // operator[] sees length 0 and leaves the text empty, so position 0 is never read for it.
    if (bytes.empty()) return 0;  // read back without touching a block
    // lastBlockUsed starts at kTextBlockSize, so the first nonempty text allocates a block; a text
    // never straddles two blocks.
    if (store.lastBlockUsed + bytes.size() > kTextBlockSize) {
        // Positions are 32 bits, so at most 2^32 / 65536 = 65536 blocks fit.
        if (store.textBlocks.size() >= (std::size_t{1} << 32) / kTextBlockSize) throw std::bad_alloc();
        store.textBlocks.push_back(std::make_unique_for_overwrite<char[]>(kTextBlockSize));
        store.lastBlockUsed = 0;
    }
    const std::size_t block = store.textBlocks.size() - 1;
    std::copy(bytes.begin(), bytes.end(), store.textBlocks[block].get() + store.lastBlockUsed);
    // For example, 100 bytes into block 2 gives 2 * 65536 + 100 = 131172, which operator[] splits
    // back with / and % kTextBlockSize.
    const auto position = static_cast<std::uint32_t>(block * kTextBlockSize + store.lastBlockUsed);
    store.lastBlockUsed += bytes.size();
    return position;
}

void RunRecordList::Append(const RunRecord& record, std::uint32_t text, std::uint32_t length) {
    // Uses m_store as is, so Own must already have run.
    Store& store = *m_store;
    const std::uint32_t format = FormatIndex(store, record);
    store.runs.push_back(Packed{format, text, length, record.m_nRow, record.m_nCell});
}

void RunRecordList::AppendLongText(const RunRecord& record, SharedText text) {
    Store& store = Own();
    store.longTexts.push_back(std::move(text));
    Append(record, static_cast<std::uint32_t>(store.longTexts.size() - 1), kLongText);
}

void RunRecordList::PushWithText(const RunRecord& record, std::string_view text) {
    if (text.size() > kBlockText) {
        AppendLongText(record, SharedText::Widen(text));
        return;
    }
    Store& store = Own();
    Append(record, StoreBytes(store, text), static_cast<std::uint32_t>(text.size()));
}

void RunRecordList::push_back(const RunRecord& record) {
    if (record.m_strText.SameAs(ParagraphEndMark())) {
        Own();
        Append(record, kMarkText, kLongText);
        return;
    }
    std::string_view bytes;
    // Texts that AsBytes cannot give as bytes, and byte texts longer than kBlockText, are kept
    // whole in longTexts.
    if (record.m_strText.AsBytes(bytes) && bytes.size() <= kBlockText) {
        PushWithText(record, bytes);
        return;
    }
    AppendLongText(record, record.m_strText);
}

RunRecord RunRecordList::operator[](std::size_t i) const {
    const Store& store = *m_store;
    const Packed& packed = store.runs[i];
    const Format& f = store.formats[packed.format];
    RunRecord r;
    r.TakeProperties(f.props);
    r.m_bParaEnd = f.paraEnd;
    r.m_bInTable = f.inTable;
    r.m_nSeparator = f.separator;
    // With kLongText set, kMarkText means the shared mark; any other value is a longTexts index.
    if (packed.length & kLongText) {
        r.m_strText = packed.text == kMarkText ? ParagraphEndMark() : store.longTexts[packed.text];
    } else if (packed.length > 0) {
        const char* block = store.textBlocks[packed.text / kTextBlockSize].get();
        r.m_strText = SharedText::Widen(std::string_view(block + packed.text % kTextBlockSize, packed.length));
    }
    r.m_nRow = packed.row;
    r.m_nCell = packed.cell;
    return r;
}
