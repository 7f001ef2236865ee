#include "core/OwnMessages.h"

#include <unordered_map>

namespace {

struct Held {
    SRWLOCK lock = SRWLOCK_INIT;
    std::unordered_map<const void*, UINT> records;
};

class Exclusive {
public:
    explicit Exclusive(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~Exclusive() { ReleaseSRWLockExclusive(&m_lock); }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

private:
    SRWLOCK& m_lock;
};

Held& Table()
{
    static Held* held = new Held();  // used until the last thread ends
    return *held;
}

}  // namespace

namespace OwnMessages {

void Hold(const void* record, UINT message)
{
    if (record == nullptr)
        return;
    Held& held = Table();
    Exclusive guard(held.lock);
    held.records[record] = message;
}

bool Take(const void* record, UINT message)
{
    if (record == nullptr)
        return false;
    Held& held = Table();
    Exclusive guard(held.lock);
    auto found = held.records.find(record);
    if (found == held.records.end() || found->second != message)
        return false;
    held.records.erase(found);
    return true;
}

void Drop(const void* record)
{
    Held& held = Table();
    Exclusive guard(held.lock);
    held.records.erase(record);
}

LRESULT Send(HWND window, UINT message, const void* record, WPARAM wParam, LPARAM lParam)
{
    Hold(record, message);
    const LRESULT result = ::SendMessageW(window, message, wParam, lParam);
    Drop(record);
    return result;
}

bool Post(HWND window, UINT message, const void* record, WPARAM wParam, LPARAM lParam)
{
    Hold(record, message);
    if (::PostMessageW(window, message, wParam, lParam))
        return true;
    Drop(record);
    return false;
}

}  // namespace OwnMessages
