// The monitor nearest to a point, for placing a tooltip on the screen.
#pragma once

#include "framework/coll.h"

class CMonitor : public CObject {
public:
    CMonitor() = default;
    ~CMonitor() override = default;

    // The monitor nearest to `point` (the nearest one when none contains it).
    static CMonitor FromPoint(POINT point);
    CMonitor(const CMonitor& other) : CObject(), m_monitor(other.m_monitor) {}
    CMonitor& operator=(const CMonitor& other)
    {
        m_monitor = other.m_monitor;
        return *this;
    }

    HMONITOR GetHandle() const { return m_monitor; }
    // The whole monitor, not its work area; empty without a monitor.
    void MonitorRect(RECT& rect) const;

private:
    HMONITOR m_monitor = nullptr;
};
