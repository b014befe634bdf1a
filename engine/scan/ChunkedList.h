#pragma once
// A list kept in chunks of about 64 KiB. It never moves its elements to grow, so
// a long list is never held twice (as a growing vector is for a moment), and it
// costs one allocation per chunk instead of one per few elements (a deque's 512
// bytes): the allocator's search for many small pieces was a third of the run
// time of a document of short paragraphs.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class ChunkedList {
public:
    static constexpr std::size_t kPerChunk = std::max<std::size_t>(1, (std::size_t{1} << 16) / sizeof(T));

    ChunkedList() = default;
    ChunkedList(const ChunkedList& other) : m_count(other.m_count) {
        for (std::size_t c = 0; c < other.m_chunks.size(); ++c) {
            m_chunks.push_back(std::make_unique_for_overwrite<T[]>(kPerChunk));
            const std::size_t used = std::min(kPerChunk, m_count - c * kPerChunk);
            std::copy(other.m_chunks[c].get(), other.m_chunks[c].get() + used, m_chunks.back().get());
        }
    }
    ChunkedList& operator=(const ChunkedList& other) {
        if (this != &other) *this = ChunkedList(other);
        return *this;
    }
    ChunkedList(ChunkedList&&) noexcept = default;
    ChunkedList& operator=(ChunkedList&&) noexcept = default;

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const T& operator[](std::size_t i) const { return m_chunks[i / kPerChunk][i % kPerChunk]; }
    T& operator[](std::size_t i) { return m_chunks[i / kPerChunk][i % kPerChunk]; }
    const T& back() const { return (*this)[m_count - 1]; }

    void push_back(T value) {
        // Elements past the count are never read, so a new chunk is not cleared:
        // its pages are touched only as the list grows into them.
        if (m_count == m_chunks.size() * kPerChunk) m_chunks.push_back(std::make_unique_for_overwrite<T[]>(kPerChunk));
        (*this)[m_count] = std::move(value);
        ++m_count;
    }
    void clear() {
        m_chunks.clear();
        m_count = 0;
    }
    template <class Visit>
    void ForEach(Visit visit) const {
        for (std::size_t i = 0; i < m_count; ++i) visit((*this)[i]);
    }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_count = 0;
};
