/*
 * Splits the resource text into lines and words. ForEachResourceItem hands each item's remaining
 * stream to a callback, which may use ReadQuotedText to take a quoted string from it.
 */
#include "platform/ui/ResourceText.h"

#include <sstream>

#include "platform/core/TextConversion.h"

bool ForEachResourceItem(const std::string& text,
                         const std::function<bool(const std::string& word, std::istream& rest)>& onItem) {
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#') continue;
        if (!onItem(word, in)) return false;
    }
    return true;
}

bool ReadQuotedText(std::istream& in, CString& out) {
    in >> std::ws;
    if (in.get() != '"') return false;
    std::string bytes;
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '"') {
            out = FromUtf8(bytes);
            return true;
        }
        // A backslash keeps the next byte as it is, so "a\"b" reads as a"b; a backslash at the end
        // of the input fails.
        if (c == '\\') {
            c = in.get();
            if (c == EOF) return false;
        }
        bytes.push_back(static_cast<char>(c));
    }
    return false;
}
