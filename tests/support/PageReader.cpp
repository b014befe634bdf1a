/*
 * Reads HTML in one pass over runs of text and tags. The Reader keeps a stack of open elements
 * whose tags and folded styles decide each text piece's formatting, gathers pieces until a block
 * tag arrives, then Flush folds them into one block. Tables are tracked with a stack of indices
 * into the reading's table list, so nested tables count their own rows. Anything a browser would
 * mend is recorded as a fault. ReadPage uses a fresh Reader for each call, so nothing carries over
 * between pages.
 */
#include "support/PageReader.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace testing_support {
namespace {

// Void and self-closing elements are never pushed, so they need no end tag; an end tag for one is
// reported as having no start.
const std::set<std::string> kVoid = {"br", "meta", "img", "hr", "link"};
// The start or end of any of these flushes the gathered text as a block.
const std::set<std::string> kBlocks = {"p", "div", "center", "table", "tr", "td", "th", "body", "html", "head"};
// Start tags that close an open paragraph first (a page without a document type
// is read in quirks mode, where a table does not).
const std::set<std::string> kClosesParagraph = {"p", "div", "center"};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Encodes a code point in one to four bytes; for example 0xA0 (no-break space) gives 0xC2 0xA0,
// that is 0xC0|2 then 0x80|0x20.
void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// An '&' counts as an entity only when a ';' follows within ten characters; unknown names such as
// "&copy;" are kept as written, and "&#x41;" is read in base 16 as 'A'.
std::string DecodeEntities(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t semi = text[i] == '&' ? text.find(';', i) : std::string::npos;
        if (semi == std::string::npos || semi - i > 10) {
            out += text[i];
            continue;
        }
        const std::string name = text.substr(i + 1, semi - i - 1);
        if (name == "nbsp") AppendUtf8(out, 0xA0);
        else if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            AppendUtf8(out, std::stoul(name.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10));
        } else {
            out += text.substr(i, semi - i + 1);
        }
        // Jumps to the ';', so the loop's ++i resumes just after the entity.
        i = semi;
    }
    return out;
}

struct Element {
    std::string tag;
    // Declarations are found by substring, so "Font-Weight: Bold" must fold to "font-weight:bold"
    // to match.
    std::string style;  // lower case, blanks removed
};

struct Piece {
    std::string text;
    // pre marks text whose white space Flush keeps as it is.
    bool bold, italic, underline, pre;
};

class Reader {
public:
    // A '<' opens a tag only before a letter or '/', so "a < b" stays text. A tag with no '>' ends
    // the reading and the rest of the page is dropped. Elements still open at the end each add a
    // fault.
    PageReading Read(const std::string& html) {
        std::size_t i = 0;
        while (i < html.size()) {
            const bool tag = html[i] == '<' && i + 1 < html.size() &&
                             (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/');
            if (!tag) {
                const std::size_t next = html.find('<', i + 1);
                const std::size_t stop = next == std::string::npos ? html.size() : next;
                Text(DecodeEntities(html.substr(i, stop - i)));
                i = stop;
                continue;
            }
            const std::size_t close = html.find('>', i);
            if (close == std::string::npos) {
                m_page.faults.push_back("a tag without its end");
                break;
            }
            Tag(html.substr(i + 1, close - i - 1));
            i = close + 1;
        }
        Flush();
        for (const Element& e : m_stack) m_page.faults.push_back("<" + e.tag + "> left open");
        return m_page;
    }

private:
    // Looks at the whole stack, not only its top, so formatting from any enclosing element
    // applies.
    bool Open(const std::string& tag) const {
        return std::any_of(m_stack.begin(), m_stack.end(), [&](const Element& e) { return e.tag == tag; });
    }
    bool Styled(const std::string& declaration) const {
        return std::any_of(m_stack.begin(), m_stack.end(),
                           [&](const Element& e) { return e.style.find(declaration) != std::string::npos; });
    }

    // Splits on ';' and reports any non-empty part lacking a colon or a value; "color:red; margin"
    // reports "margin", while a trailing ';' reports nothing.
    void CheckStyle(const std::string& style) {
        std::size_t from = 0;
        while (from < style.size()) {
            std::size_t semi = style.find(';', from);
            if (semi == std::string::npos) semi = style.size();
            const std::string declaration = Trim(style.substr(from, semi - from));
            const std::size_t colon = declaration.find(':');
            if (!declaration.empty() && (colon == std::string::npos || Trim(declaration.substr(colon + 1)).empty())) {
                m_page.faults.push_back("a declaration without a value: " + declaration);
            }
            from = semi + 1;
        }
    }

    // The attribute must follow a space and be double-quoted; it is found in the lower-cased body,
    // but its value is cut from the original, so its case is kept. From skips the space, the name,
    // '=' and the quote.
    static std::string Attribute(const std::string& body, const std::string& name) {
        const std::string lower = Lower(body);
        const std::size_t at = lower.find(" " + name + "=\"");
        if (at == std::string::npos) return {};
        const std::size_t from = at + name.size() + 3;
        const std::size_t end = body.find('"', from);
        return end == std::string::npos ? std::string() : body.substr(from, end - from);
    }

    // The body is the text between '<' and '>'; a leading '/' makes an end tag and a trailing '/'
    // a self-closing one. The name runs to the first blank.
    void Tag(std::string body) {
        const bool end = body[0] == '/';
        if (end) body.erase(0, 1);
        const bool selfClosing = !body.empty() && body.back() == '/';
        if (selfClosing) body.pop_back();
        std::size_t nameEnd = 0;
        while (nameEnd < body.size() && !std::isspace(static_cast<unsigned char>(body[nameEnd]))) ++nameEnd;
        const std::string name = Lower(body.substr(0, nameEnd));
        end ? EndTag(name) : StartTag(name, body, selfClosing);
    }

    void StartTag(const std::string& name, const std::string& body, bool selfClosing) {
        // The charset counts only before <body> has been opened.
        if (name == "meta" && Lower(Attribute(body, "charset")) == "utf-8" && !Open("body")) m_page.statesUtf8 = true;
        if (kClosesParagraph.count(name) && Open("p")) {
            m_page.faults.push_back("<" + name + "> inside an open <p>");
            while (m_stack.back().tag != "p") m_stack.pop_back();
            m_stack.pop_back();
            Flush();
        }
        // In quirks mode a table leaves the paragraph open, so only a fault is recorded.
        if (name == "table" && Open("p")) m_page.faults.push_back("<table> inside an open <p>");
        // Marked pre so that Flush keeps the newline instead of folding it.
        if (name == "br") m_pieces.push_back({"\n", false, false, false, true});
        if (kBlocks.count(name)) Flush();
        if (name == "table") {
            m_tableStack.push_back(m_page.tables.size());
            m_page.tables.emplace_back();
        } else if (name == "tr" && !m_tableStack.empty()) {
            m_page.tables[m_tableStack.back()].push_back(0);
        } else if ((name == "td" || name == "th") && !m_tableStack.empty() && !m_page.tables[m_tableStack.back()].empty()) {
            ++m_page.tables[m_tableStack.back()].back();
        }
        // The style is checked even on void tags, but only elements pushed on the stack lend their
        // style to text.
        const std::string style = Attribute(body, "style");
        CheckStyle(style);
        if (kVoid.count(name) || selfClosing) return;
        std::string folded;
        for (char c : Lower(style)) {
            if (c != ' ') folded += c;
        }
        m_stack.push_back({name, folded});
    }

    // The block is flushed before popping so that inCell still sees an enclosing <td>. Elements
    // opened after the matching one are closed silently beyond the one fault.
    void EndTag(const std::string& name) {
        if (!Open(name)) {
            m_page.faults.push_back("</" + name + "> without its start");
            if (kBlocks.count(name)) Flush();  // a browser makes an empty paragraph of it
            return;
        }
        if (m_stack.back().tag != name) m_page.faults.push_back("</" + name + "> closes <" + m_stack.back().tag + "> too");
        if (kBlocks.count(name)) Flush();  // while the block's own element is still open
        while (m_stack.back().tag != name) m_stack.pop_back();
        m_stack.pop_back();
        if (name == "table" && !m_tableStack.empty()) m_tableStack.pop_back();
    }

    void Text(const std::string& text) {
        // Text in the head, before the body, is dropped.
        if (Open("head") && !Open("body")) return;
        m_pieces.push_back({text, Styled("font-weight:bold") || Open("b") || Open("strong"),
                            Styled("font-style:italic") || Open("i") || Open("em"),
                            Styled("text-decoration:underline") || Open("u"), Styled("white-space:pre")});
        // One centred piece centres the whole block.
        if (Styled("text-align:center") || Open("center")) m_centred = true;
    }

    // The block gathered so far, with its white space folded.
    void Flush() {
        // Each kept character remembers its piece, so a folded space takes the formatting of the
        // text it came from.
        struct Char {
            char c;
            const Piece* piece;
        };
        std::vector<Char> chars;
        for (const Piece& piece : m_pieces) {
            for (char c : piece.text) {
                // White-space runs fold to one space and none is kept at the start; pre pieces
                // keep theirs, so a tab stays "\t".
                const bool space = !piece.pre && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
                if (space) {
                    if (!chars.empty() && chars.back().c != ' ') chars.push_back({' ', &piece});
                } else {
                    chars.push_back({c, &piece});
                }
            }
        }
        while (!chars.empty() && chars.back().c == ' ') chars.pop_back();
        // Leading spaces can still come from pre pieces; they are skipped here.
        std::size_t first = 0;
        while (first < chars.size() && chars[first].c == ' ') ++first;
        std::string text;
        const Piece* current = nullptr;
        auto marks = [](const Piece* p) {
            return p ? std::string(p->bold ? "**" : "") + (p->italic ? "//" : "") + (p->underline ? "__" : "") : std::string();
        };
        auto closing = [&](const Piece* p) {
            std::string m = marks(p);
            return std::string(m.rbegin(), m.rend());
        };
        for (std::size_t k = first; k < chars.size(); ++k) {
            const Piece* p = chars[k].piece;
            // Marks are compared as strings, so "<b>a</b><b>b</b>" gives "**ab**" rather than two
            // wrapped pieces.
            if (!current || marks(current) != marks(p)) {
                text += closing(current) + marks(p);
                current = p;
            }
            text += chars[k].c;
        }
        text += closing(current);
        // Blocks with no text are left out, and the centring flag is reset for the next block
        // either way.
        if (!text.empty()) m_page.blocks.push_back({text, m_centred, Open("td")});
        m_pieces.clear();
        m_centred = false;
    }

    PageReading m_page;
    std::vector<Element> m_stack;
    std::vector<Piece> m_pieces;
    std::vector<std::size_t> m_tableStack;
    bool m_centred = false;
};

}  // namespace

PageReading ReadPage(const std::string& html) { return Reader().Read(html); }

// Keeps only the texts, dropping centring and cell flags.
std::vector<std::string> BlockTexts(const PageReading& reading) {
    std::vector<std::string> texts;
    for (const PageBlock& block : reading.blocks) texts.push_back(block.text);
    return texts;
}

}  // namespace testing_support
