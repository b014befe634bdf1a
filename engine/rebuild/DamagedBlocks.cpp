#include "engine/rebuild/DamagedBlocks.h"

#include <cstdint>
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
    if (bytes.compare(at, kRowStartName.size(), kRowStartName) != 0 || at + kRowStartName.size() >= bytes.size()) {
        return false;
    }
    const char next = bytes[at + kRowStartName.size()];
    return next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// The outermost whole rows, in order; head becomes the bytes before the first
// row start tag, whole or not.
std::vector<Row> OutermostRows(std::string_view table, std::string_view& head) {
    // Eight bytes a tag and four for its pair: a table of bare row tags costs two
    // bytes per byte here. Tables come from offsets below 2 GiB.
    struct Tag {
        std::uint32_t at;
        bool start;
    };
    std::vector<Tag> tags;
    for (std::size_t at = table.find('<'); at != std::string_view::npos; at = table.find('<', at + 1)) {
        if (IsRowStartAt(table, at)) {
            tags.push_back({static_cast<std::uint32_t>(at), true});
        } else if (table.compare(at, kRowEndTag.size(), kRowEndTag) == 0) {
            tags.push_back({static_cast<std::uint32_t>(at), false});
        }
    }
    // The end tag that closes each start tag, by a stack of open starts.
    const auto none = static_cast<std::uint32_t>(tags.size());
    std::vector<std::uint32_t> closing(tags.size(), none);
    std::vector<std::uint32_t> open;
    for (std::uint32_t j = 0; j < none; ++j) {
        if (tags[j].start) {
            open.push_back(j);
        } else if (!open.empty()) {
            closing[open.back()] = j;
            open.pop_back();
        }
    }
    head = table.substr(0, tags.empty() ? table.size() : tags.front().at);
    std::vector<Row> rows;
    for (std::size_t j = 0; j < tags.size(); ++j) {
        if (!tags[j].start || closing[j] == none) continue;
        rows.push_back({tags[j].at, tags[closing[j]].at + kRowEndTag.size()});
        j = closing[j];
    }
    return rows;
}
// head: well-formed content after which exactly one element of it is open. The
// start tag of that element, or empty when head is not of that form. What stood
// before it in head is closed, so rows are well-formed after that tag alone
// exactly when they are after the whole head: a check of the rows then need not
// read the head again.
std::string_view OpenStartTag(std::string_view head) {
    std::size_t depth = 0, open = std::string_view::npos, openEnd = 0;
    for (std::size_t at = head.find('<'); at != std::string_view::npos; at = head.find('<', at)) {
        std::string_view close = ">";
        if (head.compare(at, 4, "<!--") == 0) close = "-->";
        else if (head.compare(at, 9, "<![CDATA[") == 0) close = "]]>";
        else if (head.compare(at, 2, "<?") == 0) close = "?>";
        if (close != ">") {
            const std::size_t end = head.find(close, at);
            if (end == std::string_view::npos) return {};
            at = end + close.size();
            continue;
        }
        std::size_t end = at + 1;
        for (char quote = 0; end < head.size() && (quote || head[end] != '>'); ++end) {
            if (quote ? head[end] == quote : head[end] == '"' || head[end] == '\'') quote = quote ? 0 : head[end];
        }
        if (end >= head.size()) return {};
        if (head[at + 1] == '/') {
            if (depth == 0) return {};
            --depth;
        } else if (head[end - 1] != '/') {
            if (depth++ == 0) {
                open = at;
                openEnd = end + 1;
            }
        }
        at = end + 1;
    }
    if (depth != 1) return {};
    return head.substr(open, openEnd - open);
}
}  // namespace

std::string KeepWellFormedRows(std::string_view table, const std::function<bool(std::string_view)>& wellFormed) {
    std::string_view ownHead;
    const std::vector<Row> rows = OutermostRows(table, ownHead);
    if (rows.empty()) return {};
    std::string head(ownHead);
    std::string candidate = head + std::string(kTableEndTag);
    if (!wellFormed(candidate)) head = kTableStartTag;
    // Rows are checked after the start tag of the element that the head leaves
    // open: a large head is read once, not once for every stretch or row.
    const std::string_view open = OpenStartTag(head);
    const std::string rowContext(open.empty() ? std::string_view(head) : open);

    // The rows' context + rows + "</w:tbl>", built in candidate and checked.
    auto fits = [&](std::size_t first, std::size_t last) {
        candidate.assign(rowContext);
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
            for (std::size_t r = first; r < last; ++r) {
                if (fits(r, r + 1)) keep(r, r + 1);
            }
        }
        first = last;
    }
    if (kept.size() == headLength) return {};
    kept.append(kTableEndTag);
    return kept;
}

std::string_view UpToLastWholeRun(std::string_view paragraph) {
    constexpr std::string_view kRunEndTag = "</w:r>";
    const std::size_t at = paragraph.rfind(kRunEndTag);
    if (at == std::string_view::npos) return {};
    return paragraph.substr(0, at + kRunEndTag.size());
}

namespace {
// The length of the UTF-8 sequence at text[at], or 0 when it is not one.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

bool IsNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/'; }
}  // namespace

bool LooksWellFormed(std::string_view fragment) {
    std::vector<std::string_view> open;
    bool inTag = false;
    char quote = 0;
    std::size_t nameStart = 0;
    for (std::size_t at = 0; at < fragment.size();) {
        const char c = fragment[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (byte >= 0x80) {
            const std::size_t length = Utf8SequenceAt(fragment, at);
            if (length == 0) return false;
            at += length;
            continue;
        }
        if (quote) {
            if (c == quote) quote = 0;
            if (c == '<') return false;
        } else if (inTag) {
            if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                return false;
            } else if (c == '>') {
                inTag = false;
                if (fragment[at - 1] == '/') open.pop_back();  // an empty element closes itself
            }
        } else if (c == '<') {
            if (at + 1 >= fragment.size()) return false;
            const char next = fragment[at + 1];
            if (next == '!' || next == '?') return false;  // for the parser to judge
            const bool closing = next == '/';
            nameStart = at + (closing ? 2 : 1);
            std::size_t nameEnd = nameStart;
            while (nameEnd < fragment.size() && !IsNameEnd(fragment[nameEnd]) && fragment[nameEnd] != '<') ++nameEnd;
            const std::string_view name = fragment.substr(nameStart, nameEnd - nameStart);
            if (name.empty()) return false;
            if (closing) {
                if (open.empty() || open.back() != name) return false;
                open.pop_back();
                while (nameEnd < fragment.size() && fragment[nameEnd] != '>' && fragment[nameEnd] != '<') ++nameEnd;
                if (nameEnd >= fragment.size() || fragment[nameEnd] != '>') return false;
                at = nameEnd + 1;
                continue;
            }
            open.push_back(name);
            inTag = true;
            at = nameEnd;
            continue;
        } else if (c == '&') {
            const std::size_t semicolon = fragment.find(';', at);
            if (semicolon == std::string_view::npos || semicolon == at + 1 || semicolon - at > 12) return false;
            for (std::size_t i = at + 1; i < semicolon; ++i) {
                const char e = fragment[i];
                if (!((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || (e >= '0' && e <= '9') || e == '#')) return false;
            }
        }
        ++at;
    }
    return !inTag && !quote && open.empty();
}
