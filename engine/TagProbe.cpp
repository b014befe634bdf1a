#include "engine/TagProbe.h"

#include <algorithm>

namespace {
// Large enough that a pass over the file refills rarely; the margin kept before the
// requested offset serves the walks that step back to a row or cell start.
constexpr LONGLONG kChunkSize = 1 << 20;
constexpr LONGLONG kBackMargin = 64 << 10;
}  // namespace

void TagProbe::Reset() {
    m_base = 0;
    m_filled = 0;
    m_length = -1;
}

const char* TagProbe::Refill(LONGLONG offset, std::size_t count) {
    const LONGLONG length = Length();
    if (offset < 0 || offset + static_cast<LONGLONG>(count) > length) return nullptr;
    if (m_buffer.empty()) m_buffer.resize(static_cast<std::size_t>(kChunkSize));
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
