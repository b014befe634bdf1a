#pragma once
// Progress positions sent to a window only when its bar can show them.
#include <algorithm>

#include "platform/core/Messages.h"
#include "platform/core/Types.h"

// Each position is a synchronous round trip to the UI thread, and a bar has at
// most some hundreds of pixels: a position is sent only when it lies at least a
// thousandth of the range (and at least one) away from the last one sent. A
// position held back is sent by Finish, so the loop's last position still
// reaches the bar.
class ProgressReporter {
public:
    ProgressReporter(HWND window, LONGLONG range)
        : m_window(window), m_minimumMove(std::max<LONGLONG>(1, range / kSteps)), m_range(range) {}

    // Sends the range and the position 0.
    void Begin() {
        if (m_window) SendMessageW(m_window, WM_PROGRESS_RANGE, 0, static_cast<LPARAM>(m_range));
        Send(0);
    }

    void Report(LONGLONG position) {
        m_pending = position;
        m_hasPending = true;
        if (!m_hasSent || position >= m_lastSent + m_minimumMove || position <= m_lastSent - m_minimumMove)
            Send(position);
    }

    // Sends the last reported position if it was held back.
    void Finish() {
        if (m_hasPending && m_pending != m_lastSent) Send(m_pending);
    }

private:
    static constexpr LONGLONG kSteps = 1000;

    void Send(LONGLONG position) {
        m_lastSent = position;
        m_hasSent = true;
        m_hasPending = false;
        if (m_window) SendMessageW(m_window, WM_PROGRESS_POS, static_cast<WPARAM>(position), 0);
    }

    HWND m_window;
    LONGLONG m_minimumMove;
    LONGLONG m_range;
    LONGLONG m_lastSent = 0;
    LONGLONG m_pending = 0;
    bool m_hasSent = false;
    bool m_hasPending = false;
};
