// Synchronisation wrappers: named mutexes for the single instance, bounded
// locks across threads, events.
#include "framework/sync.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks the locking classes against real threads, taking an object on one thread and trying it
// from another with a bounded wait. Events and joins fix the order of the threads, so the results
// don't hang on scheduling. UniqueName adds the process id and tick count to a stem, which keeps
// the named mutex apart from one that another running copy of the tests holds.
CString UniqueName(const wchar_t* stem)
{
    CString name;
    name.Format(L"%s-%lu-%lu", stem, GetCurrentProcessId(), GetTickCount());
    return name;
}

}  // namespace

TEST(Sync, NamedMutexReportsThatItAlreadyExists)
{
    const CString name = UniqueName(L"MovaltoFwTestMutex");
    CMutex first(FALSE, name);
    ASSERT_NE(nullptr, first.m_hObject);
    // Clears any earlier error, so the code read below comes from the second constructor. No other
    // call may come between that constructor and GetLastError.
    SetLastError(0);
    CMutex second(FALSE, name);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_NE(nullptr, second.m_hObject);
}

TEST(Sync, LocksWaitWithinTheirLimit)
{
    CMutex mutex;
    CEvent held(FALSE, TRUE), release(FALSE, TRUE);
    std::thread owner([&] {
        CSingleLock lock(&mutex);
        lock.Lock(10000);
        held.SetEvent();
        WaitForSingleObject(release, 10000);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, 10000));
    CSingleLock lock(&mutex);
    // The owner holds the mutex until release is set, so the 20 ms must run out.
    EXPECT_FALSE(lock.Lock(20));
    EXPECT_FALSE(lock.IsLocked());
    release.SetEvent();
    // The owner never unlocks by hand: its own CSingleLock gives the mutex up when the thread's
    // function ends after the release.
    EXPECT_TRUE(lock.Lock(10000));
    EXPECT_TRUE(lock.IsLocked());
    owner.join();
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
}

TEST(Sync, AbandonedMutexCountsAsAcquired)
{
    CMutex mutex;
    std::thread quitter([&] { mutex.Lock(10000); });  // ends while owning it
    quitter.join();
    CSingleLock lock(&mutex);
    EXPECT_TRUE(lock.Lock(10000));
}

TEST(Sync, CriticalSectionTimedLockAndScopedRelease)
{
    CCriticalSection section;
    {
        CSingleLock lock(&section, TRUE);  // uncontended
        EXPECT_TRUE(lock.IsLocked());
        BOOL other = TRUE;
        // This needs a second thread, because a critical section lets its owner enter again. The
        // result starts as TRUE, so only a Lock that timed out can make it FALSE.
        std::thread([&] { other = section.Lock(20); }).join();
        EXPECT_FALSE(other);
    }
    BOOL after = FALSE;
    std::thread([&] {
        after = section.Lock(10000);
        section.Unlock();
    }).join();
    EXPECT_TRUE(after);
}

TEST(Sync, AutoAndManualResetEvents)
{
    CEvent automatic;
    automatic.SetEvent();
    EXPECT_TRUE(automatic.Lock(0));
    // The first Lock used up the signal, so a second with no wait fails.
    EXPECT_FALSE(automatic.Lock(0));

    CEvent manual(FALSE, TRUE);
    manual.SetEvent();
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    manual.ResetEvent();
    EXPECT_FALSE(manual.Lock(0));

    CEvent initially(TRUE);
    EXPECT_TRUE(initially.Lock(0));
}
