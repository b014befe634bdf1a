#pragma once
// How the salvage reads an entry's name. Writers that keep original file names
// put UTF-8 in them, with or without the language encoding flag; a name read byte
// by byte would come out as other characters than its relationship target names.
#include <cstdint>
#include <string>

#include "platform/core/CString.h"

namespace zip_salvage {

// The name (which holds no zero byte: such a name is refused before), decoded as
// UTF-8 when flags has the language encoding flag (bit 11) or the bytes are valid
// UTF-8, else widened one byte to one character. Bytes that are not UTF-8 under the flag keep their
// values through the escapes of FromUtf8, so the file written bears them.
CString DecodeEntryName(const std::string& nameBytes, std::uint16_t flags);

}  // namespace zip_salvage
