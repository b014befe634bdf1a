/*
 * Salvages what it can of a damaged table or paragraph in word/document.xml. KeepWellFormedRows
 * gets the table's outermost rows from OutermostRows, then rebuilds the table from its head and
 * those rows, asking the caller's wellFormed check about each candidate. Rows that fail are
 * dropped, and the result is empty when no row survives. UpToLastWholeRun cuts a paragraph after
 * its last complete run.
 */
#include "engine/DamagedBlocks.h"

#include <utility>
#include <vector>

namespace {
constexpr std::string_view kTableStartTag = "<w:tbl>";
constexpr std::string_view kTableEndTag = "</w:tbl>";
constexpr std::string_view kRowStartName = "<w:tr";
constexpr std::string_view kRowEndTag = "</w:tr>";
// Rows are checked this many bytes at a time, and one by one only where such a
// stretch fails: a table garbled in one place costs about two parses of its bytes.
constexpr std::size_t kRowStretch = 64 << 10;

struct Row {
    std::size_t begin, end;
};

bool IsRowStartAt(std::string_view bytes, std::size_t at) {
    // A row start is the name followed by '>' or whitespace, so "<w:trPr" is not a row. A name at
    // the very end of the text has no following byte and is rejected.
    if (bytes.compare(at, kRowStartName.size(), kRowStartName) != 0 || at + kRowStartName.size() >= bytes.size()) {
        return false;
    }
    const char next = bytes[at + kRowStartName.size()];
    return next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// The outermost rows, in order.
std::vector<Row> OutermostRows(std::string_view table) {
    struct Tag {
        bool start;
        std::size_t at;
    };
    std::vector<Tag> tags;
    for (std::size_t at = table.find('<'); at != std::string_view::npos; at = table.find('<', at + 1)) {
        if (IsRowStartAt(table, at)) {
            tags.push_back({true, at});
        } else if (table.compare(at, kRowEndTag.size(), kRowEndTag) == 0) {
            tags.push_back({false, at});
        }
    }
    // The end tag that closes each start tag, by a stack of open starts.
    std::vector<std::size_t> closing(tags.size(), tags.size());
    std::vector<std::size_t> open;
    for (std::size_t j = 0; j < tags.size(); ++j) {
        if (tags[j].start) {
            open.push_back(j);
        } else if (!open.empty()) {
            closing[open.back()] = j;
            open.pop_back();
        }
    }
    std::vector<Row> rows;
    for (std::size_t j = 0; j < tags.size(); ++j) {
        if (!tags[j].start || closing[j] == tags.size()) continue;
        rows.push_back({tags[j].at, tags[closing[j]].at + kRowEndTag.size()});
        // Jumping to the closing tag skips nested rows: for start, start, end, end, the first
        // start closes at the last end and only one row is produced.
        j = closing[j];
    }
    return rows;
}
}  // namespace

std::string KeepWellFormedRows(std::string_view table, const std::function<bool(std::string_view)>& wellFormed) {
    const std::vector<Row> rows = OutermostRows(table);
    if (rows.empty()) return {};
    std::string head(table.substr(0, rows.front().begin));
    std::string candidate = head + std::string(kTableEndTag);
    // When the text before the first row does not close into a well-formed table, its properties
    // are given up and a bare start tag is used instead.
    if (!wellFormed(candidate)) head = kTableStartTag;

    // head + rows + "</w:tbl>", built in candidate and checked.
    auto fits = [&](std::size_t first, std::size_t last) {
        candidate.assign(head);
        for (std::size_t r = first; r < last; ++r) {
            candidate.append(table.substr(rows[r].begin, rows[r].end - rows[r].begin));
        }
        candidate.append(kTableEndTag);
        return wellFormed(candidate);
    };
    std::string kept = head;
    const std::size_t headLength = kept.size();
    auto keep = [&](std::size_t first, std::size_t last) {
        for (std::size_t r = first; r < last; ++r) kept.append(table.substr(rows[r].begin, rows[r].end - rows[r].begin));
    };
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first + 1;
        while (last < rows.size() && rows[last].end - rows[first].begin <= kRowStretch) ++last;
        if (fits(first, last)) {
            keep(first, last);
        } else if (last - first > 1) {
            // Each row is retried alone only where a stretch of several rows fails. A single
            // failing row is simply dropped.
            for (std::size_t r = first; r < last; ++r) {
                if (fits(r, r + 1)) keep(r, r + 1);
            }
        }
        first = last;
    }
    // Nothing beyond the head means that no row passed.
    if (kept.size() == headLength) return {};
    kept.append(kTableEndTag);
    return kept;
}

std::string_view UpToLastWholeRun(std::string_view paragraph) {
    constexpr std::string_view kRunEndTag = "</w:r>";
    const std::size_t at = paragraph.rfind(kRunEndTag);
    // With no complete run, the result is empty.
    if (at == std::string_view::npos) return {};
    return paragraph.substr(0, at + kRunEndTag.size());
}
