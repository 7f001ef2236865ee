/*
 * Reads three time-outs in the constructor, sets them to 0, and writes the saved values back in
 * the destructor.
 */
#include "core/DisableScreenSave.h"

CDisableScreenSave::SystemParametersFn CDisableScreenSave::s_pfnSystemParametersInfo = &SystemParametersInfoW;

namespace {
const UINT kGet[3] = {SPI_GETLOWPOWERTIMEOUT, SPI_GETPOWEROFFTIMEOUT, SPI_GETSCREENSAVETIMEOUT};
const UINT kSet[3] = {SPI_SETLOWPOWERTIMEOUT, SPI_SETPOWEROFFTIMEOUT, SPI_SETSCREENSAVETIMEOUT};
}  // namespace

CDisableScreenSave::CDisableScreenSave() : m_pSaved(new UINT[3])
{
    for (int i = 0; i < 3; ++i) {
        // A failed query leaves this 0, so the destructor then writes 0 back for that time-out.
        m_pSaved[i] = 0;
        s_pfnSystemParametersInfo(kGet[i], 0, &m_pSaved[i], 0);
        s_pfnSystemParametersInfo(kSet[i], 0, NULL, 0);
    }
}

CDisableScreenSave::~CDisableScreenSave()
{
    for (int i = 0; i < 3; ++i)
        s_pfnSystemParametersInfo(kSet[i], m_pSaved[i], NULL, 0);
    delete[] m_pSaved;
}
