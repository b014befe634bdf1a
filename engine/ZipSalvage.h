#pragma once
// The two halves of Zip::Unzip and what they share. Internal to the engine.
#include <cstdint>

#include "engine/Zip.h"
#include "platform/core/File.h"
#include "platform/core/Types.h"

namespace zip_salvage {

// The scan: fills zip.m_HeaderOffsets from the open package of the given length.
// False only when the window buffer cannot be had; nothing has been sent then.
bool ScanPackage(Zip& zip, ULONGLONG packageLength);

// The extraction: writes the entry behind every recorded offset below outFolder.
// Leaves the package open; the caller closes it and sends the final progress.
void ExtractEntries(Zip& zip, const CString& outFolder, ULONGLONG packageLength);

// The progress bar's per-mille value of position in total, truncated toward zero.
WPARAM PerMille(ULONGLONG position, ULONGLONG total);
void SendProgressPosition(HWND window, WPARAM perMille);

// Reads up to count bytes (any size) and returns how many came. Whatever the read
// could not fill is zeroed, so a read cut short by the end of the file or an I/O
// error never leaves stale bytes behind the ones that came.
ULONGLONG ReadUpTo(CFile& file, unsigned char* buffer, ULONGLONG count);

}  // namespace zip_salvage
