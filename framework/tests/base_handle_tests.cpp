// The owners of handles, modules and GDI objects close what they hold exactly
// once, hand it over when moved, and the typed export lookup finds functions
// by name.
#include "framework/handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

bool IsOpen(HANDLE handle)
{
    // The call fails for a value that names no open handle. Windows can give a closed value to a
    // new object, so the answer only means something before further handles are opened.
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

}  // namespace

TEST(OwnedHandle, ClosesOnceWhenResetOrDestroyedAndNeverAfterRelease)
{
    HANDLE raw = NULL;
    {
        FwHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        raw = event.Get();
        ASSERT_TRUE(event.IsValid());
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw)) << "destroyed: closed";

    FwHandle first(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE firstRaw = first.Get();
    // The new event is created before the old one is closed, so it can't get the same value and
    // make firstRaw look open.
    first.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_FALSE(IsOpen(firstRaw)) << "reset: the old one is closed";
    EXPECT_TRUE(IsOpen(first.Get()));

    HANDLE kept = first.Release();
    EXPECT_FALSE(first.IsValid());
    EXPECT_TRUE(IsOpen(kept)) << "released: left open for the caller";
    CloseHandle(kept);

    // A failed CreateFile's value counts as nothing held and is never closed.
    FwHandle missing(CreateFileW(L"Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // Get still returns the failure value, not null, so callers must ask IsValid or test the
    // object itself.
    EXPECT_EQ(INVALID_HANDLE_VALUE, missing.Get());
    EXPECT_FALSE(missing);
}

TEST(OwnedHandle, MovingHandsTheObjectOverAndAssigningClosesWhatWasHeld)
{
    FwHandle a(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE raw = a.Get();
    FwHandle b(std::move(a));
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(raw, b.Get());

    FwHandle c(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE cRaw = c.Get();
    // The event c held is closed, and the one that began in a has now passed through b without
    // being closed.
    c = std::move(b);
    EXPECT_FALSE(IsOpen(cRaw));
    EXPECT_EQ(raw, c.Get());
    EXPECT_TRUE(IsOpen(raw));

    // Receive closes what is held before the call fills it in again.
    HANDLE before = c.Get();
    HANDLE* slot = c.Receive();
    EXPECT_FALSE(IsOpen(before));
    EXPECT_FALSE(c.IsValid());
    // GetCurrentProcess gives a pseudo handle; duplicating it makes a real one that has to be
    // closed. It is written through slot straight into c, which owns it without another call.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), slot, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(c.IsValid());

    static_assert(!std::is_copy_constructible<FwHandle>::value, "an owner is never copied");
    static_assert(!std::is_copy_assignable<FwModule>::value, "an owner is never copied");
    static_assert(std::is_nothrow_move_constructible<FwGdiObject<HFONT>>::value, "an owner moves");
}

TEST(OwnedHandle, ProcessModuleAndGdiObject)
{
    FwProcess process;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &info.hProcess, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    info.dwProcessId = GetCurrentProcessId();
    // Adopt takes over the handles in info, so the test doesn't close info.hProcess itself. The
    // zeroed hThread stays an empty owner.
    process.Adopt(info);
    EXPECT_EQ(info.hProcess, process.hProcess.Get());
    EXPECT_FALSE(process.hThread.IsValid());
    process.Reset();
    EXPECT_FALSE(IsOpen(info.hProcess));
    // Reset clears the id along with the handles, so it can't go on naming a process no longer
    // held.
    EXPECT_EQ(0u, process.dwProcessId);

    FwGdiObject<HFONT> font(CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
    HFONT rawFont = font.Get();
    ASSERT_NE(0u, GetObjectType(rawFont));
    font.Reset();
    // GDI objects aren't kernel handles, so their deletion is seen through GetObjectType instead
    // of IsOpen.
    EXPECT_EQ(0u, GetObjectType(rawFont));

    FwModule module(LoadLibraryW(L"version.dll"));
    ASSERT_TRUE(module);
    using SizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    EXPECT_NE(nullptr, FwGetProcAddress<SizeFn>(module.Get(), "GetFileVersionInfoSizeW"));
    // An unknown name and a null module both give a null pointer, so one check by the caller
    // covers both.
    EXPECT_EQ(nullptr, FwGetProcAddress<SizeFn>(module.Get(), "NoSuchExport"));
    EXPECT_EQ(nullptr, FwGetProcAddress<SizeFn>(NULL, "GetFileVersionInfoSizeW"));
}
