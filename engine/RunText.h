#pragma once
// The wide strings of the run records. A record's formatting strings repeat from
// run to run, and every record is copied into the run list and once more into the
// list that the extraction returns; the text is therefore shared between copies
// (as the framework's own string shares its buffer) and never changed in place:
// assigning a new value replaces it. One allocation holds the count and the text.
#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <utility>

class RunText {
public:
    RunText() noexcept = default;
    RunText(std::wstring_view text) : m_rep(Make(text.size())) {
        if (m_rep) text.copy(m_rep->Chars(), text.size());
    }
    RunText(const wchar_t* text) : RunText(std::wstring_view(text ? text : L"")) {}
    RunText(const std::wstring& text) : RunText(std::wstring_view(text)) {}
    RunText(const RunText& other) noexcept : m_rep(other.m_rep) { AddRef(); }
    RunText(RunText&& other) noexcept : m_rep(std::exchange(other.m_rep, nullptr)) {}
    RunText& operator=(const RunText& other) noexcept {
        if (m_rep != other.m_rep) {
            RunText copy(other);
            std::swap(m_rep, copy.m_rep);
        }
        return *this;
    }
    RunText& operator=(RunText&& other) noexcept {
        std::swap(m_rep, other.m_rep);
        return *this;
    }
    ~RunText() { Release(); }

    // Bytes taken as text: each byte becomes the code point of the same value.
    static RunText Widen(std::string_view bytes) {
        RunText text;
        text.m_rep = Make(bytes.size());
        if (text.m_rep) {
            wchar_t* out = text.m_rep->Chars();
            for (char b : bytes) *out++ = static_cast<wchar_t>(static_cast<unsigned char>(b));
        }
        return text;
    }

    // A text that lives as long as the program (the fixed marks and defaults of
    // the records): its copies share it without counting.
    static RunText Constant(const wchar_t* text) {
        RunText constant(text);
        if (constant.m_rep) constant.m_rep->refs.store(kShared);
        return constant;
    }

    std::wstring_view View() const { return m_rep ? std::wstring_view(m_rep->Chars(), m_rep->size) : std::wstring_view(); }
    operator std::wstring_view() const { return View(); }
    operator std::wstring() const { return std::wstring(View()); }
    bool empty() const { return !m_rep; }
    std::size_t size() const { return m_rep ? m_rep->size : 0; }

    friend bool operator==(const RunText& a, const RunText& b) { return a.m_rep == b.m_rep || a.View() == b.View(); }
    friend bool operator==(const RunText& a, std::wstring_view b) { return a.View() == b; }
    friend bool operator==(const RunText& a, const std::wstring& b) { return a.View() == b; }
    friend bool operator==(const RunText& a, const wchar_t* b) { return a.View() == std::wstring_view(b ? b : L""); }

private:
    static constexpr int kShared = -1;
    struct Rep {
        std::atomic<int> refs;
        std::size_t size;
        wchar_t* Chars() { return reinterpret_cast<wchar_t*>(this + 1); }
        const wchar_t* Chars() const { return reinterpret_cast<const wchar_t*>(this + 1); }
    };
    static_assert(sizeof(Rep) % alignof(wchar_t) == 0);

    static Rep* Make(std::size_t size) {
        if (size == 0) return nullptr;  // the empty text holds nothing
        void* block = ::operator new(sizeof(Rep) + size * sizeof(wchar_t));
        return new (block) Rep{{1}, size};
    }
    void AddRef() const noexcept {
        if (m_rep && m_rep->refs.load(std::memory_order_relaxed) != kShared) m_rep->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() noexcept {
        if (m_rep && m_rep->refs.load(std::memory_order_relaxed) != kShared &&
            m_rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            m_rep->~Rep();
            ::operator delete(m_rep);
        }
        m_rep = nullptr;
    }

    Rep* m_rep = nullptr;
};
