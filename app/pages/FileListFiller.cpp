#include "app/pages/FileListFiller.h"

#include <cstdint>
#include <utility>

#include "app/pages/CQuorvixAddMultipleFilesDlg.h"

CFileListFiller::CFileListFiller(CQuorvixAddMultipleFilesDlg& page)
    : m_page(page), m_lastHandOver(std::chrono::steady_clock::now()) {
    std::vector<CString> listed = page.m_lstFiles.GetColumnTexts(0);
    m_listed.reserve(listed.size());
    for (CString& path : listed) m_listed.insert(std::move(path));
}

std::size_t CFileListFiller::NoCaseHash::operator()(const CString& path) const {
    // FNV-1a over the text with A-Z taken as a-z, the letters CompareNoCase folds.
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : path) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        hash = (hash ^ static_cast<std::uint32_t>(c)) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

int CFileListFiller::IsNotInList(const CString& path) const { return m_listed.count(path) ? 0 : 1; }

void CFileListFiller::Append(CString path, int position) {
    m_listed.insert(path);
    m_waiting.push_back(std::move(path));
    m_position = position;
    if (std::chrono::steady_clock::now() - m_lastHandOver >= kHandOverInterval) HandOver();
}

void CFileListFiller::HandOver() {
    if (!m_waiting.empty()) {
        m_page.QueueFiles(m_waiting, m_position);
        m_handedOver = true;
    }
    m_lastHandOver = std::chrono::steady_clock::now();
}

void CFileListFiller::Flush() {
    HandOver();
    if (std::exchange(m_handedOver, false)) m_page.ShowQueuedFiles();
}
