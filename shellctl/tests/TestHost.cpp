/*
 * Creates one test window on first use and hands it out with its recordings reset.
 */
#include "shellctl/tests/TestHost.h"

TestHost& SharedHost()
{
    static TestHost* host = [] {
        auto* h = new TestHost;
        h->Make();
        return h;
    }();
    host->m_endEdits.clear();
    host->m_messages.clear();
    host->m_onMessage = nullptr;
    host->Activate();
    return *host;
}
