// COXSysInfo: questions about the machine. The program asks only for the
// number of processors.
#pragma once

#include <windows.h>

#include "framework/coll.h"

class COXSysInfo : public CObject {
    DECLARE_DYNAMIC(COXSysInfo)
public:
    COXSysInfo() = default;
    ~COXSysInfo() override = default;

    void Serialize(CArchive&) override {}

    // Fills the record with GetSystemInfo.
    void QuerySystemInfo();
    // The number of processors goes to *count; always TRUE (FALSE only for a
    // NULL pointer, which has nowhere to put it).
    BOOL CountProcessors(int* count);

protected:
    SYSTEM_INFO m_sysInfo = {};
};
