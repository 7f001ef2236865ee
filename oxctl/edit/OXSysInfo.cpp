/*
 * Counts processors by refilling the stored system record on each call and copying one number from
 * it.
 */
#include "oxctl/edit/OXSysInfo.h"

IMPLEMENT_DYNAMIC(COXSysInfo, CObject)

void COXSysInfo::QuerySystemInfo()
{
    GetSystemInfo(&m_sysInfo);
}

BOOL COXSysInfo::CountProcessors(int* count)
{
    if (count == nullptr)
        return FALSE;
    QuerySystemInfo();
    *count = static_cast<int>(m_sysInfo.dwNumberOfProcessors);
    return TRUE;
}
