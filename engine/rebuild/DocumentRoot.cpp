/*
 * Reads the bounded head of the damaged document.xml to recover its root start tag and its page
 * background. Each search seeks back to the file's start and reads the head afresh, so neither
 * depends on where an earlier read left the file. The root tag is found past the byte order mark,
 * declaration, processing instructions and comments. It is then proved by parsing it, after the
 * template's declaration, with an empty body. The background is taken only from between the root
 * tag and the body start tag.
 */
#include "engine/rebuild/DocumentRoot.h"

#include <vector>

#include "engine/XmlCheck.h"
#include "engine/scan/ScanText.h"

namespace {
constexpr std::string_view kRootName = "<w:document";
// A root start tag declaring every namespace of a current word processor is a
// few kilobytes; the head read for it is bounded.
constexpr UINT kHeadLength = 64 << 10;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The head of file, as far as a root start tag can reach.
std::string_view ReadHead(CFile& file, std::vector<char>& head) {
    // A root tag longer than kHeadLength is seen cut here, and StartTagEnd then rejects it.
    head.resize(kHeadLength);
    file.Seek(0, CFile::begin);
    const UINT got = file.Read(head.data(), kHeadLength);
    return std::string_view(head.data(), got);
}

// The first start tag of the element name in text that ends before limit, or npos.
std::size_t FindStartTag(std::string_view text, std::string_view name, std::size_t limit) {
    // A match counts only when a blank, '>' or '/' follows it, so a longer name sharing the prefix
    // is passed over. A match at the very end of text is refused, since what follows it is
    // unknown.
    for (std::size_t at = text.find(name); at != std::string_view::npos && at < limit; at = text.find(name, at + 1)) {
        const std::size_t next = at + name.size();
        if (next < text.size() && (IsBlank(text[next]) || text[next] == '>' || text[next] == '/')) return at;
    }
    return std::string_view::npos;
}
}  // namespace

void SplitTemplatePrefix(const std::string& prefix, std::string& declaration, std::string& root) {
    const std::size_t at = prefix.find(kRootName);
    // With no root tag in prefix, the whole prefix becomes the declaration and root is empty.
    declaration = prefix.substr(0, at == std::string::npos ? prefix.size() : at);
    root = at == std::string::npos ? std::string() : prefix.substr(at);
}

std::string FindDocumentRootTag(CFile& file, std::string_view declaration) {
    std::vector<char> head;
    std::string_view text = ReadHead(file, head);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Past the declaration, processing instructions, comments and white space.
    for (;;) {
        std::size_t i = 0;
        while (i < text.size() && IsBlank(text[i])) ++i;
        text.remove_prefix(i);
        std::string_view close;
        if (text.substr(0, 2) == "<?") close = "?>";
        else if (text.substr(0, 4) == "<!--") close = "-->";
        else break;
        const std::size_t end = text.find(close);
        if (end == std::string_view::npos) return {};
        text.remove_prefix(end + close.size());
    }
    if (text.substr(0, kRootName.size()) != kRootName || text.size() <= kRootName.size() ||
        !(IsBlank(text[kRootName.size()]) || text[kRootName.size()] == '>')) {
        return {};
    }
    const std::size_t end = scan_text::StartTagEnd(text, kRootName.size());
    // A self-closing root could hold no body, so it is refused like a tag cut short.
    if (end == std::string_view::npos || text[end - 1] == '/') return {};
    std::string tag(text.substr(0, end + 1));
    XmlFragmentCheck check(std::string(declaration) + tag + kBodyStartTag, kDocumentClose);
    std::vector<XmlFragmentCheck::Range> cuts;
    // Checking an empty fragment parses only the opening and closing, which proves that the tag's
    // prefixes resolve.
    if (!check.Check({}, nullptr, cuts)) return {};
    const std::string& name = check.RootName();
    if (name != std::string(kMainNamespace) + " document" && name != std::string(kStrictMainNamespace) + " document") {
        return {};
    }
    return tag;
}

std::string FindDocumentBackground(CFile& file) {
    constexpr std::string_view kBackgroundName = "<w:background";
    constexpr std::string_view kBackgroundEnd = "</w:background>";
    std::vector<char> head;
    const std::string_view text = ReadHead(file, head);
    const std::size_t body = FindStartTag(text, "<w:body", text.size());
    const std::size_t root = FindStartTag(text, kRootName, body);
    if (body == std::string_view::npos || root == std::string_view::npos) return {};
    // Searching only before body keeps a background inside the body from being taken, and one
    // before the root is refused next.
    const std::size_t at = FindStartTag(text.substr(0, body), kBackgroundName, body);
    if (at == std::string_view::npos || at < root) return {};
    // A "<" before the tag's end: it was cut short.
    const std::size_t i = scan_text::StartTagEnd(text.substr(0, body), at + kBackgroundName.size(), true);
    if (i == std::string_view::npos) return {};
    // i indexes the tag's closing '>', which the copy includes.
    if (text[i - 1] == '/') return std::string(text.substr(at, i + 1 - at));
    const std::size_t end = text.substr(0, body).find(kBackgroundEnd, i);
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(at, end + kBackgroundEnd.size() - at));
}
