#pragma once
// Worker threads in the framework's shape: AfxBeginThread(procedure, parameter).
//
// The page that starts a job keeps the returned CWinThread and must stay (with the
// work folder) usable until the thread has ended. Never wait for a running thread
// on the UI thread: the worker may itself be waiting for the UI thread in a sent
// message. Ask IsFinished() (or have the job post a notice from its last step) and
// join only a finished thread.
#include <atomic>
#include <memory>
#include <thread>

#include "platform/core/Types.h"

using LPVOID = void*;
using AFX_THREADPROC = UINT (*)(LPVOID);

constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr DWORD CREATE_SUSPENDED = 0x4;

class CWinThread {
public:
    CWinThread(AFX_THREADPROC procedure, LPVOID parameter);
    ~CWinThread();  // joins: destroy only a finished thread (see above)
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // True once the procedure has returned.
    bool IsFinished() const { return m_finished.load(); }
    UINT ExitCode() const { return m_exitCode.load(); }
    // Waits for the end of the thread. Safe on the UI thread only when IsFinished().
    void Join();

private:
    std::atomic<bool> m_finished{false};
    std::atomic<UINT> m_exitCode{0};
    std::thread m_thread;
};

// Starts procedure(parameter) on a new thread. The caller owns the result (delete it,
// or keep it in a std::unique_ptr, once IsFinished()). Priority, stack size, flags and
// security attributes are accepted for the callers' sake; the thread always starts.
CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, void* securityAttributes = nullptr);

// COM start and stop are kept at their call sites and do nothing here.
using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
inline HRESULT CoInitialize(void*) { return S_OK; }
inline void CoUninitialize() {}

// Waits until every thread started by AfxBeginThread has returned, or timeoutMs
// passed; true when none runs. For the end of the program, after the UI bridge has
// been shut down (so that no worker can wait for the UI thread any more).
bool WaitForWorkerThreads(int timeoutMs);
