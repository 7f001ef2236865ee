/*
 * Keeps one table of messages in flight for the whole process, behind a single lock: a map from
 * record address to message, and a list of requests compared by value. The sending side enters an
 * item before it calls Windows, the handler removes it, and the sender clears what is left after a
 * send or a failed post. The lock is released before SendMessageW or PostMessageW runs, so a
 * handler on any thread can take its item meanwhile.
 */
#include "core/OwnMessages.h"

#include <unordered_map>
#include <vector>

namespace {

struct Request {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Request& other) const
    {
        return window == other.window && message == other.message && wParam == other.wParam && lParam == other.lParam;
    }
};

// Requests a window never took (it went before its queue was read) would
// stay for good: past this many the oldest go.
const size_t kMaxRequests = 256;

struct Held {
    SRWLOCK lock = SRWLOCK_INIT;
    std::unordered_map<const void*, UINT> records;
    std::vector<Request> requests;  // oldest first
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
    // An address held again gets the new message in place of the old one.
    held.records[record] = message;
}

bool Take(const void* record, UINT message)
{
    if (record == nullptr)
        return false;
    Held& held = Table();
    Exclusive guard(held.lock);
    auto found = held.records.find(record);
    // A record held for another message stays held, so its proper handler can still take it.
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
    // Does nothing when the handler has already taken the record.
    Drop(record);
    return result;
}

bool Post(HWND window, UINT message, const void* record, WPARAM wParam, LPARAM lParam)
{
    Hold(record, message);
    // After a successful post the handler may already have run and freed the record, so it is not
    // touched again here.
    if (::PostMessageW(window, message, wParam, lParam))
        return true;
    Drop(record);
    return false;
}

namespace {

void HoldRequest(const Request& request)
{
    Held& held = Table();
    Exclusive guard(held.lock);
    // With 256 held, the front one goes before the new one is added; its handler, if it still
    // runs, is then refused.
    if (held.requests.size() >= kMaxRequests)
        held.requests.erase(held.requests.begin());
    held.requests.push_back(request);
}

bool TakeHeldRequest(const Request& request)
{
    Held& held = Table();
    Exclusive guard(held.lock);
    // Removes one match only: the same request posted twice is held twice and can be taken twice.
    for (auto at = held.requests.begin(); at != held.requests.end(); ++at) {
        if (*at == request) {
            held.requests.erase(at);
            return true;
        }
    }
    return false;
}

}  // namespace

bool PostRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Request request = {window, message, wParam, lParam};
    HoldRequest(request);
    if (::PostMessageW(window, message, wParam, lParam))
        return true;
    TakeHeldRequest(request);
    return false;
}

LRESULT SendRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Request request = {window, message, wParam, lParam};
    HoldRequest(request);
    const LRESULT result = ::SendMessageW(window, message, wParam, lParam);
    // Not taken: the window refused it, or did not read it.
    TakeHeldRequest(request);
    return result;
}

bool TakeRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return TakeHeldRequest(Request{window, message, wParam, lParam});
}

}  // namespace OwnMessages
