#pragma once
// The wide strings of the scanner's records (run formatting and texts). The same
// few formatting values stand in every record; a text is therefore shared
// between copies (as the framework's own string shares its buffer) and never
// changed in place: assigning a new value replaces it. One allocation holds the
// count and the text, kept as bytes when every character is below 256.
//
// Measured against std::wstring (bench/scanner_storage_bench): copying a record's
// nine strings costs the same (110 ns either way: a count against a short
// allocation), but a set of them takes 72 bytes instead of 288, and copies of
// one value can be told apart from equal values made apart by their identity
// alone. The run list keeps one formatting entry per distinct formatting,
// found by that identity; with std::wstring an entry would take 256 bytes, and
// markup that changes its formatting at every run (one entry per 28 bytes)
// would pass the memory bound of 8 bytes per byte of the document by itself.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::wstring_view text) {
        bool wide = false;
        for (wchar_t c : text) wide |= static_cast<std::uint32_t>(c) > 0xFF;
        Rep* rep = Make(text.size(), wide);
        m_bits = reinterpret_cast<std::uintptr_t>(rep);
        if (!rep) return;
        if (wide) {
            text.copy(rep->WideChars(), text.size());
        } else {
            char* out = rep->ByteChars();
            for (wchar_t c : text) *out++ = static_cast<char>(static_cast<unsigned char>(c));
        }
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

    // Bytes taken as text: each byte becomes the code point of the same value. Such
    // text is kept as the bytes themselves, a quarter of its wide size.
    static SharedText Widen(std::string_view bytes) {
        SharedText text;
        Rep* rep = Make(bytes.size(), false);
        text.m_bits = reinterpret_cast<std::uintptr_t>(rep);
        if (rep) bytes.copy(rep->ByteChars(), bytes.size());
        return text;
    }

    // Bytes taken as text (as Widen), made in place: fill is given room for
    // capacity bytes and returns the part of that room that is the text. Saves
    // reading a long text into a buffer only to copy it into its text.
    template <class Fill>
    static SharedText WidenInPlace(std::size_t capacity, Fill fill) {
        SharedText text;
        Rep* rep = Make(capacity, false);
        if (!rep) return text;
        text.m_bits = reinterpret_cast<std::uintptr_t>(rep);
        const std::string_view kept = fill(rep->ByteChars());
        if (kept.empty()) return SharedText();
        if (kept.data() != rep->ByteChars()) std::memmove(rep->ByteChars(), kept.data(), kept.size());
        rep->size = kept.size();  // the room past it stays unused
        return text;
    }

    // A text that lives as long as the program (the fixed marks and defaults of
    // the records): its copies share it without counting.
    static SharedText Constant(const wchar_t* text) {
        SharedText made(text);
        SharedText constant;
        if (Rep* rep = made.Get()) {
            // Kept in static storage, not on the heap: nothing ever frees it.
            const std::size_t bytes = sizeof(Rep) + rep->size * (rep->wide ? sizeof(wchar_t) : 1);
            void* place = ConstantStorage(bytes);
            if (!place) return made;  // out of room: an ordinary shared text does as well
            std::memcpy(static_cast<unsigned char*>(place) + sizeof(Rep), rep + 1, bytes - sizeof(Rep));
            Rep* kept = new (place) Rep{{1}, rep->wide, rep->size};
            constant.m_bits = reinterpret_cast<std::uintptr_t>(kept) | kConstantBit;
        }
        return constant;
    }

    bool empty() const { return !m_bits; }
    // True when both are the very same text (one copied from the other), without
    // looking at the characters.
    bool SameAs(const SharedText& other) const { return m_bits == other.m_bits; }
    // What SameAs compares: equal for copies of one text, and for nothing else alive.
    std::uintptr_t Identity() const { return m_bits; }
    // The text as the bytes it was widened from, when every code point is below
    // 256 (it is then kept that way); false otherwise.
    bool AsBytes(std::string_view& bytes) const {
        const Rep* rep = Get();
        if (!rep) {
            bytes = {};
            return true;
        }
        if (rep->wide) return false;
        bytes = std::string_view(rep->ByteChars(), rep->size);
        return true;
    }
    std::size_t size() const { return m_bits ? Get()->size : 0; }
    // Every character in order, as code points.
    template <class Visit>
    void ForEach(Visit visit) const {
        const Rep* rep = Get();
        if (!rep) return;
        if (rep->wide) {
            for (wchar_t c : std::wstring_view(rep->WideChars(), rep->size)) visit(c);
        } else {
            for (char b : std::string_view(rep->ByteChars(), rep->size)) visit(static_cast<wchar_t>(static_cast<unsigned char>(b)));
        }
    }
    std::wstring Wide() const {
        std::wstring out;
        out.reserve(size());
        ForEach([&](wchar_t c) { out.push_back(c); });
        return out;
    }
    operator std::wstring() const { return Wide(); }
    // True when the text is exactly these bytes taken as code points.
    bool EqualsBytes(std::string_view bytes) const {
        const Rep* rep = Get();
        if (!rep) return bytes.empty();
        if (rep->size != bytes.size()) return false;
        if (!rep->wide) return std::string_view(rep->ByteChars(), rep->size) == bytes;
        return false;  // a wide text holds a code point no byte gives
    }
    bool Equals(std::wstring_view text) const {
        const Rep* rep = Get();
        if (!rep) return text.empty();
        if (rep->size != text.size()) return false;
        if (rep->wide) return std::wstring_view(rep->WideChars(), rep->size) == text;
        const char* bytes = rep->ByteChars();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (static_cast<wchar_t>(static_cast<unsigned char>(bytes[i])) != text[i]) return false;
        }
        return true;
    }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        if (a.m_bits == b.m_bits) return true;
        if (a.size() != b.size()) return false;
        return a.Equals(b.Wide());
    }
    friend bool operator==(const SharedText& a, std::wstring_view b) { return a.Equals(b); }
    friend bool operator==(const SharedText& a, const std::wstring& b) { return a.Equals(b); }
    friend bool operator==(const SharedText& a, const wchar_t* b) { return a.Equals(b ? b : L""); }

private:
    // A constant is marked in the low bit of the pointer (the block is aligned),
    // so copying one touches nothing shared.
    static constexpr std::uintptr_t kConstantBit = 1;
    struct Rep {
        std::atomic<int> refs;
        bool wide;  // characters stored as wchar_t (some code point is above 255), else as bytes
        std::size_t size;
        wchar_t* WideChars() { return reinterpret_cast<wchar_t*>(this + 1); }
        const wchar_t* WideChars() const { return reinterpret_cast<const wchar_t*>(this + 1); }
        char* ByteChars() { return reinterpret_cast<char*>(this + 1); }
        const char* ByteChars() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static_assert(sizeof(Rep) % alignof(wchar_t) == 0);

    static Rep* Make(std::size_t size, bool wide) {
        if (size == 0) return nullptr;  // the empty text holds nothing
        void* block = ::operator new(sizeof(Rep) + size * (wide ? sizeof(wchar_t) : 1));
        return new (block) Rep{{1}, wide, size};
    }
    // Room for the few constants of the program (marker names, record marks).
    static void* ConstantStorage(std::size_t bytes) {
        static std::mutex lock;
        alignas(Rep) static unsigned char pool[4096];
        static std::size_t used = 0;
        std::lock_guard<std::mutex> guard(lock);
        bytes = (bytes + alignof(Rep) - 1) / alignof(Rep) * alignof(Rep);
        if (used + bytes > sizeof(pool)) return nullptr;
        void* place = pool + used;
        used += bytes;
        return place;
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
