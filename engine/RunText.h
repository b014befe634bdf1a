#pragma once
// The wide strings of the run records. A record's formatting strings repeat from
// run to run, and every record is copied into the run list and once more into the
// list that the extraction returns; the text is therefore shared between copies
// (as the framework's own string shares its buffer) and never changed in place:
// assigning a new value replaces it.
#include <atomic>
#include <string>
#include <utility>

#include "platform/core/CString.h"

class RunText {
public:
    RunText() noexcept = default;
    RunText(const wchar_t* text) : RunText(CString(text)) {}
    RunText(const std::wstring& text) : RunText(CString(text)) {}
    RunText(CString&& text) {
        if (!text.empty()) m_rep = new Rep{{1}, std::move(text)};
    }
    RunText(const RunText& other) noexcept : m_rep(other.m_rep) {
        if (m_rep && m_rep->refs.load(std::memory_order_relaxed) != kShared) m_rep->refs.fetch_add(1, std::memory_order_relaxed);
    }
    RunText(RunText&& other) noexcept : m_rep(std::exchange(other.m_rep, nullptr)) {}
    RunText& operator=(RunText other) noexcept {
        std::swap(m_rep, other.m_rep);
        return *this;
    }
    ~RunText() {
        if (m_rep && m_rep->refs.load(std::memory_order_relaxed) != kShared &&
            m_rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete m_rep;
        }
    }

    // A text that lives as long as the program (the fixed marks and defaults of
    // the records): its copies share it without counting.
    static RunText Constant(const wchar_t* text) {
        RunText constant(text);
        constant.m_rep->refs.store(kShared);
        return constant;
    }

    const CString& Str() const { return m_rep ? m_rep->text : EmptyText(); }
    operator const CString&() const { return Str(); }
    bool empty() const { return !m_rep; }
    std::size_t size() const { return Str().size(); }

    friend bool operator==(const RunText& a, const RunText& b) { return a.m_rep == b.m_rep || a.Str() == b.Str(); }
    friend bool operator==(const RunText& a, const std::wstring& b) { return a.Str() == b; }
    friend bool operator==(const RunText& a, const wchar_t* b) { return a.Str() == b; }

private:
    static constexpr int kShared = -1;
    struct Rep {
        std::atomic<int> refs;
        CString text;
    };
    static const CString& EmptyText() {
        static const CString empty;
        return empty;
    }
    Rep* m_rep = nullptr;
};
