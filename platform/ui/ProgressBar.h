#pragma once
// The widget behind a progress control. It keeps the system's range and position
// itself (a range (n, n) stays a range, where Qt would show a busy indicator) and
// shows them on the bar at most once per screen refresh: a job may report its
// position hundreds of thousands of times, and Qt's bar repaints at once on most
// of them.
#include <QProgressBar>
#include <QTimer>

class CProgressBarWidget : public QProgressBar {
public:
    explicit CProgressBarWidget(QWidget* parent);

    int Low() const { return m_low; }
    int High() const { return m_high; }
    int Position() const { return m_position; }
    // The position is clamped into the range; SetPosition returns the one it replaced.
    void SetRange(int low, int high);
    int SetPosition(int position);

private:
    void ScheduleShow();
    void Show();

    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
    QTimer m_showTimer;
};
