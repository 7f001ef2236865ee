#include "core/EncoderProxyPool.h"

#include <process.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>

#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/SkinBox.h"
#include "external/wire/ProxyChannelKey.h"

int g_nNextEncoderId = 0;

namespace {

// Every encoder process signals the one init event: starts never overlap,
// whichever pool or thread starts them.
SRWLOCK g_startLock = SRWLOCK_INIT;

const wchar_t kWatchClass[] = L"MovaltoEncoderPoolWatch";
const UINT_PTR kWatchTimer = 1;
// Posted by a background start that could not create a process.
const UINT kWatchSetupError = WM_APP + 1;

EncoderProxyPool::HandOutHook g_handOutHook = nullptr;
EncoderProxyPool::StartHook g_startHook = nullptr;
unsigned PathAliasWaysFromEnvironment()
{
    wchar_t value[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"MOVALTO_PATH_ALIAS_WAYS", value, 16);
    wchar_t* end = nullptr;
    const unsigned long ways = length > 0 && length < 16 ? wcstoul(value, &end, 10) : 0;
    if (length == 0 || length >= 16 || end == value || *end != L'\0' || ways > EncoderPathAliases::kAllWays)
        return EncoderPathAliases::kAllWays;
    return static_cast<unsigned>(ways);
}

unsigned g_pathAliasWays = PathAliasWaysFromEnvironment();

CString& ProgramFolder()
{
    static CString folder;
    return folder;
}

CString EncoderProxyCommandLine()
{
    const CString& folder = ProgramFolder();
    if (folder.IsEmpty())
        return CString(L"EncoderProxy.exe");
    CString line(L"\"");
    line += folder;
    if (folder.Right(1) != L"\\")
        line += L"\\";
    line += L"EncoderProxy.exe\"";
    return line;
}

// Why a started process has no window: it ended (with the reason its exit
// code gives), or it did not show one in time.
void LogNoWindow(const EncoderProxyClient& client, DWORD limitMs)
{
    if (client.KeyTakenByAnother()) {
        Log(1, L"Encoder proxy id:%d: another program took its channel before it could; ended\n",
            client.GetEncoderId());
        return;
    }
    DWORD code = 0;
    if (!client.HasProcessEnded() || !GetExitCodeProcess(client.GetProcessHandle(), &code)) {
        Log(1, L"Encoder proxy id:%d showed no window within %u ms; ended\n", client.GetEncoderId(), limitMs);
        return;
    }
    if (code == PROXY_EXIT_NO_CHANNEL_KEY)
        Log(1, L"Encoder proxy id:%d ended before its window showed: it was given no channel key (exit code %lu)\n",
            client.GetEncoderId(), code);
    else
        Log(1, L"Encoder proxy id:%d ended before its window showed (exit code %lu)\n", client.GetEncoderId(), code);
}

bool MatchAny(const EncoderProxyClient*, int)
{
    return true;
}
bool MatchId(const EncoderProxyClient* c, int id)
{
    return c->GetEncoderId() == id;
}
bool MatchPreview(const EncoderProxyClient* c, int)
{
    return c->GetState() == PROXY_STATE_PLAYING || c->GetState() == PROXY_STATE_PLAY_PAUSED;
}
bool MatchIdle(const EncoderProxyClient* c, int)
{
    return c->GetState() == PROXY_STATE_IDLE && !c->IsTaken() && !c->HasProcessEnded();
}

}  // namespace

const ProxyCommand* GetProxyReply(const COPYDATASTRUCT* data)
{
    if (data == nullptr || data->lpData == nullptr || data->cbData < sizeof(ProxyCommand)) {
        Log(1, L"Ignored a WM_COPYDATA record of %u bytes: an encoder reply has %u\n",
            data != nullptr && data->lpData != nullptr ? static_cast<unsigned>(data->cbData) : 0u,
            static_cast<unsigned>(sizeof(ProxyCommand)));
        return nullptr;
    }
    return static_cast<const ProxyCommand*>(data->lpData);
}

// Keeps a client from being deleted while a call uses it; a taken one (a
// request that fills the client's record) is also given back.
struct EncoderProxyPool::Pin {
    Pin(EncoderProxyPool* pool, EncoderProxyClient* client, bool taken = false)
        : pool(pool), client(client), taken(taken)
    {}
    ~Pin()
    {
        if (client != nullptr && taken)
            pool->GiveBack(client);
        else if (client != nullptr)
            pool->Unpin(client);
    }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

    EncoderProxyPool* pool;
    EncoderProxyClient* client;
    bool taken;
};

// Marks a start under way, from before the clients it replaces are removed:
// the pool is never seen empty with nothing coming while one is.
struct EncoderProxyPool::StartScope {
    explicit StartScope(EncoderProxyPool* pool) : pool(pool)
    {
        pool->Lock();
        ++pool->m_nStarting;
        pool->Unlock();
    }
    ~StartScope()
    {
        pool->Lock();
        --pool->m_nStarting;
        pool->Unlock();
        WakeAllConditionVariable(&pool->m_startsDone);
    }
    StartScope(const StartScope&) = delete;
    StartScope& operator=(const StartScope&) = delete;

    EncoderProxyPool* pool;
};

EncoderProxyPool::EncoderProxyPool(CWnd* owner) : m_pOwner(owner)
{
    InitializeCriticalSection(&m_lock);
    g_nNextEncoderId = 0;
    CreateWatchWindow();
}

EncoderProxyPool::~EncoderProxyPool()
{
    // A background start uses the pool until it ends: it is let end (its
    // waits are bounded) and joins nothing.
    Lock();
    m_bClosing = true;
    ++m_nGeneration;
    std::vector<HANDLE> topUps;
    topUps.swap(m_endedTopUps);
    if (m_hTopUpThread != NULL)
        topUps.push_back(m_hTopUpThread);
    m_hTopUpThread = NULL;
    const DWORD topUpMs = EncoderProxyClient::GetLimits().initMs +
                          static_cast<DWORD>(m_nWantedCount + 1) * EncoderProxyClient::GetLimits().sendMs + 1000;
    Unlock();
    for (HANDLE topUp : topUps) {
        if (WaitForSingleObject(topUp, topUpMs) != WAIT_OBJECT_0)
            Log(1, L"Encoder pool: a background start did not end within %lu ms\n", topUpMs);
        CloseHandle(topUp);
    }
    if (m_hWatchWnd != NULL) {
        SetWindowLongPtrW(m_hWatchWnd, GWLP_USERDATA, 0);
        KillTimer(m_hWatchWnd, kWatchTimer);
        DestroyWindow(m_hWatchWnd);
        m_hWatchWnd = NULL;
    }
    StopAllEncoderProxies();
    // Nothing uses the pool any more: clients still pinned go as well.
    for (EncoderProxyClient* client : m_retired)
        delete client;
    m_retired.clear();
    DeleteCriticalSection(&m_lock);
}

void EncoderProxyPool::SetProgramFolder(const wchar_t* folder)
{
    ProgramFolder() = folder != nullptr ? folder : L"";
}

// ---------------------------------------------------------------- client lifetime

void EncoderProxyPool::RetireLocked(EncoderProxyClient* client)
{
    if (client->m_nPins == 0) {
        delete client;  // Reset terminates the process
        return;
    }
    // A call still uses it: end the process now, so that call's wait ends,
    // and delete the client when the call is done.
    if (client->m_process.hProcess)
        TerminateProcess(client->m_process.hProcess.Get(), 0);
    client->m_bRetired = true;
    m_retired.push_back(client);
}

void EncoderProxyPool::Unpin(EncoderProxyClient* client)
{
    Lock();
    if (--client->m_nPins == 0 && client->m_bRetired) {
        for (size_t i = 0; i < m_retired.size(); ++i) {
            if (m_retired[i] == client) {
                m_retired.erase(m_retired.begin() + i);
                break;
            }
        }
        delete client;
    }
    Unlock();
}

EncoderProxyClient* EncoderProxyPool::PinWhere(bool (*match)(const EncoderProxyClient*, int), int value, bool take)
{
    EncoderProxyClient* found = nullptr;
    Lock();
    for (EncoderProxyClient* client : m_clients) {
        if (take && client->m_bTaken)
            continue;
        if (match(client, value)) {
            ++client->m_nPins;
            client->m_bTaken = client->m_bTaken || take;
            found = client;
            break;
        }
    }
    Unlock();
    return found;
}

// ---------------------------------------------------------------- starting and removing

bool EncoderProxyPool::StartEncoderProxy()
{
    StartScope starting(this);
    return StartSideBySide(1);
}

void EncoderProxyPool::WaitForStarts()
{
    const EncoderProxyLimits& limits = EncoderProxyClient::GetLimits();
    const DWORD limitMs = limits.initMs + limits.sendMs;
    const DWORD since = GetTickCount();
    Lock();
    while (m_nStarting > 0) {
        const DWORD waited = GetTickCount() - since;
        if (waited >= limitMs)
            break;
        SleepConditionVariableCS(&m_startsDone, &m_lock, limitMs - waited);
    }
    Unlock();
}

bool EncoderProxyPool::StartSideBySide(int count, bool background, unsigned generation)
{
    if (count <= 0)
        return true;
    if (g_startHook != nullptr)
        g_startHook(this);
    const EncoderProxyLimits& limits = EncoderProxyClient::GetLimits();
    const CString commandLine = EncoderProxyCommandLine();

    // Every process of the batch is created first and then each is waited
    // for: they start side by side, where one after the other each would
    // wait for the one before. Ids go in start order, and the clients join
    // the pool in that order up to the first that fails, as if started one
    // by one: the ids after a failure are given out again (but for a failed
    // hello, which comes after the start lock is free).
    AcquireSRWLockExclusive(&g_startLock);
    const int firstId = g_nNextEncoderId;
    std::vector<std::unique_ptr<EncoderProxyClient>> batch;
    for (int i = 0; i < count; ++i)
        batch.emplace_back(new EncoderProxyClient(m_pOwner, firstId + i));
    size_t good = 0;  // clients before this index may join
    bool createFailed = false;
    DWORD createError = 0;
    for (; good < batch.size(); ++good) {
        EncoderProxyClient* client = batch[good].get();
        // Only the first start clears the shared init event: a later one
        // would clear the signal of a process started a moment before.
        bool created = client->CreateProxyProcess(commandLine, good == 0);
        if (!created) {
            // Under heavy load Wine can fail a process start that works a
            // moment later: one more try before the user is told the
            // program is broken.
            Log(1, L"Cannot start %s, error %lu; trying once more\n", static_cast<LPCWSTR>(commandLine),
                GetLastError());
            Sleep(500);
            created = client->CreateProxyProcess(commandLine, good == 0);
        }
        if (!created) {
            createError = GetLastError();
            createFailed = true;
            break;
        }
    }

    // The windows, each among its own process's first thread: the one init
    // event says only that some process has made its window.
    std::vector<bool> found(good, false);
    std::vector<bool> gone(good, false);
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE waits[MAXIMUM_WAIT_OBJECTS];
        DWORD waitCount = 0;
        if (good > 0 && batch[0]->m_hInitEvent)
            waits[waitCount++] = batch[0]->m_hInitEvent.Get();
        for (size_t i = 0; i < good; ++i) {
            if (found[i] || gone[i])
                continue;
            if (batch[i]->LookForProxyWindow())
                found[i] = true;
            // A process whose key another took will never answer: waiting
            // for its window would only hold the start up to the limit.
            else if (batch[i]->HasProcessEnded() || batch[i]->KeyTakenByAnother())
                gone[i] = true;
            else if (waitCount < MAXIMUM_WAIT_OBJECTS)
                waits[waitCount++] = batch[i]->GetProcessHandle();
        }
        const bool waiting = waitCount > (good > 0 && batch[0]->m_hInitEvent ? 1u : 0u);
        if (!waiting || GetTickCount() - start >= limits.initMs)
            break;
        // No messages are dispatched here: replies of other processes wait
        // until the start is done.
        WaitForMultipleObjects(waitCount, waits, FALSE, 50);
    }

    // In start order, up to the first process without its window. A process
    // without its window can take no command: it is ended (the client's
    // destructor terminates it) rather than left running, and so are the
    // ones after it. The id of the one that failed is spent, the later ones
    // are given out again.
    size_t shown = 0;
    while (shown < good && found[shown])
        ++shown;
    if (shown < good) {
        // A process that ended without its key may have ended just before
        // the serving said who took it.
        batch[shown]->StopKeyServing();
        LogNoWindow(*batch[shown], limits.initMs);
    }
    m_bChannelTaken = shown < good && batch[shown]->KeyTakenByAnother();
    const bool allShown = shown == batch.size();
    g_nNextEncoderId = firstId + static_cast<int>(shown) + (allShown ? 0 : 1);
    for (size_t i = shown; i < batch.size(); ++i)
        batch[i].reset();
    ReleaseSRWLockExclusive(&g_startLock);

    // The hellos go out after the start lock is free: while one waits, the
    // thread handles replies sent to it, and a task that ends there starts
    // a process of its own.
    for (size_t i = 0; i < shown; ++i) {
        EncoderProxyClient* client = batch[i].get();
        if (!SendHello(client)) {
            Log(1, L"Encoder proxy id:%d did not take the hello; ended\n", client->GetEncoderId());
            return false;
        }
        client->SetState(PROXY_STATE_IDLE);
        Lock();
        const bool joins = !background || generation == m_nGeneration;
        if (joins)
            m_clients.push_back(batch[i].release());
        Unlock();
        if (!joins) {
            Log(0, L"Encoder proxy id:%d was started for clients removed since; ended\n", client->GetEncoderId());
            return false;
        }
    }

    if (createFailed && shown == good)
        Log(1, L"Cannot start %s, error %lu\n", static_cast<LPCWSTR>(commandLine), createError);
    // Shown without the skin bracket, and after the start lock is free: the
    // box's own loop may start processes. A background start has the
    // owner's thread show it, as a start made there would.
    if (createFailed && shown == good && !m_bOwnerReportsSetupError) {
        if (!background)
            ShowSetupError();
        else if (m_hWatchWnd == NULL || !PostMessageW(m_hWatchWnd, kWatchSetupError, 0, 0))
            Log(1, L"Encoder pool: the setup error could not be told\n");
    }
    return allShown;
}

void EncoderProxyPool::ShowSetupError()
{
    CString text;
    text.Format(
        L"%s\n%s",
        static_cast<LPCWSTR>(GetLanguageString(kStrEncoderSetupError, L"The encoder process could not be started.")),
        static_cast<LPCWSTR>(
            GetLanguageString(kStrReinstallOrContactSupport, L"Please reinstall the software, or contact support.")));
    PlainMessageBox(text);
}

bool EncoderProxyPool::StartEncoderProxies(int n)
{
    StartScope starting(this);
    Lock();
    m_nWantedCount = n;
    m_bPauseHeld = false;
    Unlock();
    StopAllEncoderProxies();
    return StartSideBySide(n);
}

bool EncoderProxyPool::RestartEncoderProxy()
{
    return Restart(false);
}

bool EncoderProxyPool::Restart(bool keepNames)
{
    StartScope starting(this);
    // The one process of probing or a preview: one that ends idle is
    // replaced by one, not by as many as the last run had.
    Lock();
    m_nWantedCount = 1;
    Unlock();
    RemoveAllClients(keepNames);
    return StartEncoderProxy();
}

void EncoderProxyPool::StopAllEncoderProxies()
{
    RemoveAllClients(false);
}

void EncoderProxyPool::RemoveAllClients(bool keepNames)
{
    Lock();
    // A background start asked for before now joins nothing.
    ++m_nGeneration;
    while (!m_clients.empty()) {
        EncoderProxyClient* client = m_clients.front();
        m_clients.erase(m_clients.begin());
        RetireLocked(client);
    }
    EncoderPathAliases* longPaths = m_longPaths.get();
    Unlock();
    // The processes are ended: nothing opens the other names now.
    if (longPaths != nullptr && !keepNames)
        longPaths->RemoveAll();
}

void EncoderProxyPool::SetPathAliasWays(unsigned ways)
{
    g_pathAliasWays = ways != 0 ? ways : static_cast<unsigned>(EncoderPathAliases::kAllWays);
}

CString EncoderProxyPool::PathThatFits(const wchar_t* path, bool mayCopy)
{
    const CString given = path != nullptr ? path : L"";
    if (given.GetLength() <= kEncoderPathMax)
        return given;
    Lock();
    if (!m_longPaths)
        m_longPaths.reset(new EncoderPathAliases(g_AppSettings.strTempFolder, g_pathAliasWays));
    EncoderPathAliases* longPaths = m_longPaths.get();
    Unlock();
    return longPaths->PathForEncoder(given, nullptr, mayCopy);
}

void EncoderProxyPool::RemoveEncoderProxy(int index)
{
    Lock();
    if (index >= 0 && index < static_cast<int>(m_clients.size())) {
        EncoderProxyClient* client = m_clients[index];
        m_clients.erase(m_clients.begin() + index);
        RetireLocked(client);
    }
    Unlock();
}

void EncoderProxyPool::RemoveWhere(bool (*match)(const EncoderProxyClient*, int), int value)
{
    Lock();
    for (size_t i = 0; i < m_clients.size(); ++i) {
        if (match(m_clients[i], value)) {
            EncoderProxyClient* client = m_clients[i];
            m_clients.erase(m_clients.begin() + i);
            RetireLocked(client);
            break;
        }
    }
    Unlock();
}

void EncoderProxyPool::RemoveEncoderProxyById(int encoderId)
{
    RemoveWhere(&MatchId, encoderId);
}

void EncoderProxyPool::EndEncoderProcess(int encoderId)
{
    Pin pin(this, PinWhere(&MatchId, encoderId));
    if (pin.client != nullptr)
        pin.client->EndProcess(EncoderProxyClient::GetLimits().stopMs);
}

void EncoderProxyPool::RemovePreviewProxy()
{
    RemoveWhere(&MatchPreview, 0);
}

bool EncoderProxyPool::ReplaceEncoderProxy(int encoderId)
{
    StartScope starting(this);
    RemoveEncoderProxyById(encoderId);
    return StartSideBySide(GetWantedCount() - GetCount());
}

void EncoderProxyPool::StartEncoderProxiesAsync(int n)
{
    Lock();
    m_nWantedCount = n;
    m_bPauseHeld = false;
    Unlock();
    StopAllEncoderProxies();
    TopUpInBackground();
}

void EncoderProxyPool::ReplaceEncoderProxyAsync(int encoderId)
{
    RemoveEncoderProxyById(encoderId);
    TopUpInBackground();
}

void EncoderProxyPool::TopUpInBackground()
{
    Lock();
    if (m_bClosing) {
        Unlock();
        return;
    }
    m_nTopUpGeneration = m_nGeneration;
    if (m_bTopUpRunning) {
        m_bTopUpAgain = true;
        Unlock();
        return;
    }
    // Counted as a start from now: the pool is never seen empty with
    // nothing coming while the thread gets going.
    m_bTopUpRunning = true;
    ++m_nStarting;
    // The threads of earlier rounds have let go of the pool; one still on
    // its way out is not waited for here but by the destructor.
    if (m_hTopUpThread != NULL)
        m_endedTopUps.push_back(m_hTopUpThread);
    m_hTopUpThread = NULL;
    for (size_t i = 0; i < m_endedTopUps.size();) {
        if (WaitForSingleObject(m_endedTopUps[i], 0) == WAIT_OBJECT_0) {
            CloseHandle(m_endedTopUps[i]);
            m_endedTopUps.erase(m_endedTopUps.begin() + i);
        } else {
            ++i;
        }
    }
    Unlock();
    const HANDLE thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &EncoderProxyPool::TopUpThread, this, CREATE_SUSPENDED, nullptr));
    if (thread == NULL) {
        Log(1, L"Encoder pool: no thread for a background start; started here\n");
        TopUp();
        return;
    }
    Lock();
    m_hTopUpThread = thread;
    Unlock();
    ResumeThread(thread);
}

unsigned __stdcall EncoderProxyPool::TopUpThread(void* pool)
{
    static_cast<EncoderProxyPool*>(pool)->TopUp();
    return 0;
}

void EncoderProxyPool::TopUp()
{
    for (;;) {
        Lock();
        const unsigned generation = m_nTopUpGeneration;
        const int missing =
            m_bClosing || generation != m_nGeneration ? 0 : m_nWantedCount - static_cast<int>(m_clients.size());
        m_bTopUpAgain = false;
        Unlock();
        if (missing > 0)
            StartSideBySide(missing, true, generation);
        Lock();
        if (m_bTopUpAgain && !m_bClosing) {
            Unlock();
            continue;
        }
        m_bTopUpRunning = false;
        --m_nStarting;
        // Woken under the lock: once it is let go the pool may be destroyed.
        WakeAllConditionVariable(&m_startsDone);
        Unlock();
        return;
    }
}

// ---------------------------------------------------------------- finding

bool EncoderProxyPool::HasIdleProxy()
{
    Lock();
    bool found = false;
    for (EncoderProxyClient* client : m_clients)
        found = found || MatchIdle(client, 0);
    Unlock();
    return found;
}

bool EncoderProxyPool::AnyProxyConverting()
{
    Lock();
    bool found = false;
    for (EncoderProxyClient* client : m_clients)
        found = found || client->GetState() == PROXY_STATE_CONVERTING || client->GetState() == PROXY_STATE_PAUSED;
    Unlock();
    return found;
}

bool EncoderProxyPool::AnyProxyStopping()
{
    Lock();
    bool found = false;
    for (EncoderProxyClient* client : m_clients)
        found = found || (client->GetState() == PROXY_STATE_STOPPING && client->m_bStopPending.load());
    Unlock();
    return found;
}

bool EncoderProxyPool::HasOrIsStartingProxy()
{
    Lock();
    const bool any = !m_clients.empty() || m_nStarting > 0;
    Unlock();
    return any;
}

bool EncoderProxyPool::IsStartingProxy()
{
    Lock();
    const bool starting = m_nStarting > 0;
    Unlock();
    return starting;
}

bool EncoderProxyPool::IsPauseHeld()
{
    Lock();
    const bool held = m_bPauseHeld;
    Unlock();
    return held;
}

bool EncoderProxyPool::AnyPausedLocked() const
{
    for (const EncoderProxyClient* client : m_clients) {
        if (client->GetState() == PROXY_STATE_PAUSED ||
            (client->m_bTaken && client->m_nDeferredCommand == PROXY_CMD_PAUSE))
            return true;
    }
    return false;
}

bool EncoderProxyPool::GetPreviewProxy(EncoderProxyClient** client)
{
    bool found = false;
    Lock();
    for (EncoderProxyClient* c : m_clients) {
        if (MatchPreview(c, 0)) {
            if (client != nullptr)
                *client = c;
            found = true;
            break;
        }
    }
    Unlock();
    return found;
}

int EncoderProxyPool::GetPreviewState()
{
    EncoderProxyClient* client = nullptr;
    Lock();
    int state = GetPreviewProxy(&client) ? client->GetState() : PROXY_STATE_NONE;
    Unlock();
    return state;
}

int EncoderProxyPool::GetPreviewContext()
{
    EncoderProxyClient* client = nullptr;
    Lock();
    int context = GetPreviewProxy(&client) ? client->GetPlayContext() : 0;
    Unlock();
    return context;
}

int EncoderProxyPool::GetCount()
{
    Lock();
    int count = static_cast<int>(m_clients.size());
    Unlock();
    return count;
}

int EncoderProxyPool::GetWantedCount()
{
    Lock();
    int count = m_nWantedCount;
    Unlock();
    return count;
}

EncoderProxyClient* EncoderProxyPool::FindClient(int encoderId)
{
    EncoderProxyClient* found = nullptr;
    Lock();
    for (EncoderProxyClient* client : m_clients) {
        if (client->GetEncoderId() == encoderId) {
            found = client;
            break;
        }
    }
    Unlock();
    return found;
}

// ---------------------------------------------------------------- handing out a task

void EncoderProxyPool::SetHandOutHook(HandOutHook hook)
{
    g_handOutHook = hook;
}

void EncoderProxyPool::SetStartHook(StartHook hook)
{
    g_startHook = hook;
}

bool EncoderProxyPool::GetIdleProxy(EncoderProxyClient** client)
{
    EncoderProxyClient* found = nullptr;
    Lock();
    for (EncoderProxyClient* c : m_clients) {
        if (MatchIdle(c, 0)) {
            ++c->m_nPins;
            c->m_bTaken = true;
            found = c;
            break;
        }
    }
    Unlock();
    if (found == nullptr)
        return false;
    if (client != nullptr)
        *client = found;
    else
        GiveBack(found);
    return true;
}

bool EncoderProxyPool::HandOutTask(EncoderProxyClient* client, int row)
{
    bool sent = false;
    if (client->GetRecord().nEventType != PROXY_CMD_CONVERT) {
        Log(1, L"[error] Encoder proxy id:%d holds no convert command for row %d.\n", client->GetEncoderId(), row);
    } else {
        // Converting before the record goes out: the process may answer
        // while it is being sent.
        client->SetState(PROXY_STATE_CONVERTING);
        client->SetJobRow(row);
        client->BeginTaskLines();
        client->m_dwNewsTick.store(GetTickCount());
        if (g_handOutHook != nullptr)
            g_handOutHook(this, client);
        sent = client->SendRecord();
        if (!sent) {
            Log(1, L"[error] Encoder proxy id:%d did not take the task of row %d.\n", client->GetEncoderId(), row);
            client->SetState(PROXY_STATE_FAILED);
        }
    }
    Release(client, sent);
    return sent;
}

void EncoderProxyPool::GiveBack(EncoderProxyClient* client)
{
    Release(client, false);
}

void EncoderProxyPool::Release(EncoderProxyClient* client, bool taskSent)
{
    Lock();
    client->m_bTaken = false;
    int command = client->m_nDeferredCommand;
    client->m_nDeferredCommand = 0;
    // A task that ended already, or never went out, has nothing to stop.
    if (!taskSent || client->GetState() != PROXY_STATE_CONVERTING) {
        // Nor anything to pause: a pause that waited for it alone holds
        // nothing now, and would hold the run until pressed again.
        if (command == PROXY_CMD_PAUSE && !AnyPausedLocked())
            m_bPauseHeld = false;
        command = 0;
    }
    if (command != 0)
        client->CommandState(command == PROXY_CMD_STOP ? PROXY_STATE_STOPPING : PROXY_STATE_PAUSED);
    Unlock();
    if (command != 0)
        client->SendCommand(command);
    Unpin(client);
}

// ---------------------------------------------------------------- commands

int EncoderProxyPool::PauseConversions()
{
    std::vector<EncoderProxyClient*> targets;
    int newState = 0;
    // A task being handed out counts as converting, or as paused once a
    // pause waits for it; it gets its command after it is sent.
    auto stateOf = [](const EncoderProxyClient* client) {
        const int state = client->GetState();
        if (!client->m_bTaken || (state != PROXY_STATE_IDLE && state != PROXY_STATE_CONVERTING))
            return state;
        if (client->m_nDeferredCommand == PROXY_CMD_STOP)
            return static_cast<int>(PROXY_STATE_STOPPING);
        return static_cast<int>(client->m_nDeferredCommand == PROXY_CMD_PAUSE ? PROXY_STATE_PAUSED
                                                                              : PROXY_STATE_CONVERTING);
    };
    std::vector<EncoderProxyClient*> handedOut;
    Lock();
    for (int from : {PROXY_STATE_CONVERTING, PROXY_STATE_PAUSED}) {
        for (EncoderProxyClient* client : m_clients) {
            if (stateOf(client) != from)
                continue;
            if (client->m_bTaken) {
                handedOut.push_back(client);
            } else {
                ++client->m_nPins;
                targets.push_back(client);
            }
        }
        if (!targets.empty() || !handedOut.empty()) {
            newState = from == PROXY_STATE_CONVERTING ? PROXY_STATE_PAUSED : PROXY_STATE_CONVERTING;
            break;
        }
    }
    for (EncoderProxyClient* client : targets)
        client->CommandState(newState);
    for (EncoderProxyClient* client : handedOut)
        client->m_nDeferredCommand = newState == PROXY_STATE_PAUSED ? PROXY_CMD_PAUSE : 0;
    m_bPauseHeld = newState == PROXY_STATE_PAUSED;
    Unlock();
    for (EncoderProxyClient* client : targets) {
        Pin pin(this, client);
        client->SendCommand(PROXY_CMD_PAUSE);
    }
    return newState;
}

void EncoderProxyPool::StopAllConversions()
{
    std::vector<EncoderProxyClient*> targets;
    Lock();
    m_bPauseHeld = false;
    for (EncoderProxyClient* client : m_clients) {
        const int state = client->GetState();
        if (client->m_bTaken) {
            // Stopped right after its task is sent.
            client->m_nDeferredCommand = PROXY_CMD_STOP;
        } else if (state == PROXY_STATE_CONVERTING || state == PROXY_STATE_PAUSED) {
            client->CommandState(PROXY_STATE_STOPPING);
            ++client->m_nPins;
            targets.push_back(client);
        }
    }
    Unlock();
    for (EncoderProxyClient* client : targets) {
        Pin pin(this, client);
        client->SendCommand(PROXY_CMD_STOP);
    }
}

void EncoderProxyPool::SendPlaybackControl(int type, float value)
{
    Pin pin(this, PinWhere(&MatchPreview, 0));
    EncoderProxyClient* client = pin.client;
    if (client == nullptr)
        return;
    if (type == PLAY_SEEK || type == PLAY_CAPTURE)
        client->SetState(PROXY_STATE_PLAYING);
    else if (type == PLAY_PAUSE_TOGGLE)
        client->SetState(client->GetState() == PROXY_STATE_PLAYING ? PROXY_STATE_PLAY_PAUSED : PROXY_STATE_PLAYING);
    // A record of its own: a capture may be filling the client's.
    client->SendPlayControl(type, value);
}

bool EncoderProxyPool::PlayPreview(int jobRow, const wchar_t* path, HWND window, const wchar_t* screenshotFolder,
                                   int playContext, int fileFormat, const char* videoCodec, int audioStreamId)
{
    const CString media = PathThatFits(path);
    EncoderProxyClient* client = nullptr;
    if (media.IsEmpty() || !GetIdleProxy(&client))
        return false;
    client->SetState(PROXY_STATE_PLAYING);
    client->SetJobRow(jobRow);
    client->SetPlayContext(playContext);
    Log(0, L"start play media screenshotpath:%s.\n", screenshotFolder != nullptr ? screenshotFolder : L"");
    client->ClearRecord(PROXY_CMD_PLAY);
    client->m_nSeek.store(0);  // the process's new player numbers its seeks afresh
    ProxyPlayBody& play = client->GetRecord().play;
    lstrcpynW(play.szMediaFile, media, PROXY_PATH_CHARS);
    play.nWindow = HandleToLong(window);
    lstrcpynW(play.szScreenshotFolder, screenshotFolder != nullptr ? screenshotFolder : L"", PROXY_PATH_CHARS);
    play.nFileFormat = fileFormat;
    lstrcpynA(play.szVideoCodec, videoCodec != nullptr ? videoCodec : "", sizeof play.szVideoCodec);
    play.nAudioStreamId = audioStreamId;
    const bool sent = client->SendRecord();
    GiveBack(client);
    if (sent)
        return true;
    // Told after the caller's own handling is done, as a failure of the
    // encoder during playback would be.
    HWND owner = FwHwndOf(m_pOwner);
    if (owner != NULL)
        PostPlayFailed(owner);
    return false;
}

bool EncoderProxyPool::CaptureScreenShot(CString& path)
{
    Pin pin(this, PinWhere(&MatchPreview, 0, true), true);
    if (pin.client == nullptr)
        return false;
    return pin.client->CaptureScreenShot(path);
}

bool EncoderProxyPool::ProbeMediaFile(const wchar_t* path, const wchar_t* secondPath, ProxyMediaInfoBody* info,
                                      bool* pathTooLong)
{
    const wchar_t* name = path != nullptr ? path : L"";
    if (pathTooLong != nullptr)
        *pathTooLong = false;
    // A probe reads a little of the file: it is never copied whole for it.
    const CString media = PathThatFits(path, false);
    if (media.IsEmpty()) {
        // Only a path too long for the commands is ever without a name.
        if (pathTooLong != nullptr)
            *pathTooLong = name[0] != L'\0';
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        // A process that ended while idle is being replaced by the watch.
        WaitForStarts();
        bool ok = false;
        bool taken = false;
        {
            Pin pin(this, PinWhere(&MatchAny, 0, true), true);
            if (pin.client == nullptr) {
                Log(1, L"No encoder proxy to check media file:%s\n", name);
                return false;
            }
            ok = pin.client->ProbeMediaFile(media, secondPath, info, &taken);
        }
        if (ok)
            return true;
        // A process that died (or hung) between two files never saw this
        // one: the file is not to blame until a new process has failed it,
        // which reads it by the same name.
        const bool again = !taken && attempt == 0;
        Restart(again);
        if (!again)
            return false;
        Log(1, L"The encoder process took no media check of %s; checked again by a new one\n", name);
    }
}

bool EncoderProxyPool::GrabMediaImage(const wchar_t* path, const wchar_t* pictureFile, double position, bool* started)
{
    StopAllEncoderProxies();
    const bool processStarted = StartEncoderProxy();
    if (started != nullptr)
        *started = processStarted;
    if (!processStarted)
        return false;
    Pin pin(this, PinWhere(&MatchAny, 0, true), true);
    const CString media = PathThatFits(path);
    if (pin.client == nullptr || media.IsEmpty())
        return false;
    return pin.client->GrabMediaImage(media, pictureFile, position);
}

bool EncoderProxyPool::SendHello(EncoderProxyClient* client)
{
    if (client == nullptr || client->GetProxyWindow() == NULL || !IsWindow(client->GetProxyWindow()))
        return false;
    DWORD processId = 0;
    HWND owner = FwHwndOf(m_pOwner);
    if (owner == NULL || GetWindowThreadProcessId(owner, &processId) == 0)
        processId = GetCurrentProcessId();
    client->ClearRecord(PROXY_CMD_HELLO);
    client->GetRecord().hello.nProcessId = static_cast<int32_t>(processId);
    client->GetRecord().hello.nEncoderId = client->GetEncoderId();
    client->GetRecord().hello.nErrorEvent = client->ShareErrorEvent();
    // A process that refuses the hello (it did not get the channel key) would
    // refuse every command after it.
    DWORD_PTR taken = 0;
    return client->SendRecord(client->GetRecord(), &taken) && taken != 0;
}

// ---------------------------------------------------------------- replies

namespace {

// The process of the reply's sender window; 0 when there is none. The
// WM_COPYDATA sender window is named by the sender itself, so matching it
// keeps out stray and careless senders, not a determined one: the channel key
// does that, and the checks on what a reply names stay where it is read.
DWORD SenderProcess(HWND sender)
{
    DWORD processId = 0;
    if (sender == NULL || GetWindowThreadProcessId(sender, &processId) == 0)
        return 0;
    return processId;
}

}  // namespace

bool EncoderProxyPool::DispatchProxyReply(const ProxyCommand& record, HWND sender, ULONG_PTR key)
{
    int stateBefore = PROXY_STATE_NONE;
    {
        Pin pin(this, PinWhere(&MatchId, record.nEncoderId));
        if (pin.client == nullptr) {
            Log(0, L"Get Bad encoder proxy info encoder id:%d, event type:%d\n", record.nEncoderId, record.nEventType);
            return false;
        }
        const DWORD processId = SenderProcess(sender);
        if (processId == 0 || processId != pin.client->GetProcessId()) {
            Log(1,
                L"Ignored a reply for encoder proxy id:%d, event type:%d, from window 0x%08lx of process %lu: "
                L"not that encoder's window\n",
                record.nEncoderId, record.nEventType, static_cast<unsigned long>(HandleToUlong(sender)),
                static_cast<unsigned long>(processId));
            return false;
        }
        if (key != pin.client->GetChannelKey()) {
            Log(1,
                L"Ignored a reply for encoder proxy id:%d, event type:%d, from window 0x%08lx: "
                L"it lacks that encoder's channel key\n",
                record.nEncoderId, record.nEventType, static_cast<unsigned long>(HandleToUlong(sender)));
            return false;
        }
        stateBefore = pin.client->GetState();
        pin.client->HandleProxyReply(record);
    }
    // A failure reported with no task has no row for the owner to act on:
    // the pool replaces that process itself.
    if (record.nEventType == PROXY_REPLY_EXCEPTION && stateBefore == PROXY_STATE_IDLE)
        ReplaceEncoderProxyAsync(record.nEncoderId);
    return true;
}

bool EncoderProxyPool::DispatchProxyReply(const COPYDATASTRUCT* data, HWND sender)
{
    const ProxyCommand* reply = GetProxyReply(data);
    if (reply == nullptr)
        return false;
    if (reinterpret_cast<uintptr_t>(reply) % alignof(ProxyCommand) != 0) {
        std::unique_ptr<ProxyCommand> copy(new ProxyCommand);
        memcpy(copy.get(), reply, sizeof(ProxyCommand));
        DispatchProxyReply(*copy, sender, data->dwData);
    } else {
        DispatchProxyReply(*reply, sender, data->dwData);
    }
    return true;
}

// ---------------------------------------------------------------- watching the processes

void EncoderProxyPool::CreateWatchWindow()
{
    HINSTANCE instance = GetModuleHandleW(NULL);
    WNDCLASSW cls = {};
    cls.lpfnWndProc = &EncoderProxyPool::WatchWindowProc;
    cls.hInstance = instance;
    cls.lpszClassName = kWatchClass;
    RegisterClassW(&cls);  // already registered by an earlier pool: fine
    m_hWatchWnd = CreateWindowExW(0, kWatchClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, instance, NULL);
    if (m_hWatchWnd == NULL) {
        Log(1, L"Encoder pool: no watch window, error %lu\n", GetLastError());
        return;
    }
    SetWindowLongPtrW(m_hWatchWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(m_hWatchWnd, kWatchTimer, EncoderProxyClient::GetLimits().watchMs, NULL);
}

LRESULT CALLBACK EncoderProxyPool::WatchWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWatchSetupError) {
        EncoderProxyPool* pool = reinterpret_cast<EncoderProxyPool*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (pool != nullptr && !pool->m_bOwnerReportsSetupError)
            pool->ShowSetupError();
        return 0;
    }
    if (message == WM_TIMER && wParam == kWatchTimer) {
        EncoderProxyPool* pool = reinterpret_cast<EncoderProxyPool*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (pool != nullptr)
            pool->CheckProcesses();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void EncoderProxyPool::CheckProcesses()
{
    // A stop still waiting for its end past the limit: the process took the
    // command but its task does not end (hung, or its last reply is lost).
    // Ending the process completes the stop below. A running task whose
    // process has gone silent is hung the same way: its end fails the task.
    // A client being handed a task is its taker's.
    struct Hung {
        EncoderProxyClient* client;
        bool stopping;
    };
    std::vector<Hung> hung;
    Lock();
    for (EncoderProxyClient* client : m_clients) {
        if (client->m_bEndHandled || client->m_bTaken)
            continue;
        const bool stopping = client->IsStopOverdue();
        if (stopping || client->IsTaskSilent()) {
            ++client->m_nPins;
            hung.push_back({client, stopping});
        }
    }
    Unlock();
    const EncoderProxyLimits& limits = EncoderProxyClient::GetLimits();
    for (const Hung& h : hung) {
        Pin pin(this, h.client);
        if (h.stopping)
            Log(1, L"Encoder proxy id:%d did not end its stopped task within %u ms; ended\n", h.client->GetEncoderId(),
                limits.stopMs);
        else
            Log(1, L"Encoder proxy id:%d sent nothing for %u ms during its task; ended\n", h.client->GetEncoderId(),
                limits.silentMs);
        h.client->EndUnresponsiveProcess();
        // Not ended yet: tried again after another full limit, not every tick.
        (h.stopping ? h.client->m_dwStopTick : h.client->m_dwNewsTick).store(GetTickCount());
    }

    std::vector<EncoderProxyClient*> ended;
    Lock();
    for (EncoderProxyClient* client : m_clients) {
        if (!client->m_bEndHandled && !client->m_bTaken && client->HasProcessEnded()) {
            client->m_bEndHandled = true;
            ++client->m_nPins;
            ended.push_back(client);
        }
    }
    Unlock();
    for (EncoderProxyClient* client : ended) {
        const int id = client->GetEncoderId();
        bool replace = false;
        {
            Pin pin(this, client);
            replace = client->GetState() == PROXY_STATE_IDLE;
            HandleProcessEnd(client);
        }
        if (replace)
            ReplaceEncoderProxyAsync(id);
    }
}

// A process that ended by itself (crashed, killed) sent no last reply: its
// end is taken as the failure of whatever it was doing.
void EncoderProxyPool::HandleProcessEnd(EncoderProxyClient* client)
{
    const int state = client->GetState();
    DWORD exitCode = 0;
    GetExitCodeProcess(client->GetProcessHandle(), &exitCode);
    Log(1, L"Encoder proxy id:%d ended by itself, exit code:%lu, encoderstate:%d\n", client->GetEncoderId(), exitCode,
        state);
    switch (state) {
    case PROXY_STATE_CONVERTING:
    case PROXY_STATE_PAUSED: {
        client->SetState(PROXY_STATE_FAILED);
        CString reason;
        reason.Format(L"the encoder process ended during the task (exit code %lu)", exitCode);
        ProxyProgressNotice notice = {};
        notice.nRow = client->GetJobRow();
        notice.nState = PROXY_STATE_FAILED;
        notice.pszReason = reason;
        client->SendNotice(notice);
        break;
    }
    case PROXY_STATE_STOPPING: {
        // Asked to stop and gone: the stop is done, unless its end was
        // already reported.
        if (!client->m_bStopPending.exchange(false))
            break;
        ProxyProgressNotice notice = {};
        notice.nRow = client->GetJobRow();
        notice.nState = PROXY_STATE_STOPPING;
        client->SendNotice(notice);
        break;
    }
    case PROXY_STATE_PLAYING:
    case PROXY_STATE_PLAY_PAUSED: {
        HWND owner = FwHwndOf(m_pOwner);
        if (owner != NULL)
            SendPlayFailed(owner);
        break;
    }
    default:
        // Idle: replaced by the caller. Busy: the waiting request watches the
        // process itself. Finished or failed: the owner replaces it.
        break;
    }
}
