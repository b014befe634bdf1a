/*
 * Runs each worker on a std::thread owned by a CWinThread and keeps a global count of running
 * workers. AfxBeginThread raises the count before the thread exists, and the thread lowers it
 * after its procedure returns and its flags are stored. WaitForWorkerThreads sleeps on the
 * condition variable until the count reaches zero.
 */
#include "platform/core/Thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
std::mutex g_runningLock;
std::condition_variable g_runningChanged;
int g_running = 0;
}  // namespace

CWinThread::CWinThread(AFX_THREADPROC procedure, LPVOID parameter)
    : m_thread([this, procedure, parameter] {
          m_exitCode.store(procedure(parameter));
          m_finished.store(true);
          std::lock_guard<std::mutex> guard(g_runningLock);
          --g_running;
          g_runningChanged.notify_all();
      }) {}

CWinThread::~CWinThread() { Join(); }

void CWinThread::Join() {
    // Joining from the thread itself is skipped, since a thread cannot join itself.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int, UINT, DWORD, void*) {
    {
        std::lock_guard<std::mutex> guard(g_runningLock);
        ++g_running;
    }
    return new CWinThread(procedure, parameter);
}

bool WaitForWorkerThreads(int timeoutMs) {
    std::unique_lock<std::mutex> wait(g_runningLock);
    return g_runningChanged.wait_for(wait, std::chrono::milliseconds(timeoutMs), [] { return g_running == 0; });
}
