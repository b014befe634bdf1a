#include "engine/WideString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/core/TextConversion.h"

namespace {
// Buffer sizes of the formatting tries: 1024 x (k + 1) x (k + 2) characters.
constexpr int kFormatTries = 6;
std::size_t FormatBufferSize(int attempt) { return 1024u * static_cast<std::size_t>((attempt + 1) * (attempt + 2)); }
// Values below this are resource ids, not pointers.
constexpr std::uintptr_t kLargestResourceId = 0xFFFF;

// vswprintf into a buffer of size characters; the length written, or -1 when it
// does not fit.
int TryFormat(std::vector<wchar_t>& buffer, std::size_t size, const wchar_t* format, va_list args) {
    buffer.assign(size, L'\0');
    va_list copy;
    va_copy(copy, args);
    int written = std::vswprintf(buffer.data(), size, format, copy);
    va_end(copy);
    return written;
}
}  // namespace

CWideString::CWideString(const wchar_t* text) {
    const auto value = reinterpret_cast<std::uintptr_t>(text);
    if (value == 0) return;
    if (value <= kLargestResourceId) {
        Load(static_cast<UINT>(value));
        return;
    }
    assign(text);
}

bool CWideString::Load(UINT id) {
    // String-table entries are compiled in as UTF-8 text.
    ResourceData data;
    if (!FindResourceData(id, RT_STRING, data)) return false;
    assign(FromUtf8(std::string(reinterpret_cast<const char*>(data.data), data.size)));
    return true;
}

void CWideString::FormatV(const wchar_t* format, va_list args) {
    std::vector<wchar_t> buffer;
    for (int attempt = 0; attempt < kFormatTries; ++attempt) {
        int written = TryFormat(buffer, FormatBufferSize(attempt), format, args);
        if (written >= 0) {
            assign(buffer.data(), static_cast<std::size_t>(written));
            return;
        }
    }
    // Too long for every try: the output is cut. The bounded formatter does not
    // promise what it leaves behind when it fails, so the whole output is made in
    // a growing stream and its head is kept.
    wchar_t* whole = nullptr;
    std::size_t length = 0;
    FILE* stream = open_wmemstream(&whole, &length);
    int written = -1;
    if (stream) {
        va_list copy;
        va_copy(copy, args);
        written = std::vfwprintf(stream, format, copy);
        va_end(copy);
        std::fclose(stream);
    }
    if (written < 0 || !whole) {
        clear();  // a conversion the formatter cannot make at all
    } else {
        assign(whole, std::min(length, kMaxFormatLength));
    }
    std::free(whole);
}

void CWideString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

int CWideString::ReverseFind(const wchar_t* text) const {
    if (!text || !*text) return static_cast<int>(size());
    std::size_t at = rfind(text);
    return at == npos ? -1 : static_cast<int>(at);
}
