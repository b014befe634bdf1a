/*
 * Implements CString's searching, slicing, case, trimming, replacing and formatting directly on
 * the std::wstring it derives from. Positions are int code units, and -1 stands for "not found" or
 * a refused start. Case changes touch only ASCII letters. Format and AppendFormat both go through
 * FormatV, which grows its buffer until the output fits.
 */
#include "platform/core/CString.h"

#include <cwchar>

namespace {
wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }
wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }
// npos becomes -1; any other position is cast to int unchanged.
int NotFound(std::size_t pos) { return pos == std::wstring::npos ? -1 : static_cast<int>(pos); }
}  // namespace

int CString::Find(wchar_t ch, int start) const {
    // A start equal to the length is accepted. A character search from there finds nothing and
    // gives -1.
    if (start < 0 || start > GetLength()) return -1;
    return NotFound(find(ch, static_cast<std::size_t>(start)));
}

int CString::Find(const wchar_t* sub, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    return NotFound(find(sub, static_cast<std::size_t>(start)));
}

int CString::ReverseFind(wchar_t ch) const { return NotFound(rfind(ch)); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// A negative first is clamped to 0. A negative count, or a first at or past the end, gives an
// empty string. substr clamps count to what remains, so "hello".Mid(3, 10) is "lo".
CString CString::Mid(int first, int count) const {
    if (first < 0) first = 0;
    if (count < 0 || first >= GetLength()) return CString();
    return CString(substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

// "hello".Right(2) calls Mid(3, 2) and gives "lo". A count of 5 or more returns the whole string.
CString CString::Right(int count) const {
    if (count <= 0) return CString();
    if (count >= GetLength()) return *this;
    return Mid(GetLength() - count, count);
}

CString& CString::MakeUpper() {
    for (auto& c : *this) c = AsciiUpper(c);
    return *this;
}

CString& CString::MakeLower() {
    for (auto& c : *this) c = AsciiLower(c);
    return *this;
}

// A null other compares as the empty string. Comparison walks the c_str() terminators, so it stops
// at the first null and ignores anything stored after one.
int CString::CompareNoCase(const wchar_t* other) const {
    const wchar_t* a = c_str();
    const wchar_t* b = other ? other : L"";
    for (;; ++a, ++b) {
        wchar_t ca = AsciiLower(*a), cb = AsciiLower(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

int CString::Replace(wchar_t from, wchar_t to) {
    int n = 0;
    for (auto& c : *this)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(const wchar_t* from, const wchar_t* to) {
    std::wstring f(from ? from : L""), t(to ? to : L"");
    // An empty pattern would match at every position without advancing, so it replaces nothing.
    if (f.empty()) return 0;
    int n = 0;
    std::size_t pos = 0;
    while ((pos = find(f, pos)) != npos) {
        replace(pos, f.size(), t);
        // Scanning resumes after the inserted text, so a replacement that contains the pattern is
        // not rescanned. Replacing "a" with "aa" in "aa" gives "aaaa" and returns 2.
        pos += t.size();
        ++n;
    }
    return n;
}

CString& CString::TrimLeft() {
    std::size_t i = 0;
    while (i < size() && IsSpace((*this)[i])) ++i;
    erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    while (!empty() && IsSpace(back())) pop_back();
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

// vswprintf returns a negative value when the output does not fit. A negative result is therefore
// treated as a short buffer, and the buffer grows fourfold from 256. Once it passes 2^24 units,
// the last try has been at 2^26, and the string is cleared. args is copied on each try because
// vswprintf consumes its list.
void CString::FormatV(const wchar_t* format, va_list args) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<std::size_t>(n) < buffer.size()) {
            assign(buffer.data(), static_cast<std::size_t>(n));
            return;
        }
        if (buffer.size() > (1u << 24)) {  // a format error, not a short buffer
            clear();
            return;
        }
        buffer.resize(buffer.size() * 4);
    }
}

void CString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* format, ...) {
    CString tail;
    va_list args;
    va_start(args, format);
    // Formatting goes into a separate string so that a failed format (empty tail) appends nothing
    // and leaves the existing text intact.
    tail.FormatV(format, args);
    va_end(args);
    append(tail);
}
