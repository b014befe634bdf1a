#include "engine/salvage/Zip.h"

#include <algorithm>
#include <cstring>

#include "engine/salvage/ZipSalvage.h"
#include "platform/core/Messages.h"

Zip::Zip() = default;

Zip::~Zip() = default;

int Zip::Unzip(CString packagePath, CString outFolder) {
    m_HeaderOffsets.clear();
    m_bCentralDirFound = false;
    m_nBytesWritten = 0;
    m_nSpaceUsed = 0;
    // Without sharing: a package that another program is still writing is left
    // alone. Only a regular file is read, and the open never waits (on a FIFO).
    if (!m_File.Open(packagePath, CFile::modeRead | CFile::shareExclusive | CFile::regularFileOnly)) return 0;
    const ULONGLONG packageLength = m_File.GetLength();

    bool scanned = true;
    zip_salvage::UnsettledOffsets unsettled;
    try {
        scanned = zip_salvage::ScanPackage(*this, packageLength, unsettled);
    } catch (...) {
        // Out of memory while recording offsets: the entries found so far are still worth having.
    }
    if (!scanned) {
        m_File.Close();
        return 0;
    }
    bool whole = true;
    try {
        whole = zip_salvage::ExtractEntries(*this, outFolder, packageLength, unsettled);
    } catch (...) {
        // Each entry guards itself; this only keeps anything unforeseen inside the
        // engine, and what it cut short cannot be trusted.
        whole = false;
    }
    m_File.Close();
    zip_salvage::SendProgressPosition(m_hProgressWnd, 1000);
    return whole ? 1 : 0;
}

namespace zip_salvage {

WPARAM PerMille(ULONGLONG position, ULONGLONG total) {
    if (total == 0) return 0;
    const double value = static_cast<double>(position) / static_cast<double>(total) * 1000.0;
    return static_cast<WPARAM>(value);
}

void SendProgressPosition(HWND window, WPARAM perMille) {
    if (window) SendMessageW(window, WM_PROGRESS_POS, perMille, 0);
}

ULONGLONG ReadUpTo(CFile& file, unsigned char* buffer, ULONGLONG count) {
    // CFile reads at most a UINT at a time.
    constexpr ULONGLONG kLargestRead = 1u << 30;
    ULONGLONG done = 0;
    while (done < count) {
        const UINT want = static_cast<UINT>(std::min(count - done, kLargestRead));
        const UINT got = file.Read(buffer + done, want);
        done += got;
        if (got < want) break;
    }
    if (done < count) std::memset(buffer + done, 0, static_cast<std::size_t>(count - done));
    return done;
}

}  // namespace zip_salvage
