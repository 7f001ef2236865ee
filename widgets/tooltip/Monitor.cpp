/*
 * Finds the monitor nearest a point once, keeps its handle, and asks Windows for its bounds at
 * each call.
 */
#include "widgets/tooltip/Monitor.h"

CMonitor CMonitor::FromPoint(POINT point)
{
    CMonitor monitor;
    monitor.m_monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    return monitor;
}

void CMonitor::MonitorRect(RECT& rect) const
{
    rect = RECT{0, 0, 0, 0};
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (m_monitor && GetMonitorInfoW(m_monitor, &info))
        rect = info.rcMonitor;
}
