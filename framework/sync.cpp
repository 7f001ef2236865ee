/*
 * Puts Win32 waits behind one Lock and Unlock interface and ties them to a scope with CSingleLock.
 * Mutexes and events wait on m_hObject, which the base destructor closes; the critical section
 * leaves that handle null and works on m_sect. CSingleLock notes in m_locked whether it holds the
 * object, which must outlive it.
 */
#include "framework/sync.h"

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)

CSyncObject::~CSyncObject()
{
    if (m_hObject != nullptr)
        ::CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
    if (m_hObject == nullptr)
        return FALSE;
    return ::WaitForSingleObject(m_hObject, timeout) == WAIT_OBJECT_0;
}

// Critical sections

CCriticalSection::CCriticalSection()
{
    ::InitializeCriticalSection(&m_sect);
}

CCriticalSection::~CCriticalSection()
{
    ::DeleteCriticalSection(&m_sect);
}

BOOL CCriticalSection::Lock()
{
    ::EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD timeout)
{
    if (timeout == INFINITE)
        return Lock();
    // Critical sections have no timed wait: poll, yielding, until the limit.
    const ULONGLONG deadline = ::GetTickCount64() + timeout;
    for (;;) {
        // The attempt comes before the time check, so a timeout of 0 still tries once.
        if (::TryEnterCriticalSection(&m_sect))
            return TRUE;
        if (::GetTickCount64() >= deadline)
            return FALSE;
        ::Sleep(1);
    }
}

BOOL CCriticalSection::Unlock()
{
    ::LeaveCriticalSection(&m_sect);
    return TRUE;
}

// Mutexes

CMutex::CMutex(BOOL initiallyOwn, LPCWSTR name, LPSECURITY_ATTRIBUTES security)
{
    // Nothing may run after CreateMutexW: callers read GetLastError().
    m_hObject = ::CreateMutexW(security, initiallyOwn, name);
}

BOOL CMutex::Lock(DWORD timeout)
{
    if (m_hObject == nullptr)
        return FALSE;
    const DWORD result = ::WaitForSingleObject(m_hObject, timeout);
    // An abandoned wait also makes this thread the owner, so it must count as success or nobody
    // would release the mutex.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

BOOL CMutex::Unlock()
{
    return m_hObject != nullptr && ::ReleaseMutex(m_hObject);
}

// Events

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCWSTR name, LPSECURITY_ATTRIBUTES security)
{
    // initiallyOwn is passed as the initial state: TRUE creates the event signalled.
    m_hObject = ::CreateEventW(security, manualReset, initiallyOwn, name);
}

BOOL CEvent::SetEvent()
{
    return m_hObject != nullptr && ::SetEvent(m_hObject);
}
BOOL CEvent::ResetEvent()
{
    return m_hObject != nullptr && ::ResetEvent(m_hObject);
}
BOOL CEvent::PulseEvent()
{
    return m_hObject != nullptr && ::PulseEvent(m_hObject);
}

// Single lock

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_object(object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

BOOL CSingleLock::Lock(DWORD timeout)
{
    if (m_object == nullptr)
        return FALSE;
    // A second Lock does not acquire again, so one Unlock is enough.
    if (!m_locked)
        m_locked = m_object->Lock(timeout);
    return m_locked;
}

BOOL CSingleLock::Unlock()
{
    if (m_object == nullptr || !m_locked)
        return TRUE;
    // If the release fails, m_locked stays TRUE and the destructor tries again.
    m_locked = !m_object->Unlock();
    return !m_locked;
}
