#include "app/pages/FileListFiller.h"

#include "app/pages/CQuorvixAddMultipleFilesDlg.h"

CFileListFiller::CFileListFiller(CQuorvixAddMultipleFilesDlg& page)
    : m_page(page), m_lastHandOver(std::chrono::steady_clock::now()) {
    const std::vector<CString> listed = page.m_lstFiles.GetColumnTexts(0);
    m_listed.reserve(listed.size());
    for (const CString& path : listed) m_listed.insert(Key(path));
}

std::wstring CFileListFiller::Key(const CString& path) {
    // MakeLower folds A-Z only, exactly the letters the page's comparison ignores.
    CString key = path;
    return std::move(key.MakeLower());
}

int CFileListFiller::IsNotInList(const CString& path) const { return m_listed.count(Key(path)) ? 0 : 1; }

void CFileListFiller::Append(const CString& path, int position) {
    m_listed.insert(Key(path));
    m_waiting.push_back(path);
    m_position = position;
    if (std::chrono::steady_clock::now() - m_lastHandOver >= kHandOverInterval) Flush();
}

void CFileListFiller::Flush() {
    if (!m_waiting.empty()) m_page.AppendFiles(m_waiting, m_position);
    m_waiting.clear();
    m_lastHandOver = std::chrono::steady_clock::now();
}
