#pragma once
// The wide strings of the scanner's records (marker names, run formatting and
// texts). The same few names and formatting values stand in hundreds of thousands
// of records, and every run record is copied into the run list and once more into
// the list that the extraction returns; the text is therefore shared between
// copies (as the framework's own string shares its buffer) and never changed in
// place: assigning a new value replaces it. One allocation holds the count and
// the text.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::wstring_view text) : m_bits(reinterpret_cast<std::uintptr_t>(Make(text.size()))) {
        if (Rep* rep = Get()) text.copy(rep->Chars(), text.size());
    }
    SharedText(const wchar_t* text) : SharedText(std::wstring_view(text ? text : L"")) {}
    SharedText(const std::wstring& text) : SharedText(std::wstring_view(text)) {}
    SharedText(const SharedText& other) noexcept : m_bits(other.m_bits) { AddRef(); }
    SharedText(SharedText&& other) noexcept : m_bits(std::exchange(other.m_bits, 0)) {}
    SharedText& operator=(const SharedText& other) noexcept {
        if (m_bits != other.m_bits) {
            SharedText copy(other);
            Swap(copy);
        }
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~SharedText() { Release(); }

    // Bytes taken as text: each byte becomes the code point of the same value.
    static SharedText Widen(std::string_view bytes) {
        SharedText text;
        Rep* rep = Make(bytes.size());
        text.m_bits = reinterpret_cast<std::uintptr_t>(rep);
        if (rep) {
            wchar_t* out = rep->Chars();
            for (char b : bytes) *out++ = static_cast<wchar_t>(static_cast<unsigned char>(b));
        }
        return text;
    }

    // A text that lives as long as the program (the fixed marks and defaults of
    // the records): its copies share it without counting.
    static SharedText Constant(const wchar_t* text) {
        SharedText constant(text);
        if (constant.m_bits) constant.m_bits |= kConstantBit;
        return constant;
    }

    std::wstring_view View() const {
        const Rep* rep = Get();
        return rep ? std::wstring_view(rep->Chars(), rep->size) : std::wstring_view();
    }
    operator std::wstring_view() const { return View(); }
    operator std::wstring() const { return std::wstring(View()); }
    bool empty() const { return !m_bits; }
    std::size_t size() const { return View().size(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.m_bits == b.m_bits || a.View() == b.View(); }
    friend bool operator==(const SharedText& a, std::wstring_view b) { return a.View() == b; }
    friend bool operator==(const SharedText& a, const std::wstring& b) { return a.View() == b; }
    friend bool operator==(const SharedText& a, const wchar_t* b) { return a.View() == std::wstring_view(b ? b : L""); }

private:
    // A constant is marked in the low bit of the pointer (the block is aligned),
    // so copying one touches nothing shared.
    static constexpr std::uintptr_t kConstantBit = 1;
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
    Rep* Get() const { return reinterpret_cast<Rep*>(m_bits & ~kConstantBit); }
    void Swap(SharedText& other) noexcept { std::swap(m_bits, other.m_bits); }
    void AddRef() const noexcept {
        if (m_bits && !(m_bits & kConstantBit)) Get()->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() noexcept {
        if (m_bits && !(m_bits & kConstantBit) && Get()->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Rep* rep = Get();
            rep->~Rep();
            ::operator delete(rep);
        }
        m_bits = 0;
    }

    std::uintptr_t m_bits = 0;  // the Rep, and kConstantBit for a constant
};
