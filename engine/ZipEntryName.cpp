/*
 * Turns an entry's raw name bytes into text: cut at the first NUL, read as UTF-8 when the
 * language-encoding flag is set or the bytes are valid UTF-8, otherwise widened byte by byte.
 */
#include "engine/ZipEntryName.h"

#include "platform/core/TextConversion.h"
#include "platform/core/ZipFormat.h"

namespace zip_salvage {

CString DecodeEntryName(const std::string& nameBytes, std::uint16_t flags) {
    // With no NUL, find returns npos and substr keeps the whole name.
    const std::string name = nameBytes.substr(0, nameBytes.find('\0'));
    if ((flags & zip_format::kFlagLanguageEncoding) != 0 || IsValidUtf8(name)) return FromUtf8(name);
    return WidenBytes(name);
}

}  // namespace zip_salvage
