#pragma once
// The wide string of the system's code: std::wstring with the operations the
// framework string offers. wchar_t holds one code point; file-system names
// cross to UTF-8 only in FileSystem.cpp.
#include <cstdarg>
#include <string>
#include <vector>

#include "platform/core/Types.h"

class CString : public std::wstring {
public:
    CString() = default;
    CString(const wchar_t* text) : std::wstring(text ? text : L"") {}
    CString(const wchar_t* text, int length) : std::wstring(text, static_cast<std::size_t>(length)) {}
    CString(std::wstring text) : std::wstring(std::move(text)) {}
    CString(wchar_t ch, int repeat = 1) : std::wstring(static_cast<std::size_t>(repeat), ch) {}

    int GetLength() const { return static_cast<int>(size()); }
    BOOL IsEmpty() const { return empty(); }
    void Empty() { clear(); }
    wchar_t GetAt(int index) const { return at(static_cast<std::size_t>(index)); }
    void SetAt(int index, wchar_t ch) { at(static_cast<std::size_t>(index)) = ch; }
    operator LPCWSTR() const { return c_str(); }
    LPCWSTR GetString() const { return c_str(); }

    // Positions are code units; -1 means "not found", as the framework reports it.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;

    // Only the ASCII letters change: the rest of the text keeps its code points.
    CString& MakeUpper();
    CString& MakeLower();
    int CompareNoCase(const wchar_t* other) const;

    int Replace(wchar_t from, wchar_t to);
    int Replace(const wchar_t* from, const wchar_t* to);
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();

    // printf-style formatting; wide string arguments take "%ls" (the C library reads
    // a plain "%s" in a wide format as a narrow string).
    // Bytes are never widened through here: see WidenBytes in TextConversion.h.
    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);
    void AppendFormat(const wchar_t* format, ...);
};

inline CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r.append(b);
    return r;
}
inline CString operator+(const CString& a, const wchar_t* b) {
    CString r(a);
    r.append(b);
    return r;
}
inline CString operator+(const wchar_t* a, const CString& b) {
    CString r(a);
    r.append(b);
    return r;
}
inline CString operator+(const CString& a, wchar_t b) {
    CString r(a);
    r.push_back(b);
    return r;
}

// The framework's array of strings.
class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    int Add(const CString& s) {
        m_items.push_back(s);
        return GetSize() - 1;
    }
    const CString& GetAt(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    CString& operator[](int i) { return m_items.at(static_cast<std::size_t>(i)); }
    const CString& operator[](int i) const { return GetAt(i); }
    void RemoveAt(int i) { m_items.erase(m_items.begin() + i); }
    void RemoveAll() { m_items.clear(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<CString> m_items;
};
