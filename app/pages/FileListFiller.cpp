/*
 * Batches a job's additions to the file list. The constructor reads the page's first column once
 * into a set of file identities, and duplicates are tested against that set. Appended paths wait
 * and are handed to the page at most every kHandOverInterval. Flush hands over the rest and shows
 * them.
 */
#include "app/pages/FileListFiller.h"

#include <utility>

#include "app/pages/CQuorvixAddMultipleFilesDlg.h"

CFileListFiller::CFileListFiller(CQuorvixAddMultipleFilesDlg& page)
    : m_page(page), m_lastHandOver(std::chrono::steady_clock::now()) {
    for (const CString& path : page.m_lstFiles.GetColumnTexts(0)) m_listed.insert(FileIdentityOf(path));
}

const FileIdentity& CFileListFiller::IdentityOf(const CString& path) const {
    // Only a repeat of the same path reuses the cache; an empty path is looked up every time.
    if (m_lastTested.IsEmpty() || m_lastTested != path) {
        m_lastIdentity = FileIdentityOf(path);
        m_lastTested = path;
    }
    return m_lastIdentity;
}

int CFileListFiller::IsNotInList(const CString& path) const { return m_listed.count(IdentityOf(path)) ? 0 : 1; }

void CFileListFiller::Append(CString path, int position) {
    m_listed.insert(IdentityOf(path));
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
    // The exchange clears the flag, so ShowQueuedFiles runs only when something was queued since
    // the last Flush.
    if (std::exchange(m_handedOver, false)) m_page.ShowQueuedFiles();
}
