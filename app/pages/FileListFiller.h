#pragma once
// How the file-list page's jobs put files into the list. Each control operation
// of a worker is a round trip to the UI thread, and on a busy machine one costs
// tens of microseconds: a job that tested, inserted, showed and scrolled every
// file on its own took seconds for ten thousand files. The filler instead keeps
// the job's own copy of the listed paths for the duplicate test and queues new
// files for the page in batches, a few dozen a second at most, without waiting
// for the UI thread to show them; only a notice and the end steps wait until
// every file taken so far is listed.
#include <chrono>
#include <unordered_set>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/FileIdentity.h"

class CQuorvixAddMultipleFilesDlg;

class CFileListFiller {
public:
    // The longest a file appended waits before the list shows it: about two
    // screen refreshes, so the list still appears to fill file by file.
    static constexpr std::chrono::milliseconds kHandOverInterval{40};

    // Reads the page's listed paths once. While the filler is in use only it
    // changes the list (the page is busy, so the user cannot).
    explicit CFileListFiller(CQuorvixAddMultipleFilesDlg& page);

    // 0 when path names the same file as a listed path, or one appended here
    // (FileIdentity: links and ".." followed, letter case kept apart); else 1 (the
    // page's IsNotInList, on the job's copy).
    int IsNotInList(const CString& path) const;
    // Path counts as listed from now on; the list shows it, and the bar stands at
    // position, soon after the next hand-over, which is made here once it is due.
    void Append(CString path, int position);
    // Returns once every file appended is listed. A job calls it before it shows
    // a notice, so that the user sees the list as it stands at that file, and
    // before its end steps.
    void Flush();

private:
    // Queues what waits for the page to show.
    void HandOver();
    const FileIdentity& IdentityOf(const CString& path) const;

    CQuorvixAddMultipleFilesDlg& m_page;
    std::unordered_set<FileIdentity, FileIdentityHash> m_listed;
    // The path last tested and its identity: a job appends the path it has just
    // tested, and one look at the file system serves both.
    mutable CString m_lastTested;
    mutable FileIdentity m_lastIdentity;
    std::vector<CString> m_waiting;  // appended, not yet handed over
    bool m_handedOver = false;       // files were queued since the list last caught up
    int m_position = 0;              // the bar's position after the last appended
    std::chrono::steady_clock::time_point m_lastHandOver;
};
