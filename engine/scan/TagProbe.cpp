#include "engine/scan/TagProbe.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Large enough that a pass over the file refills rarely; the margin kept before the
// requested offset serves the walks that step back to a row or cell start.
constexpr LONGLONG kChunkSize = 1 << 20;
constexpr LONGLONG kChunkSizeForFind = kChunkSize / 2;
constexpr LONGLONG kBackMargin = 64 << 10;
// FindTags works through the offsets in pieces that fit the buffer with room for
// the windows that reach past a piece's end.
constexpr LONGLONG kFindPiece = kChunkSizeForFind;
// The most specs of one search that are compared by their first four bytes.
constexpr std::size_t kMostSpecs = 32;

bool WindowMatches(const char* w, const TagSpec& spec) {
    // The first byte is the "<" that FindTags found. Tags are a few bytes long and
    // most places differ in their second or third byte.
    for (std::size_t i = 1; i < spec.tag.size(); ++i) {
        if (w[i] != spec.tag[i]) return false;
    }
    if (spec.match == TagSpec::Exact) return true;
    const char next = w[spec.tag.size()];
    if (next == '>' || next == ' ') return true;
    if (spec.match == TagSpec::AnyStart && next == '/') return true;
    return spec.match != TagSpec::TextStart && (next == '\t' || next == '\r' || next == '\n');
}
}  // namespace

void TagProbe::Reset() {
    m_base = 0;
    m_filled = 0;
    m_length = -1;
}

const char* TagProbe::Refill(LONGLONG offset, std::size_t count) {
    const LONGLONG length = Length();
    if (offset < 0 || offset + static_cast<LONGLONG>(count) > length) return nullptr;
    // No larger than the file: a small document (and every fuzzing run) would
    // otherwise pay for clearing a whole chunk.
    const auto size = static_cast<std::size_t>(std::min(kChunkSize, length));
    if (m_buffer.size() < size) m_buffer.resize(size);
    // Starting a little before the offset keeps a walk that steps back into the
    // bytes it has just probed inside the buffer.
    LONGLONG base = offset >= m_base + m_filled ? offset : std::max<LONGLONG>(0, offset - kBackMargin);
    base = std::min(base, offset);
    LONGLONG want = std::min(kChunkSize, length - base);
    m_file.Seek(base, CFile::begin);
    m_filled = m_file.Read(m_buffer.data(), static_cast<UINT>(want));
    m_base = base;
    if (offset + static_cast<LONGLONG>(count) > m_base + m_filled) return nullptr;  // the file shrank
    return m_buffer.data() + (offset - m_base);
}

std::size_t TagProbe::ReadAt(LONGLONG offset, char* out, std::size_t count) {
    const LONGLONG length = Length();
    if (offset < 0 || offset >= length) return 0;
    std::size_t available = static_cast<std::size_t>(std::min<LONGLONG>(static_cast<LONGLONG>(count), length - offset));
    if (offset >= m_base && offset + static_cast<LONGLONG>(available) <= m_base + m_filled) {
        std::memcpy(out, m_buffer.data() + (offset - m_base), available);
        return available;
    }
    if (available <= static_cast<std::size_t>(kChunkSize / 2)) {
        if (const char* w = Refill(offset, available)) {
            std::memcpy(out, w, available);
            return available;
        }
        return 0;
    }
    // A large range goes straight to the file; the buffer keeps its bytes.
    m_file.Seek(offset, CFile::begin);
    std::size_t done = 0;
    while (done < available) {
        UINT part = static_cast<UINT>(std::min<std::size_t>(available - done, 1u << 30));
        UINT got = m_file.Read(out + done, part);
        done += got;
        if (got < part) break;
    }
    return done;
}

void TagProbe::FindTags(LONGLONG first, LONGLONG last, std::span<const TagSpec> specs, std::vector<TagHit>& hits) {
    const LONGLONG length = Length();
    first = std::max<LONGLONG>(first, 0);
    if (specs.empty() || first > last) return;
    LONGLONG minDistance = specs[0].distance, maxDistance = 0, maxReach = 0;
    // Every tag is at least four bytes long: a place is compared with a tag's first
    // four bytes at once, and only one that agrees is looked at further. Most
    // places are other tags, and most differ from every tag in those bytes.
    std::array<std::uint32_t, kMostSpecs> heads;
    bool byHead = specs.size() <= kMostSpecs;
    for (std::size_t k = 0; k < specs.size(); ++k) {
        const TagSpec& spec = specs[k];
        minDistance = std::min(minDistance, spec.distance);
        maxDistance = std::max(maxDistance, spec.distance);
        maxReach = std::max(maxReach, spec.distance + static_cast<LONGLONG>(spec.window));
        byHead = byHead && spec.tag.size() >= sizeof(std::uint32_t);
        if (byHead) std::memcpy(&heads[k], spec.tag.data(), sizeof(std::uint32_t));
    }
    std::vector<TagHit>& piece = m_piece;
    for (LONGLONG from = first; from <= last; from += kFindPiece) {
        const LONGLONG to = std::min(last, from + kFindPiece - 1);
        // The bytes that any window of a probe in [from, to] can cover.
        const LONGLONG lo = from + minDistance;
        const LONGLONG hi = std::min(length, to + maxReach);
        if (lo >= hi) break;
        const char* bytes = Window(lo, static_cast<std::size_t>(hi - lo));
        if (!bytes) break;
        piece.clear();
        const char* end = bytes + (hi - lo);
        // From safeFrom up to safeTo, and up to to plus the least distance, every
        // spec's probe lies in [from, to] and its window in the bytes read: no bound
        // needs a test there.
        const LONGLONG safeFrom = from + maxDistance;
        const LONGLONG safeTo = std::min(hi - maxReach, to + minDistance + 1);
        for (const char* p = bytes; (p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))));
             ++p) {
            const LONGLONG at = lo + (p - bytes);
            if (byHead && at >= safeFrom && at < safeTo) {
                std::uint32_t head;
                std::memcpy(&head, p, sizeof(head));
                for (std::size_t k = 0; k < specs.size(); ++k) {
                    if (head == heads[k] && WindowMatches(p, specs[k])) {
                        piece.push_back({at - specs[k].distance, static_cast<int>(k)});
                    }
                }
                continue;
            }
            for (std::size_t k = 0; k < specs.size(); ++k) {
                const TagSpec& spec = specs[k];
                const LONGLONG offset = at - spec.distance;
                if (offset < from || offset > to || at + static_cast<LONGLONG>(spec.window) > hi) continue;
                if (WindowMatches(p, spec)) piece.push_back({offset, static_cast<int>(k)});
            }
        }
        // Windows further along a probe are found at later bytes but belong to
        // earlier offsets: order the piece as the probes would meet them.
        auto before = [](const TagHit& a, const TagHit& b) {
            return a.offset != b.offset ? a.offset < b.offset : a.kind < b.kind;
        };
        if (!std::is_sorted(piece.begin(), piece.end(), before)) std::sort(piece.begin(), piece.end(), before);
        hits.insert(hits.end(), piece.begin(), piece.end());
    }
}

LONGLONG TagProbe::StartTagEnd(LONGLONG offset, bool& selfClosing) {
    // Start tags are a few hundred bytes at most; they are read in small windows,
    // nearly always from the buffer the probes have just filled.
    constexpr LONGLONG kStep = 256;
    selfClosing = false;
    const LONGLONG length = Length();
    char quote = 0;
    char previous = 0;
    for (LONGLONG at = offset + 1; at < length; at += kStep) {
        const auto count = static_cast<std::size_t>(std::min(kStep, length - at));
        const char* bytes = Window(at, count);
        if (!bytes) return -1;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = bytes[i];
            if (c == '<') return -1;
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                selfClosing = previous == '/';
                return at + static_cast<LONGLONG>(i) + 1;
            }
            previous = c;
        }
    }
    return -1;
}
