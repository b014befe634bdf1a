#pragma once
// A file written through a buffer. After a failed write nothing more reaches the
// file, as if the writing had stopped at that point.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/File.h"

class BufferedFileOutput {
public:
    BufferedFileOutput(CFile& file, std::size_t flushSize) : m_file(file), m_flushSize(flushSize) {}

    void Bytes(std::string_view bytes) {
        m_buffer.append(bytes);
        FlushWhenFull();
    }
    // False once a write has failed.
    bool Flush() {
        if (!m_failed && !m_buffer.empty() && !m_file.Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()))) {
            m_failed = true;
        }
        m_buffer.clear();
        return !m_failed;
    }
    bool Failed() const { return m_failed; }

protected:
    std::string& Buffer() { return m_buffer; }
    void FlushWhenFull() {
        if (m_buffer.size() >= m_flushSize) Flush();
    }

private:
    CFile& m_file;
    const std::size_t m_flushSize;
    std::string m_buffer;
    bool m_failed = false;
};
