#pragma once
// The scanner's view of word/document.xml: byte windows at any offset, read
// through a buffer instead of one seek and read per probe.
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/Types.h"

// One window of a probe and the tag it is compared with.
struct TagSpec {
    enum Match {
        Exact,         // the window starts with exactly these bytes
        ElementStart,  // the element name, then ">" or white space (any attributes may follow)
        TextStart,     // the element name, then ">" or a blank
        AnyStart,      // as ElementStart, or the name then "/": the start of an empty element too
    };
    std::string_view tag;  // the bytes, or the element name ("<w:p") for the start kinds; always begins with "<"
    LONGLONG distance;     // where the window begins after the probe offset
    std::size_t window;    // the window's length: it must lie wholly inside the file
    Match match = Exact;
};

// A window that matched: the probe offset and the index of its TagSpec. Packed
// into 8 bytes: a paragraph of tags every few bytes keeps one hit per tag, and
// 16 bytes a hit would alone take most of the memory the scanner may use.
struct TagHit {
    LONGLONG offset : 56;
    LONGLONG kind : 8;
};
static_assert(sizeof(TagHit) == 8);

class TagProbe {
public:
    explicit TagProbe(CFile& file) : m_file(file) {}

    // Forgets what was buffered; called whenever the file is (re)opened.
    void Reset();

    // The file's length as the probes see it.
    LONGLONG Length() {
        if (m_length < 0) m_length = static_cast<LONGLONG>(m_file.GetLength());
        return m_length;
    }

    // The bytes [offset, offset + count), or null when they do not all lie inside
    // the file: a window that reaches past the end never matches. count is at
    // most half the buffer.
    const char* Window(LONGLONG offset, std::size_t count) {
        if (const char* buffered = Buffered(offset, count)) return buffered;
        return Refill(offset, count);
    }

    // The bytes [offset, offset + count) when the buffer holds them already, else null.
    const char* Buffered(LONGLONG offset, std::size_t count) const {
        if (offset >= m_base && offset + static_cast<LONGLONG>(count) <= m_base + m_filled) {
            return m_buffer.data() + (offset - m_base);
        }
        return nullptr;
    }

    // Copies the bytes [offset, offset + count) that lie in the file to out and
    // returns how many there were; out keeps its bytes past the end of the file.
    std::size_t ReadAt(LONGLONG offset, char* out, std::size_t count);

    // Every probe offset from first to last (inclusive) at which one of specs
    // matches, in the order in which probing offset by offset would meet them:
    // by offset, and at one offset in the order of specs. Every tag begins with
    // "<", so only the places of that byte are looked at. hits is appended to.
    void FindTags(LONGLONG first, LONGLONG last, std::span<const TagSpec> specs, std::vector<TagHit>& hits);

    // The start tag whose "<" lies at offset: the offset just past its ">", or -1
    // when a "<" or the end of the file comes first (damage: the tag is not whole).
    // selfClosing tells whether it ends with "/>". Reads only the tag's own bytes,
    // so asking once per tag stays linear in the file.
    LONGLONG StartTagEnd(LONGLONG offset, bool& selfClosing);

private:
    const char* Refill(LONGLONG offset, std::size_t count);

    CFile& m_file;
    std::vector<char> m_buffer;
    LONGLONG m_base = 0;    // file offset of m_buffer[0]
    LONGLONG m_filled = 0;  // bytes of m_buffer that hold file data
    LONGLONG m_length = -1;
    std::vector<TagHit> m_piece;  // the hits of one piece before they are ordered
};
