// Owners of the Win32 objects a program makes: a kernel handle (process,
// thread, event, file, mapping, token), a loaded module and a GDI object.
// Each closes what it holds once, when it is reset or destroyed; it cannot be
// copied, and moving hands the object over. Get() lends the raw value to API
// calls, which never close it.
#pragma once

#include <windows.h>

#include <type_traits>

template <typename Traits>
class FwOwned {
public:
    using Value = typename Traits::Value;

    FwOwned() = default;
    explicit FwOwned(Value value) : m_value(value) {}
    ~FwOwned() { Reset(); }
    FwOwned(const FwOwned&) = delete;
    FwOwned& operator=(const FwOwned&) = delete;
    FwOwned(FwOwned&& other) noexcept : m_value(other.Release()) {}
    FwOwned& operator=(FwOwned&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    Value Get() const { return m_value; }
    // False while it holds nothing (or a failed call's invalid value).
    bool IsValid() const { return Traits::IsValid(m_value); }
    explicit operator bool() const { return IsValid(); }

    // Closes what is held and takes `value` instead.
    void Reset(Value value = Traits::Empty())
    {
        Value old = m_value;
        m_value = value;
        if (Traits::IsValid(old))
            Traits::Close(old);
    }
    // Gives the object up without closing it.
    Value Release()
    {
        Value value = m_value;
        m_value = Traits::Empty();
        return value;
    }
    // For an API call that returns the object through a pointer: what is
    // held is closed first.
    Value* Receive()
    {
        Reset();
        return &m_value;
    }

private:
    Value m_value = Traits::Empty();
};

struct FwHandleTraits {
    using Value = HANDLE;
    static HANDLE Empty() { return NULL; }
    // CreateFile and a few others fail with INVALID_HANDLE_VALUE, the rest with NULL.
    static bool IsValid(HANDLE handle) { return handle != NULL && handle != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) { ::CloseHandle(handle); }
};

struct FwModuleTraits {
    using Value = HMODULE;
    static HMODULE Empty() { return NULL; }
    static bool IsValid(HMODULE module) { return module != NULL; }
    static void Close(HMODULE module) { ::FreeLibrary(module); }
};

template <typename T>
struct FwGdiObjectTraits {
    static_assert(std::is_pointer<T>::value, "a GDI handle type such as HFONT or HBITMAP");
    using Value = T;
    static T Empty() { return NULL; }
    static bool IsValid(T object) { return object != NULL; }
    static void Close(T object) { ::DeleteObject(object); }
};

using FwHandle = FwOwned<FwHandleTraits>;
using FwModule = FwOwned<FwModuleTraits>;
// A GDI object the owner made (not a stock object, not one selected into a DC).
template <typename T>
using FwGdiObject = FwOwned<FwGdiObjectTraits<T>>;

// A started process: both handles owned, the ids kept.
struct FwProcess {
    FwHandle hProcess;
    FwHandle hThread;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;

    // Takes over what CreateProcess filled in.
    void Adopt(const PROCESS_INFORMATION& info)
    {
        hProcess.Reset(info.hProcess);
        hThread.Reset(info.hThread);
        dwProcessId = info.dwProcessId;
        dwThreadId = info.dwThreadId;
    }
    // Closes both handles (the process runs on) and forgets the ids.
    void Reset()
    {
        hProcess.Reset();
        hThread.Reset();
        dwProcessId = 0;
        dwThreadId = 0;
    }
};

// The function `name` of a loaded module, as the pointer type Fn; NULL when
// the module is NULL or has no such export.
template <typename Fn>
Fn FwGetProcAddress(HMODULE module, const char* name)
{
    static_assert(std::is_pointer<Fn>::value && std::is_function<typename std::remove_pointer<Fn>::type>::value,
                  "a pointer to a function");
    if (module == NULL)
        return nullptr;
    // The detour through void (*)() is the one cast between function pointer
    // types that says the signature is known to the caller, not mistaken.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}
