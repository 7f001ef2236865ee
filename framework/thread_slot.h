// Internal to the framework: an object per thread, made on first use and
// deleted when its thread ends.
//
// It lives in a fiber-local slot whose callback the system runs at thread
// exit, before the modules hear of it. A C++ thread_local with a destructor
// is not safe here: with emulated thread-locals the runtime may free the
// variable's storage before its destructor runs, and the destructor then
// writes into freed memory.
#pragma once

#include <windows.h>

template <class T>
class FwThreadSlot {
public:
    // This thread's object. Asked for again after the thread's object was
    // deleted (a window the thread left behind ends while the system winds
    // the thread up), a new one is made and kept until the process ends.
    T& Get()
    {
        const DWORD slot = Slot();
        void* value = ::FlsGetValue(slot);
        if (value == nullptr || value == Ended()) {
            value = new T();
            if (slot == FLS_OUT_OF_INDEXES || !::FlsSetValue(slot, value))
                return *Fallback(static_cast<T*>(value));
        }
        return *static_cast<T*>(value);
    }

private:
    static void* Ended() { return reinterpret_cast<void*>(static_cast<UINT_PTR>(1)); }

    static void WINAPI End(void* value)
    {
        if (value == nullptr || value == Ended())
            return;
        // The object stays this thread's while it goes: what its destructor
        // sets off may still ask for it.
        ::FlsSetValue(Slot(), value);
        delete static_cast<T*>(value);
        ::FlsSetValue(Slot(), Ended());
    }

    static DWORD Slot()
    {
        static const DWORD slot = ::FlsAlloc(&End);
        return slot;
    }

    // Without a slot each thread keeps its object until the process ends.
    static T* Fallback(T* made)
    {
        thread_local T* kept = nullptr;
        if (kept == nullptr)
            kept = made;
        else
            delete made;
        return kept;
    }
};
