#include "dvd/burn/FoxBurner.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <utility>

#include "core/Constants.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/TimeFormat.h"
#include "core/Utility.h"
#include "framework/app.h"
#include "framework/wnd.h"

CFoxBurner g_FoxBurner(nullptr);

namespace {

const wchar_t kNotAvailable[] = L"N/A";
const double kBytesPerMB = 1048576.0;

// Medium types that can be written again; only they count as blank when they
// hold no data, whatever their status says.
bool IsRewritable(int type)
{
    return type == 7 || type == 8 || type == 9 || type == 10 || type == 16;
}

bool IsDualLayer(int type)
{
    return type == 15 || type == 16 || type == 17;
}

// Appends formatted text to buffer[0 .. capacity - 1], cut to the room left.
void AppendFormat(wchar_t* buffer, int capacity, const wchar_t* format, ...)
{
    int used = static_cast<int>(wcsnlen(buffer, static_cast<size_t>(capacity)));
    if (used >= capacity - 1)
        return;
    va_list args;
    va_start(args, format);
    FormatWideV(buffer + used, static_cast<size_t>(capacity - used), format, args);
    va_end(args);
}

void CopyText(wchar_t* buffer, int capacity, const wchar_t* text)
{
    buffer[0] = 0;
    AppendFormat(buffer, capacity, L"%s", text ? text : L"");
}

// A medium record as the library expects it before GetMediumInformation:
// texts "BS_NDEF", doubles -1, every integer -1. The library leaves what it
// does not know (everything but the name when there is no disc).
void FreshMedium(FoxMediumInfo& m)
{
    memset(&m, 0xFF, sizeof m);
    CopyText(m.szMediumName, 25, FOXSDK_NO_MEDIUM);
    m.dFreeBytes = m.dUsedBytes = m.dCapacityBytes = -1.0;
}

// Blank for burning: status 0, or a rewritable disc without data.
bool IsBlankDisc(const FoxMediumInfo& m)
{
    if (m.nStatus == FOX_STATUS_BLANK)
        return true;
    if ((m.nStatus == FOX_STATUS_APPENDABLE || m.nStatus == FOX_STATUS_COMPLETE) && IsRewritable(m.wMediumType))
        return m.dUsedBytes < 0.1;
    return false;
}

CString FormatMB(double bytes)
{
    return FormatDecimal(bytes / kBytesPerMB, 2) + L" MB";
}

void FreshOptions(FoxOptions& o)
{
    memset(&o, 0, sizeof o);
}

// The ISO record before GetISOInfoEx: texts "BS_NDEF", level and character
// set 1, flags and dates 0.
void FreshIso(FoxIsoInfo& iso)
{
    memset(&iso, 0, sizeof iso);
    CopyText(iso.szVolumeSet, 128, FOXSDK_NO_MEDIUM);
    CopyText(iso.szPublisher, 128, FOXSDK_NO_MEDIUM);
    CopyText(iso.szPreparer, 128, FOXSDK_NO_MEDIUM);
    CopyText(iso.szApplication, 128, FOXSDK_NO_MEDIUM);
    CopyText(iso.szCopyrightFile, 37, FOXSDK_NO_MEDIUM);
    CopyText(iso.szAbstractFile, 37, FOXSDK_NO_MEDIUM);
    CopyText(iso.szBibliographicFile, 37, FOXSDK_NO_MEDIUM);
    CopyText(iso.szSystem, 28, FOXSDK_NO_MEDIUM);
    iso.bIsoLevel = 1;
    iso.nCharacterSet = 1;
}

// The ISO record's flag bytes in the order the burner keeps them.
const int kIsoFlagIndex[4] = {1, 0, 2, 3};

class Locked {
public:
    explicit Locked(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~Locked() { LeaveCriticalSection(&m_cs); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

// The application's name; a test program without an application object
// takes its module's name.
CString BurnerAppName()
{
    CString name = GetAppNameString();
    if (!name.IsEmpty())
        return name;
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    name = GetFileNameFromPath(path);
    int dot = name.ReverseFind(L'.');
    return dot > 0 ? name.Left(dot) : name;
}

CFoxBurner* Self(void* user)
{
    return static_cast<CFoxBurner*>(user);
}

const wchar_t* OrNull(const wchar_t* text)
{
    return text ? text : L"null";
}

}  // namespace

// ---------------------------------------------------------------------------
// struDeviceDiscInfo

struDeviceDiscInfo::struDeviceDiscInfo() : WriteSpeed(10)
{
    Reset();
}

struDeviceDiscInfo::~struDeviceDiscInfo() = default;

void struDeviceDiscInfo::Reset()
{
    typeName = L"No Info";
    ReadSpeed = kNotAvailable;
    WriteSpeed.RemoveAll();
    SupportDVDR = SupportDVDRW = SupportDVDRDL = 0;
    SupportDVDPlusR = SupportDVDPlusRW = SupportDVDPlusRDL = 0;
    type = L"No Disk";
    totleSpace = kNotAvailable;
    nCapacityMB = 0;
    usedSpace = kNotAvailable;
    m_bD9 = 0;
    DiscIsInserted = 0;
    CanSupport = 0;
    CanErase = 0;
    isEmpty = 0;
}

// ---------------------------------------------------------------------------
// Construction, owner, results

CFoxBurner::CFoxBurner(CWnd* owner)
    : m_nState(kIdle), m_pOwner(owner), m_bOptionOn(0), m_bRockRidge(0), m_bFinalize(0), m_bEject(0), m_bOptionOff(0),
      m_bAutoErase(0), m_nIsoFlags{0, 0, 0, 0}, m_strDiscPath(L"\\"), m_nStartClock(0), m_szStatus{}, m_nPercent(0),
      m_nProjectType(FOX_PROJECT_DATA), m_Devices{}, m_nDeviceCount(0), m_chCurrentDevice(0), m_nSpeedIndex(0),
      m_bJobSucceeded(0), m_bJobEnded(false), m_bInJob(false), m_dwLastEvent(0), m_dwStallMs(10 * 60 * 1000),
      m_dwAbortGraceMs(60 * 1000)
{
    InitializeCriticalSection(&m_lock);
}

CFoxBurner::~CFoxBurner()
{
    DeleteCriticalSection(&m_lock);
}

void CFoxBurner::SetOwner(CWnd* owner)
{
    Locked l(m_lock);
    m_pOwner = owner;
}

void CFoxBurner::ReleaseOwner(CWnd* owner)
{
    Locked l(m_lock);
    if (m_pOwner == owner)
        m_pOwner = nullptr;
}

CString CFoxBurner::GetStatusText() const
{
    Locked l(m_lock);
    return CString(m_szStatus);
}

CString CFoxBurner::GetFailureText() const
{
    Locked l(m_lock);
    return m_strFailure;
}

CString CFoxBurner::BurnFailedText() const
{
    CString text = GetLanguageString(kStrBurnFailed, L"Burn failed");
    const CString why = GetFailureText();
    if (!why.IsEmpty())
        text += L": " + why;
    return text;
}

void CFoxBurner::SetFailure(const CString& text)
{
    Locked l(m_lock);
    m_strFailure = text;
}

int CFoxBurner::GetState() const
{
    Locked l(m_lock);
    return m_nState;
}

void CFoxBurner::SetWaitLimits(DWORD stallMs, DWORD abortGraceMs)
{
    m_dwStallMs = stallMs;
    m_dwAbortGraceMs = abortGraceMs;
}

BOOL CFoxBurner::CheckResult(int result, const wchar_t* step)
{
    if (result == 0) {
        Log(0, L"%s successful;\n", step);
        return TRUE;
    }
    wchar_t text[2048] = {};
    int32_t size = 2048;
    if (::GetText(result, text, &size) != 0)
        text[0] = 0;
    text[2047] = 0;
    Log(0, L"%s failed, errCode=0X%X, chError = %s;\n", step, static_cast<unsigned>(result), text);
    CString failure(text);
    if (failure.IsEmpty())
        failure.Format(L"error 0X%X", static_cast<unsigned>(result));
    SetFailure(failure);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Initialisation and events

int CFoxBurner::InitBurner(int projectType)
{
    m_strVolumeLabel = g_strMakerName;
    m_nProjectType = projectType;

    if (!CheckResult(::Initialize(FOXSDK_INIT_STRING, 0, 1), L"[CFoxBurner]::InitBurner -> Initialize"))
        return 0;
    if (!CreateEvents() || !SetEvents())
        return 0;
    if (!CheckResult(::SetLanguage(L"Default", L"Burning.lng"), L"[CFoxBurner]::InitBurner -> SetLanguage"))
        return 0;
    CheckResult(::EnableImageDevice(0), L"[CFoxBurner]::InitBurner -> EnableImageDevice");
    if (!CheckResult(::CreateProject(m_nProjectType, -1), L"[CFoxBurner]::InitBurner -> CreateProject"))
        return 0;

    FoxOptions options;
    FreshOptions(options);
    if (!CheckResult(::GetOptions(&options), L"[CFoxBurner]::InitBurner -> GetOptions"))
        return 0;
    m_bEject = 1;
    m_bOptionOn = 1;
    m_bRockRidge = 0;
    m_bFinalize = 0;
    m_bOptionOff = 0;
    m_bAutoErase = 1;
    CopyText(options.szVolumeLabel, 128, m_strVolumeLabel.Left(127));
    options.bVerify = static_cast<uint8_t>(m_bOptionOn);
    options.bFinalize = static_cast<uint8_t>(m_bFinalize);
    options.bReserved30F = 0;
    options.bReserved310 = 0;
    options.bReserved311 = static_cast<uint8_t>(m_bOptionOff);
    options.nWriteMethod = 0x400000;
    options.bEject = static_cast<uint8_t>(m_bEject);
    options.bAutoErase = static_cast<uint8_t>(m_bAutoErase);
    options.bRockRidge = static_cast<uint8_t>(m_bRockRidge);
    if (!CheckResult(::SetOptions(&options), L"[CFoxBurner]::InitBurner -> SetOptions"))
        return 0;

    FoxIsoInfo iso;
    FreshIso(iso);
    if (!CheckResult(::GetISOInfoEx(&iso), L"[CFoxBurner]::InitBurner -> GetISOInfoEx"))
        return 0;
    for (int i = 0; i < 4; ++i)
        m_nIsoFlags[i] = iso.bFlags[kIsoFlagIndex[i]];

    m_strVolumeLabel = g_strMakerName;
    return 1;
}

int CFoxBurner::CreateEvents()
{
    struct Named {
        FwHandle* handle;
        const wchar_t* suffix;
        const wchar_t* error;
    } events[] = {
        {&m_eventBurnProcess, L"m_eventBurnProcess", L"[FoxBurn] burn event create error"},
        {&m_eventEraseProcess, L"m_eventEraseProcess", L"[FoxBurn] erase event create error"},
    };
    for (const Named& e : events) {
        if (*e.handle)
            continue;
        CString name;
        name.Format(L"%s %s", (LPCWSTR)BurnerAppName(), e.suffix);
        HANDLE h = ::CreateEventW(nullptr, FALSE, FALSE, name);
        if (!h) {
            DWORD code = ::GetLastError();
            wchar_t message[512] = {};
            ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, message, 512,
                             nullptr);
            Log(1, L"%s, name:%s, error:%u, %s\n", e.error, (LPCWSTR)name, static_cast<unsigned>(code), message);
            return 0;
        }
        Locked l(m_lock);
        e.handle->Reset(h);
    }
    return 1;
}

int CFoxBurner::SetEvents()
{
    void* self = this;
    if (!CheckResult(::SetFinalizeEventCallback(&CFoxBurner::OnFinalize, self),
                     L"[CFoxBurner]::SetEvents -> SetFinalizeEventCallback"))
        return 0;
    if (!CheckResult(::SetBurnDoneEventCallback(&CFoxBurner::OnBurnDone, self),
                     L"[CFoxBurner]::SetEvents -> SetBurnDoneEventCallback"))
        return 0;
    if (!CheckResult(::SetJobDoneEventCallback(&CFoxBurner::OnJobDone, self),
                     L"[CFoxBurner]::SetEvents -> SetJobDoneEventCallback"))
        return 0;
    if (!CheckResult(::SetProcessEventCallback(&CFoxBurner::OnProcess, self),
                     L"[CFoxBurner]::SetEvents -> SetProcessEventCallback"))
        return 0;
    if (!CheckResult(::SetInfoTextEventCallback(&CFoxBurner::OnInfoText, 0, self),
                     L"[CFoxBurner]::SetEvents -> SetInfoTextEventCallback"))
        return 0;
    if (!CheckResult(::SetStartVerifyEventCallback(&CFoxBurner::OnStartVerify, self),
                     L"[CFoxBurner]::SetEvents -> SetStartVerifyEventCallback"))
        return 0;
    if (!CheckResult(::SetVerifyFileEventCallback(&CFoxBurner::OnVerifyFile, self),
                     L"[CFoxBurner]::SetEvents -> SetVerifyFileEventCallback"))
        return 0;
    if (!CheckResult(::SetVerifyErrorEventCallback(&CFoxBurner::OnVerifyError, self),
                     L"[CFoxBurner]::SetEvents -> SetVerifyErrorEventCallback"))
        return 0;
    if (!CheckResult(::SetVerifyDoneEventCallback(&CFoxBurner::OnVerifyDone, self),
                     L"[CFoxBurner]::SetEvents -> SetVerifyDoneEventCallback"))
        return 0;
    if (!CheckResult(::SetBurnFileEventCallback(&CFoxBurner::OnBurnFile, self),
                     L"[CFoxBurner]::SetEvents -> SetBurnFileEventCallback"))
        return 0;
    if (!CheckResult(::SetEraseDoneEventCallback(&CFoxBurner::OnEraseDone, self),
                     L"[CFoxBurner]::SetEvents -> SetEraseDoneEventCallback"))
        return 0;
    return 1;
}

void CFoxBurner::RestoreEvents()
{
    ::SetFinalizeEventCallback(nullptr, nullptr);
    ::SetBurnDoneEventCallback(nullptr, nullptr);
    ::SetJobDoneEventCallback(nullptr, nullptr);
    ::SetProcessEventCallback(nullptr, nullptr);
    ::SetInfoTextEventCallback(nullptr, 0, nullptr);
    ::SetStartVerifyEventCallback(nullptr, nullptr);
    ::SetVerifyFileEventCallback(nullptr, nullptr);
    ::SetVerifyErrorEventCallback(nullptr, nullptr);
    ::SetVerifyDoneEventCallback(nullptr, nullptr);
    ::SetBurnFileEventCallback(nullptr, nullptr);
    ::SetEraseDoneEventCallback(nullptr, nullptr);
}

void CFoxBurner::DeInit()
{
    RestoreEvents();
    FwHandle burn, erase;
    {
        // A callback already under way sets the events under the lock: it
        // finds them gone rather than closed. They are closed outside it.
        Locked l(m_lock);
        burn = std::move(m_eventBurnProcess);
        erase = std::move(m_eventEraseProcess);
    }
    burn.Reset();
    erase.Reset();
    ::DeInitialize();
}

// ---------------------------------------------------------------------------
// Drives and discs

void CFoxBurner::SearchDevice()
{
    m_nDeviceCount = 0;
    Log(0, L"[CFoxBurner] Begin Get DVD Writer Info.\n");
    uint8_t ready = 0;
    if (CheckResult(::IsDeviceReady(-1, &ready), L"[CFoxBurner]::SearchDevice -> IsDeviceReady") &&
        CheckResult(::RescanDevices(), L"[CFoxBurner]::SearchDevice -> RescanDevices")) {
        memset(m_Devices, 0, sizeof m_Devices);
        int32_t count = 0;
        if (CheckResult(::GetDevices(m_Devices, &count, 1), L"[CFoxBurner]::SearchDevice -> GetDevices")) {
            // The table has 26 entries; a library that reports more (or a
            // text without its terminator) must not take us past it.
            if (count < 0)
                count = 0;
            if (count > FOXSDK_MAX_DEVICES)
                count = FOXSDK_MAX_DEVICES;
            for (FoxDeviceEntry& d : m_Devices)
                d.szName[49] = 0;
            m_nDeviceCount = count;
            CStringList* list = new CStringList(10);
            for (int i = 0; i < m_nDeviceCount; ++i)
                list->AddTail(CString(m_Devices[i].szName));
            CWnd* owner;
            {
                Locked l(m_lock);
                owner = m_pOwner;
            }
            if (!owner || !OwnMessages::Post(owner->GetSafeHwnd(), WM_BURNER_DEVICE_LIST, list,
                                             reinterpret_cast<WPARAM>(list), 0)) {
                Log(0, L"[CFoxBurner] No owner window took the writer list.\n");
                delete list;
            }
        }
    }
    Log(0, L"[CFoxBurner] End Get DVD Writer Info.\n");
}

void CFoxBurner::SetCurrentDevice(int index)
{
    if (index < 0 || index >= m_nDeviceCount) {
        Log(0, L"[CFoxBurner] SetCurrentDevice iIndex:%d output range, deviceNumber:%d.\n", index, m_nDeviceCount);
        index = 0;
    }
    wchar_t letter = m_Devices[index].szName[0];
    Log(0, L"[CFoxBurner] SetCurrentDevice: index:%d, name:%c.\n", index, letter);
    m_chCurrentDevice = letter;
    CheckResult(::SetBurnDevice(letter), L"[CFoxBurner]::SetCurrentDevice -> SetBurnDevice");
}

int CFoxBurner::GetDeviceDiscInfo(struDeviceDiscInfo* info)
{
    info->Reset();
    uint8_t ready = 0;
    if (!CheckResult(::IsDeviceReady(-1, &ready), L"[CFoxBurner]::GetDeviceDiscInfo -> IsDeviceReady"))
        return 1;

    wchar_t vendor[9] = {}, product[17] = {}, revision[5] = {};
    if (!CheckResult(::GetDeviceInformation(-1, vendor, product, revision),
                     L"[CFoxBurner]::GetDeviceDiscInfo -> GetDeviceInformation"))
        return 1;
    vendor[8] = product[16] = revision[4] = 0;
    info->typeName.Format(L"%c %s %s %s", m_chCurrentDevice, product, vendor, revision);

    info->WriteSpeed.RemoveAll();
    FoxSpeedEntry speeds[FOXSDK_MAX_SPEEDS];
    for (FoxSpeedEntry& s : speeds) {
        memset(&s, 0, sizeof s);
        s.fFactor = -1.0f;
        s.nSpeed = -1;
    }
    int32_t count = FOXSDK_MAX_SPEEDS;
    BOOL speedsRead = CheckResult(::GetPossibleBurnSpeeds(-1, speeds, &count),
                                  L"[CFoxBurner]::GetDeviceDiscInfo -> GetPossibleBurnSpeeds");
    if (!speedsRead || count <= 0) {
        info->WriteSpeed.AddTail(CString(kNotAvailable));
        if (!speedsRead)
            return 1;
    } else {
        if (count > FOXSDK_MAX_SPEEDS)
            count = FOXSDK_MAX_SPEEDS;
        for (int i = 0; i < count; ++i) {
            info->WriteSpeed.AddTail(FormatDecimal(speeds[i].fFactor, 2) + L"X");
        }
    }
    m_nSpeedIndex = 0;

    int32_t readKB = 0;
    float readFactor = 0.0f;
    if (!CheckResult(::GetMaxReadSpeed(-1, &readKB), L"[CFoxBurner]::GetDeviceDiscInfo -> GetMaxReadSpeed") ||
        !CheckResult(::ConvertSpeedFromKBPerSec(readKB, &readFactor),
                     L"[CFoxBurner]::GetDeviceDiscInfo -> ConvertSpeedFromKBPerSec"))
        return 1;
    info->ReadSpeed = FormatDecimal(readFactor, 2) + L"X";

    FoxCapsHandle caps = nullptr;
    if (!CheckResult(::GetDeviceCapabilitiesHandle(-1, &caps),
                     L"[CFoxBurner]::GetDeviceDiscInfo -> GetDeviceCapabilitiesHandle"))
        return 1;
    struct Capability {
        uint32_t low, high;
        int* flag;
    } capabilities[] = {
        {FOX_CAP_LOW_DVD_R, 0, &info->SupportDVDR},
        {FOX_CAP_LOW_DVD_RW, 0, &info->SupportDVDRW},
        {FOX_CAP_LOW_DVD_R_DL, 0, &info->SupportDVDRDL},
        {FOX_CAP_LOW_DVD_PLUS_R, 0, &info->SupportDVDPlusR},
        {FOX_CAP_LOW_DVD_PLUS_RW, 0, &info->SupportDVDPlusRW},
        {0, FOX_CAP_HIGH_DVD_PLUS_R_DL, &info->SupportDVDPlusRDL},
    };
    for (const Capability& c : capabilities) {
        uint8_t supported = 0;
        if (!CheckResult(::AnalyseDeviceCapability(caps, c.low, c.high, &supported),
                         L"[CFoxBurner]::GetDeviceDiscInfo -> AnalyseDeviceCapability"))
            return 1;
        *c.flag = supported == 1 ? 1 : 0;
    }

    FoxMediumInfo medium;
    FreshMedium(medium);
    if (!CheckResult(::GetMediumInformation(-1, &medium), L"[CFoxBurner]::GetDeviceDiscInfo -> GetMediumInformation"))
        return 1;
    medium.szMediumName[24] = 0;
    info->DiscIsInserted = wcscmp(medium.szMediumName, FOXSDK_NO_MEDIUM) != 0 ? 1 : 0;
    if (info->DiscIsInserted) {
        info->type.Format(L"%s ", medium.szMediumName);
        // Without a disc the library leaves the sizes at -1: "N/A" says more
        // than "-0.00 MB".
        if (medium.dUsedBytes >= 0.0)
            info->usedSpace = FormatMB(medium.dUsedBytes);
        if (medium.dFreeBytes >= 0.0) {
            info->totleSpace = FormatMB(medium.dFreeBytes);
            info->nCapacityMB = static_cast<int>(medium.dFreeBytes / kBytesPerMB);
        }
    } else {
        info->type = L"No Medium ";
    }
    info->m_bD9 = IsDualLayer(medium.wMediumType) ? 1 : 0;

    // A rewritable disc with data can be written once it is erased, so it is
    // supported though not empty; only a write-once disc with data is not.
    if (medium.nStatus == FOX_STATUS_BLANK) {
        info->CanSupport = 1;
        info->isEmpty = 1;
    } else if ((medium.nStatus == FOX_STATUS_APPENDABLE || medium.nStatus == FOX_STATUS_COMPLETE) &&
               IsRewritable(medium.wMediumType)) {
        info->CanSupport = 1;
        info->isEmpty = medium.dUsedBytes < 0.1 ? 1 : 0;
    }

    switch (medium.wMediumType) {
    case 7:
    case 8:
    case 10: info->CanErase = 1; break;
    case 9: info->CanErase = info->SupportDVDRW; break;
    case 16: info->CanErase = info->SupportDVDPlusRW; break;
    default: info->CanErase = 0; break;
    }
    return 1;
}

void CFoxBurner::SetCurSelWriteSpeed(int index)
{
    Log(0, L"[CFoxBurner]::SetCurSelWriteSpeed, index:%d.\n", index);
    m_nSpeedIndex = index;
}

int CFoxBurner::GetCurSelWriteSpeed(int* speed)
{
    uint8_t ready = 0;
    if (!CheckResult(::IsDeviceReady(-1, &ready), L"[CFoxBurner]::GetCurSelWriteSpeed -> IsDeviceReady"))
        return 0;
    FoxSpeedEntry speeds[FOXSDK_MAX_SPEEDS];
    for (FoxSpeedEntry& s : speeds) {
        memset(&s, 0, sizeof s);
        s.fFactor = -1.0f;
        s.nSpeed = -1;
    }
    int32_t count = FOXSDK_MAX_SPEEDS;
    BOOL read = CheckResult(::GetPossibleBurnSpeeds(-1, speeds, &count),
                            L"[CFoxBurner]::GetCurSelWriteSpeed -> GetPossibleBurnSpeeds");
    if (!read || count <= 0) {
        Log(0, L"[CFoxBurner]::GetCurSelWriteSpeed, size is:%d.\n", read ? count : 0);
        return 0;
    }
    if (count > FOXSDK_MAX_SPEEDS)
        count = FOXSDK_MAX_SPEEDS;
    if (m_nSpeedIndex >= 0 && m_nSpeedIndex < count) {
        *speed = speeds[m_nSpeedIndex].nSpeed;
        Log(0, L"[CFoxBurner]::GetCurSelWriteSpeed, get index:%d, speed:%d.\n", m_nSpeedIndex, *speed);
    } else {
        *speed = 0;
        Log(0,
            L"[CFoxBurner]::GetCurSelWriteSpeed, cur select speed index is %d, has problem, get posible spped "
            L"number:%d. Set BS_MAX_SPEED.\n",
            m_nSpeedIndex, count);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Project and options

void CFoxBurner::SetVolumeLabel(const CString& label)
{
    m_strVolumeLabel = label.GetLength() > 127 ? label.Left(127) : label;
}

int CFoxBurner::AddFolder(const CString& folder)
{
    SetFailure(CString());
    if (!CheckResult(::ClearAll(), L"[CFoxBurner]::AddFolder -> ClearAll"))
        return 0;
    m_strDiscPath = L"\\";
    FoxDirEntry dir;
    memset(&dir, 0, sizeof dir);
    dir.lpszSourceDir = folder;
    dir.lpszDestination = m_strDiscPath;
    dir.lpszFileMask = L"*";
    dir.nAttributeMask = 0x3F;
    dir.bRecursive = 1;
    dir.nAddMode = FOX_ADD_FOLDER;
    return CheckResult(::AddDir(dir), L"[CFoxBurner]::AddFolder -> AddDir") ? 1 : 0;
}

void CFoxBurner::SetPathField(const CString& path)
{
    m_strDiscPath = path;
}

int CFoxBurner::UpdateOptions()
{
    FoxOptions options;
    FreshOptions(options);
    CheckResult(::GetOptions(&options), L"[CFoxBurner]::UpdateOptions -> GetOptions");
    CopyText(options.szVolumeLabel, 128, m_strVolumeLabel.Left(127));
    options.bVerify = static_cast<uint8_t>(m_bOptionOn);
    options.bFinalize = static_cast<uint8_t>(m_bFinalize);
    options.bReserved311 = static_cast<uint8_t>(m_bOptionOff);
    options.bEject = static_cast<uint8_t>(m_bEject);
    options.bAutoErase = static_cast<uint8_t>(m_bAutoErase);
    options.bRockRidge = static_cast<uint8_t>(m_bRockRidge);
    Log(0,
        L"[CFoxBurner]::UpdateOptions, SetOptions, SetVolume:%s, Eject:%d, Finalize:%d, RockRidgeFileSyste:%d, "
        L"Verify:%d, AutoErase:%d.\n",
        options.szVolumeLabel, m_bEject, m_bFinalize, m_bRockRidge, m_bOptionOn, m_bAutoErase);
    int result = ::SetOptions(&options);
    CheckResult(result, L"[CFoxBurner]::UpdateOptions -> SetOptions");

    if (m_nProjectType == 2 || m_nProjectType == 7 || m_nProjectType == 9) {
        FoxIsoInfo iso;
        FreshIso(iso);
        CheckResult(::GetISOInfoEx(&iso), L"[CFoxBurner]::UpdateOptions -> GetISOInfoEx");
        for (int i = 0; i < 4; ++i)
            iso.bFlags[kIsoFlagIndex[i]] = static_cast<uint8_t>(m_nIsoFlags[i]);
        result = ::SetISOInfoEx(&iso);
        CheckResult(result, L"[CFoxBurner]::UpdateOptions -> SetISOInfoEx");
    }
    return result;
}

// ---------------------------------------------------------------------------
// Jobs

bool CFoxBurner::BeginJob(const wchar_t* who)
{
    if (m_bInJob) {
        // Reached from a message dispatched while a job waits.
        Log(1, L"[CFoxBurner]::%s, a burn or erase is still running.\n", who);
        return false;
    }
    WaitForPreviousJob();
    Locked l(m_lock);
    m_nPercent = 0;
    if (m_eventBurnProcess)
        ::ResetEvent(m_eventBurnProcess.Get());
    if (m_eventEraseProcess)
        ::ResetEvent(m_eventEraseProcess.Get());
    return true;
}

int CFoxBurner::Burn()
{
    if (!BeginJob(L"Burn"))
        return 0;

    FoxMediumInfo medium;
    FreshMedium(medium);
    if (!CheckResult(::GetMediumInformation(-1, &medium), L"[CFoxBurner]::Burn -> GetMediumInformation"))
        return 0;
    bool blank = IsBlankDisc(medium);
    if (blank)
        m_bAutoErase = 0;
    else if ((medium.nStatus == FOX_STATUS_APPENDABLE || medium.nStatus == FOX_STATUS_COMPLETE) &&
             IsRewritable(medium.wMediumType))
        m_bAutoErase = 1;

    int speed = 0;
    if (!GetCurSelWriteSpeed(&speed))
        return 0;
    Log(0, L"[CFoxBurner]::Burn -> SetBurnSpeed to %d.\n", speed);
    if (!CheckResult(::SetBurnSpeed(-1, speed), L"[CFoxBurner]::Burn -> SetBurnSpeed"))
        return 0;
    if (UpdateOptions() != 0)
        return 0;
    if (!CheckResult(::Prepare(), L"[CFoxBurner]::Burn -> Prepare"))
        return 0;

    m_nStartClock = static_cast<int>(clock());
    int result = RunJob(
        kBurning, []() -> int { return ::Burn(); }, L"[CFoxBurner]::Burn -> Burn",
        blank ? L"Starting Burn..." : L"Erasing...", m_eventBurnProcess.Get());
    if (result == kJobFailed)
        SaveJobLog(L"Burn");
    return result == kJobSucceeded ? 1 : 0;
}

int CFoxBurner::EraseDisc()
{
    if (!BeginJob(L"EraseDisc"))
        return 0;
    Log(0, L"[CFoxBurner]::EraseDisc -> SetBurnSpeed to Max.\n");
    if (!CheckResult(::SetBurnSpeed(-1, 0), L"[CFoxBurner]::EraseDisc -> SetBurnSpeed"))
        return 0;
    m_nStartClock = static_cast<int>(clock());
    int result = RunJob(
        kErasing, []() -> int { return ::Erase(1, 1); }, L"[CFoxBurner]::EraseDisc -> Erase", L"Erasing...",
        m_eventEraseProcess.Get());
    if (result == kJobFailed)
        SaveJobLog(L"EraseDisc");
    return result == kJobSucceeded ? 1 : 0;
}

int CFoxBurner::RunJob(int state, int (*start)(), const wchar_t* step, const wchar_t* firstStatus, HANDLE event)
{
    if (!event) {
        Log(1, L"%s: the burner is not initialised.\n", step);
        return kJobNotStarted;
    }
    {
        // The job's callbacks may come before the library's call returns:
        // its state and first text are in place (and posted) before.
        Locked l(m_lock);
        m_bJobEnded = false;
        m_bJobSucceeded = 0;
        m_nState = state;
        Touch();
        CopyText(m_szStatus, kStatusChars, firstStatus);
        PostStatusLocked(m_nPercent);
    }
    if (!CheckResult(start(), step)) {
        Locked l(m_lock);
        if (m_nState == state)
            m_nState = kIdle;
        return kJobNotStarted;
    }
    m_bInJob = true;
    int result = WaitForJob(event) ? kJobSucceeded : kJobFailed;
    m_bInJob = false;
    return result;
}

void CFoxBurner::WaitForPreviousJob()
{
    // After its done callback a job still sends job-done, which puts the
    // burner back to idle. Arriving during the next job it would end that
    // job's wait, so a new job starts only once the last one is over.
    DWORD start = ::GetTickCount();
    while (GetState() != kIdle) {
        if (::GetTickCount() - start > kPreviousJobWaitMs) {
            Log(1, L"[CFoxBurner] The previous job did not report its end; going on.\n");
            Locked l(m_lock);
            m_nState = kIdle;
            return;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpMessages();
    }
}

int CFoxBurner::WaitForJob(HANDLE event)
{
    bool abortAsked = false;
    DWORD abortTick = 0;
    for (;;) {
        DWORD waited = ::WaitForSingleObject(event, 50);
        DWORD lastEvent;
        {
            Locked l(m_lock);
            if (m_bJobEnded)
                return m_bJobSucceeded ? 1 : 0;
            lastEvent = m_dwLastEvent;
        }
        if (waited != WAIT_OBJECT_0)
            PumpMessages();
        DWORD now = ::GetTickCount();
        if (!abortAsked && now - lastEvent > m_dwStallMs) {
            // A library that stops reporting must not hold the program forever.
            Log(1, L"[CFoxBurner] No word from the burning library for %u ms; aborting the job.\n",
                static_cast<unsigned>(now - lastEvent));
            CheckResult(::Abort(), L"[CFoxBurner]::WaitForJob -> Abort");
            abortAsked = true;
            abortTick = now;
        } else if (abortAsked && now - abortTick > m_dwAbortGraceMs) {
            Log(1, L"[CFoxBurner] The burning library did not end the job; giving up the wait.\n");
            Locked l(m_lock);
            m_strFailure = L"the burning library stopped answering";
            m_bJobSucceeded = 0;
            m_nState = kIdle;
            return 0;
        }
    }
}

void CFoxBurner::SaveJobLog(const wchar_t* operation)
{
    // The log folder is not there on a fresh installation.
    CString folder = GetExeLogFolder();
    if (!CreateDirectoryTree(folder))
        Log(1, L"[CFoxBurner]::%s, cannot create the log folder %s.\n", operation, (LPCWSTR)folder);
    CString name = MakeLogFileName();
    Log(0, L"[CFoxBurner]::%s, the job failed; library log file:%s.\n", operation, (LPCWSTR)name);
    CheckResult(::SaveLogToFile(name), L"[CFoxBurner]::SaveLogToFile");
}

CString CFoxBurner::MakeLogFileName()
{
    CString folder = GetExeLogFolder();
    wchar_t stamp[64] = L"";
    time_t now = time(nullptr);
    struct tm* local = localtime(&now);
    if (!local || wcsftime(stamp, 64, L"%Y_%m_%d_%H_%M_%S", local) == 0)
        stamp[0] = 0;
    CString name;
    for (int n = 0; n < 100000; ++n) {
        name.Format(L"%s%s_%d.txt", (LPCWSTR)folder, stamp, n);
        if (::GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES)
            break;
    }
    return name;
}

int CFoxBurner::Abort()
{
    int state = GetState();
    if (state == kAborting)
        return 1;
    if (state != kBurning)
        return 0;
    if (!CheckResult(::Abort(), L"[CFoxBurner]::Abort"))
        return 0;
    Locked l(m_lock);
    // The job may have ended meanwhile; then it stays idle.
    if (m_nState == kBurning)
        m_nState = kAborting;
    return 1;
}

// ---------------------------------------------------------------------------
// Status texts and callbacks

void CFoxBurner::Touch()
{
    m_dwLastEvent = ::GetTickCount();
}

void CFoxBurner::PostStatusLocked(int percent)
{
    if (m_pOwner)
        m_pOwner->PostMessage(WM_BURNER_STATUS, reinterpret_cast<WPARAM>(m_szStatus), percent);
}

void CFoxBurner::SetStatusAndPost(const wchar_t* text, int percent)
{
    Locked l(m_lock);
    Touch();
    CopyText(m_szStatus, kStatusChars, text);
    m_nPercent = percent;
    PostStatusLocked(percent);
}

void CFoxBurner::JobEnded(const wchar_t* error, bool erase)
{
    bool ok = !error || !*error;
    wchar_t text[kStatusChars] = {};
    if (ok) {
        CopyText(text, kStatusChars, erase ? L"Erase Done" : L"Burn Done");
        Log(0, erase ? L"[CFoxBurner] Erase Done Event Callback, successful.\n"
                     : L"[CFoxBurner] Burn Done Event Callback, successful.\n");
    } else {
        SetFailure(error);
        CopyText(text, kStatusChars, erase ? L"Erase Done With Errors, " : L"Burn Done With Errors, ");
        AppendFormat(text, kStatusChars, L"%s", error);
        Log(0,
            erase ? L"[CFoxBurner] Erase Done Event Callback, error:%s.\n"
                  : L"[CFoxBurner] Burn Done Event Callback, error:%s.\n",
            error);
    }
    Locked l(m_lock);
    Touch();
    m_bJobSucceeded = ok ? 1 : 0;
    CopyText(m_szStatus, kStatusChars, text);
    PostStatusLocked(m_nPercent);
    m_nPercent = 0;
    // Whatever the state: a burn that verifies reports its end after the
    // start-verify callback, and the end may come before Burn() returned.
    m_bJobEnded = true;
    HANDLE event = erase ? m_eventEraseProcess.Get() : m_eventBurnProcess.Get();
    if (event)
        ::SetEvent(event);
}

void FOXSDK_CALL CFoxBurner::OnFinalize(void* user)
{
    Log(0, L"[CFoxBurner] Got Finalize Event Callback.\n");
    CFoxBurner* self = Self(user);
    Locked l(self->m_lock);
    self->Touch();
    self->m_nState = kFinalizing;
}

void FOXSDK_CALL CFoxBurner::OnBurnDone(const wchar_t* error, void* user)
{
    Self(user)->JobEnded(error, false);
}

void FOXSDK_CALL CFoxBurner::OnEraseDone(const wchar_t* error, void* user)
{
    Self(user)->JobEnded(error, true);
}

void FOXSDK_CALL CFoxBurner::OnJobDone(void* user)
{
    Log(0, L"[CFoxBurner] Job Done Event Callback.\n");
    CFoxBurner* self = Self(user);
    Locked l(self->m_lock);
    self->Touch();
    self->m_nState = kIdle;
    // A job that ends without its done callback still ends the wait (as failed).
    if (!self->m_bJobEnded) {
        self->m_bJobEnded = true;
        if (self->m_eventBurnProcess)
            ::SetEvent(self->m_eventBurnProcess.Get());
        if (self->m_eventEraseProcess)
            ::SetEvent(self->m_eventEraseProcess.Get());
    }
}

void FOXSDK_CALL CFoxBurner::OnProcess(float percent, float, float, double, double, int32_t, int32_t, void* user)
{
    CFoxBurner* self = Self(user);
    // A value outside 0..100 (or not a number) must not become a wild integer.
    if (!(percent >= 0.0f))
        percent = 0.0f;
    if (percent > 100.0f)
        percent = 100.0f;
    int whole = static_cast<int>(percent);

    int state, shown, started;
    {
        Locked l(self->m_lock);
        self->Touch();
        if (whole == self->m_nPercent)
            return;
        self->m_nPercent = whole != 0 ? whole : 1;
        state = self->m_nState;
        shown = self->m_nPercent;
        started = self->m_nStartClock;
    }

    // The text is built outside the lock (the language lookups read a file)
    // and replaces the shared one in one piece.
    int elapsed = static_cast<int>((clock() - static_cast<clock_t>(started)) / CLOCKS_PER_SEC);
    if (elapsed < 0)
        elapsed = 0;
    int total = elapsed * 100 / shown;
    wchar_t text[kStatusChars] = {};
    bool changed = true;
    if (state == kBurning) {
        AppendFormat(text, kStatusChars, L"%s %s; ",
                     (LPCWSTR)GetLanguageString(kStrWritingData, L"Data written / total time:"),
                     (LPCWSTR)FormatHMS(total));
    } else if (state == kErasing) {
        AppendFormat(text, kStatusChars, L"%s", (LPCWSTR)GetLanguageString(kStrEraseDisc, L"Erase Disc"));
        AppendFormat(text, kStatusChars, L"%s %s; ", (LPCWSTR)GetLanguageString(kStrTotalTime, L"Total Time:"),
                     (LPCWSTR)FormatHMS(total));
    } else {
        changed = false;
    }
    if (changed) {
        AppendFormat(text, kStatusChars, L"%s %s; ", (LPCWSTR)GetLanguageString(kStrElapsedTime, L"Elapsed Time:"),
                     (LPCWSTR)FormatHMS(elapsed));
        AppendFormat(text, kStatusChars, L"%s %s%%", (LPCWSTR)GetLanguageString(kStrFinished, L"Finished:"),
                     (LPCWSTR)FormatDecimal(percent, 2));
    }

    Locked l(self->m_lock);
    if (changed)
        CopyText(self->m_szStatus, kStatusChars, text);
    self->PostStatusLocked(shown);
}

void FOXSDK_CALL CFoxBurner::OnInfoText(const wchar_t* text, int32_t level, void* user)
{
    Log(0, L"[CFoxBurner] Info Text Event Callback, level:%d, context:%s.\n", level, OrNull(text));
    CFoxBurner* self = Self(user);
    Locked l(self->m_lock);
    self->Touch();
}

void FOXSDK_CALL CFoxBurner::OnStartVerify(void* user)
{
    Log(0, L"[CFoxBurner] Start Verify Event Callback.\n");
    CFoxBurner* self = Self(user);
    Locked l(self->m_lock);
    self->m_nState = kVerifying;
    self->Touch();
    CopyText(self->m_szStatus, kStatusChars, L"Start Verify...");
    self->m_nPercent = 100;
    self->PostStatusLocked(100);
}

void FOXSDK_CALL CFoxBurner::OnVerifyFile(const wchar_t* file, void* user)
{
    Log(0, L"[CFoxBurner] Verify File Event Callback, file:%s.\n", OrNull(file));
    CFoxBurner* self = Self(user);
    Locked l(self->m_lock);
    self->Touch();
}

void FOXSDK_CALL CFoxBurner::OnVerifyError(const wchar_t* file, const wchar_t* error, void* user)
{
    Log(0, L"[CFoxBurner] Verify Error Event Callback, file:%s, error:%s.\n", OrNull(file), OrNull(error));
    CFoxBurner* self = Self(user);
    Locked l(self->m_lock);
    self->Touch();
}

void FOXSDK_CALL CFoxBurner::OnVerifyDone(int32_t errors, void* user)
{
    Log(0, L"[CFoxBurner] Verify Done Event Callback, errors:%d.\n", errors);
    wchar_t text[64] = {};
    if (errors == 0)
        CopyText(text, 64, L"Verify successful.");
    else
        AppendFormat(text, 64, L"Verify find %d error.", errors);
    Self(user)->SetStatusAndPost(text, 100);
}

void FOXSDK_CALL CFoxBurner::OnBurnFile(const wchar_t* file, void* user)
{
    Log(0, L"[CFoxBurner] Burn File Event Callback, file:%s.\n", OrNull(file));
    CFoxBurner* self = Self(user);
    Locked l(self->m_lock);
    self->Touch();
}

void LogDeviceDiscInfo(const struDeviceDiscInfo& info)
{
    Log(0,
        L"DVD Device Info Dialog Get Device info Successful \n        DeviceInfo: typename: %s, ReadSpeed:%s, "
        L"WriteSpeed, number:%d, \n        support:%d%d%d%d%d%d\n        DiscInfo: type:%s, totleSpace:%s, "
        L"m_bD9:%d, \n        DiscIsInserted:%d, CanSupport:%d, CanErase:%d, isEmpty:%d\n",
        (const wchar_t*)info.typeName, (const wchar_t*)info.ReadSpeed, static_cast<int>(info.WriteSpeed.GetCount()),
        info.SupportDVDR ? 1 : 0, info.SupportDVDRW ? 1 : 0, info.SupportDVDRDL ? 1 : 0, info.SupportDVDPlusR ? 1 : 0,
        info.SupportDVDPlusRW ? 1 : 0, info.SupportDVDPlusRDL ? 1 : 0, (const wchar_t*)info.type,
        (const wchar_t*)info.totleSpace, info.m_bD9 ? 1 : 0, info.DiscIsInserted ? 1 : 0, info.CanSupport ? 1 : 0,
        info.CanErase ? 1 : 0, info.isEmpty ? 1 : 0);
}
