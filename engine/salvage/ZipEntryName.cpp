/*
 * Turns an entry's raw name bytes into a CString, read as UTF-8 when the flag or the bytes allow,
 * otherwise widened byte by byte.
 */
#include "engine/salvage/ZipEntryName.h"

#include "platform/core/TextConversion.h"
#include "platform/core/ZipFormat.h"

namespace zip_salvage {

CString DecodeEntryName(const std::string& nameBytes, std::uint16_t flags) {
    if ((flags & zip_format::kFlagLanguageEncoding) != 0 || IsValidUtf8(nameBytes)) return FromUtf8(nameBytes);
    return WidenBytes(nameBytes);
}

}  // namespace zip_salvage
