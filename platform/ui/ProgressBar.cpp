/*
 * Keeps the range and position in members and copies them to the Qt bar from a single-shot 16 ms
 * timer. Every SetRange or SetPosition within one interval ends in one Show, which reads the
 * latest values.
 */
#include "platform/ui/ProgressBar.h"

#include <algorithm>

namespace {
// About one frame of a 60 Hz screen.
constexpr int kShowIntervalMs = 16;
}  // namespace

CProgressBarWidget::CProgressBarWidget(QWidget* parent) : QProgressBar(parent) {
    setRange(m_low, m_high);
    setValue(m_position);
    setTextVisible(false);
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(kShowIntervalMs);
    QObject::connect(&m_showTimer, &QTimer::timeout, this, [this] { Show(); });
}

void CProgressBarWidget::SetRange(int low, int high) {
    m_low = low;
    m_high = high;
    m_position = std::clamp(m_position, std::min(low, high), std::max(low, high));
    ScheduleShow();
}

int CProgressBarWidget::SetPosition(int position) {
    const int old = m_position;
    m_position = std::clamp(position, std::min(m_low, m_high), std::max(m_low, m_high));
    if (m_position != old) ScheduleShow();
    return old;
}

void CProgressBarWidget::ScheduleShow() {
    // A running timer is left alone rather than restarted, so steady updates still reach the bar
    // every interval instead of waiting for a pause.
    if (!m_showTimer.isActive()) m_showTimer.start();
}

void CProgressBarWidget::Show() {
    // An empty range is shown as an empty bar of one step.
    const int high = m_high > m_low ? m_high : m_low + 1;
    // For example, the range (5, 5) is shown as 5 to 6 with the value 5.
    if (minimum() != m_low || maximum() != high) setRange(m_low, high);
    setValue(m_position);
}
