#include "core/AppSettings.h"

#include <shlobj.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <cwchar>

#include "core/AVOutputProfileManager.h"
#include "core/IniFile.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/SkinBox.h"
#include "core/Utility.h"
#include "framework/handle.h"
#include "oxctl/edit/OXSysInfo.h"

// Defined before g_AppSettings: objects of one source file are built in the
// order they are defined, so the constructor below finds these ready. (Other
// files' globals would be built in no promised order.)
CString g_strSplitOptionTexts[4] = {L"Infinite", L"(00:10:00)", L"(00:20:00)", L"(00:40:00)"};
CString g_strVideoAspectTexts[2] = {L"Keep Original Aspect", L"Zoom To Full Screen"};
CString g_strDefaultOverlayText;
float g_fZoomX = 1.0f;
float g_fZoomY = 1.0f;

AppSettings g_AppSettings;

namespace {

const wchar_t kGeneral[] = L"General Setting";
const wchar_t kOutput[] = L"Output Setting";
const wchar_t kID3[] = L"ID3";
const wchar_t kRecent[] = L"RecentProfile";
const wchar_t kLanguage[] = L"MultiLanguage";
const wchar_t kDefaultLanguageFile[] = L"English.ini";

// The ID3 genre list has 148 names; 13 is "Pop".
const int kGenreCount = 148;
const int kDefaultGenre = 13;

void SetText(wchar_t* field, const wchar_t* text)
{
    wcsncpy(field, text, MAX_PATH - 1);
    field[MAX_PATH - 1] = L'\0';
}

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

class SettingsReader {
public:
    explicit SettingsReader(const CString& path) : m_path(path) {}

    // FALSE when the key is missing or empty: the field keeps its value. The
    // file may be UTF-16, UTF-8 or ANSI.
    BOOL ReadRaw(const wchar_t* section, const wchar_t* key, CString& value) const
    {
        CString read;
        if (!ReadIniValue(m_path, section, key, read) || read.IsEmpty())
            return FALSE;
        value = read;
        return TRUE;
    }

    BOOL ReadText(const wchar_t* section, const wchar_t* key, wchar_t* field) const
    {
        CString value;
        if (!ReadRaw(section, key, value))
            return FALSE;
        if (value.GetLength() > MAX_PATH - 1) {
            Log(1, L"[Settings] %s/%s is longer than %d characters; kept \"%s\"\n", section, key, MAX_PATH - 1, field);
            return FALSE;
        }
        SetText(field, value);
        return TRUE;
    }

    // A number as _wtoi reads it (text that is no number gives 0), logged
    // when the text was not a number. Values beyond int are clamped to it.
    BOOL ReadInt(const wchar_t* section, const wchar_t* key, int& field) const
    {
        CString value;
        if (!ReadRaw(section, key, value))
            return FALSE;
        field = ToInt(section, key, value);
        return TRUE;
    }

    BOOL ReadInt64(const wchar_t* section, const wchar_t* key, __int64& field) const
    {
        CString value;
        if (!ReadRaw(section, key, value))
            return FALSE;
        field = _wtoi64(value);
        if (!IsNumber(value))
            Log(1, L"[Settings] %s/%s \"%s\" is not a number; read as %I64d\n", section, key, (LPCWSTR)value, field);
        return TRUE;
    }

    // An on/off setting: only "0" and "1" count (the program writes nothing
    // else); any other text keeps the field and is logged.
    BOOL ReadFlag(const wchar_t* section, const wchar_t* key, int& field) const
    {
        CString value;
        if (!ReadRaw(section, key, value))
            return FALSE;
        CString trimmed = value;
        trimmed.Trim();
        if (trimmed != L"0" && trimmed != L"1") {
            Log(1, L"[Settings] %s/%s \"%s\" is not 0 or 1; kept %d\n", section, key, (LPCWSTR)value, field);
            return FALSE;
        }
        field = trimmed == L"1" ? 1 : 0;
        return TRUE;
    }

    // Reads a number and keeps it inside low..high; a value outside becomes
    // `replacement`, and the replacement is logged.
    BOOL ReadRanged(const wchar_t* section, const wchar_t* key, int& field, int low, int high, int replacement) const
    {
        int value = 0;
        if (!ReadInt(section, key, value))
            return FALSE;
        if (value < low || value > high) {
            Log(1, L"[Settings] %s/%s %d is outside %d..%d; using %d\n", section, key, value, low, high, replacement);
            value = replacement;
        }
        field = value;
        return TRUE;
    }

private:
    static BOOL IsNumber(const CString& text)
    {
        CString trimmed = text;
        trimmed.Trim();
        int i = (trimmed.GetLength() > 0 && (trimmed[0] == L'-' || trimmed[0] == L'+')) ? 1 : 0;
        if (i >= trimmed.GetLength())
            return FALSE;
        for (; i < trimmed.GetLength(); ++i) {
            if (trimmed[i] < L'0' || trimmed[i] > L'9')
                return FALSE;
        }
        return TRUE;
    }

    static int ToInt(const wchar_t* section, const wchar_t* key, const CString& text)
    {
        const __int64 wide = _wtoi64(text);
        if (!IsNumber(text))
            Log(1, L"[Settings] %s/%s \"%s\" is not a number; read as %I64d\n", section, key, (LPCWSTR)text, wide);
        if (wide < INT_MIN || wide > INT_MAX) {
            Log(1, L"[Settings] %s/%s \"%s\" is out of range; read as %d\n", section, key, (LPCWSTR)text,
                wide < 0 ? INT_MIN : INT_MAX);
            return wide < 0 ? INT_MIN : INT_MAX;
        }
        return static_cast<int>(wide);
    }

    CString m_path;
};

CString SettingsPath()
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    return CString(folder) + L"Settings.ini";
}

// TRUE when both times fall on the same local calendar date. A time that is
// no date (negative, or past what the run-time library can convert) never does.
BOOL SameLocalDate(__int64 a, __int64 b)
{
    struct tm first = {};
    struct tm second = {};
    if (_localtime64_s(&first, &a) != 0 || _localtime64_s(&second, &b) != 0)
        return FALSE;
    return first.tm_year == second.tm_year && first.tm_mon == second.tm_mon && first.tm_mday == second.tm_mday;
}

// A language file name is a plain file name in the language folder.
BOOL IsPlainFileName(const wchar_t* name)
{
    return name[0] != L'\0' && wcspbrk(name, L"\\/:*?\"<>|") == nullptr && wcscmp(name, L".") != 0 &&
           wcscmp(name, L"..") != 0;
}

void WriteText(const wchar_t* section, const wchar_t* key, const wchar_t* text, const CString& path)
{
    WritePrivateProfileStringW(section, key, text, path);
}

void WriteInt(const wchar_t* section, const wchar_t* key, int value, const CString& path)
{
    CString text;
    text.Format(L"%d", value);
    WritePrivateProfileStringW(section, key, text, path);
}

CString RecentKey(int slot)
{
    CString key;
    key.Format(L"%02d", slot);
    return key;
}

}  // namespace

AppSettings::AppSettings()
{
    bShutdownComputer = 0;
    SetText(szOutputFolder, L"C:\\Movalto\\");
    SetText(szDVDFolder, L"C:\\Movalto\\DVD\\");
    bDisableScreenSaver = 1;
    SetText(szTitle, L"Movalto V1.0.1");
    bPreviewQualityInfo = 1;
    nProfileIndex = 0;
    nSplitOption = 0;
    bBurnToDVD = 0;
    SetText(szBurnLabel, L"Movalto");
    bCombine = 0;
    nVideoAspect = 0;
    bDeinterlace = 0;
    SetText(szID3Author, L"Velm Inc.");
    SetText(szID3Album, L"www.velm.example");
    SetText(szID3Genre, L"Pop");
    nID3GenreIndex = 13;
    SetText(szID3Year, L"2012");
    SetText(szID3Comment, L"Made with Movalto, www.velm.example");
    SetText(szID3Track, L"8");
    bSplitVob = 0;
    nMultiTask = 1;
    nMultiThread = 1;
    bConverting = false;
    bStopRequested = 0;
    nBurnSpeed = -1;
    bBurnerReady = 1;
    nBurnEngine = 0;
    nWriterIndex = 0;
    bUpdateDue = 1;
    tLastUpdateCheck = 0;

    // One task and one thread per processor, within the ranges the user can
    // choose from.
    int processors = 1;
    COXSysInfo sysInfo;
    if (sysInfo.CountProcessors(&processors)) {
        nMultiTask = Clamp(processors, kMinTasks, kMaxTasks);
        nMultiThread = Clamp(processors, kMinThreads, kMaxThreads);
    }

    strFontsFolder = GetSpecialFolderText(L"Fonts", CSIDL_FONTS);
    strFontFile = strFontsFolder + L"\\" + L"SimHei.ttf";
    nBurnSpeed = -1;

    g_strDefaultOverlayText = L"Double";
    g_fZoomX = 1.0f;
    g_fZoomY = 1.0f;

    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    strLogFile.Format(L"%s%s\\%s", folder, L"Log", L"VelmLog.txt");
    strTempFolder.Format(L"%s%s", folder, L"temp\\");
    DeleteDirectroy(strTempFolder);
    CreateDirectoryTree(strTempFolder);

    bBurnerReady = 1;
    nBurnEngine = 0;
    nWriterIndex = 0;
    bUpdateDue = 1;
    tLastUpdateCheck = _time64(nullptr);
}

AppSettings::~AppSettings() = default;

void LoadAppSettings()
{
    AppSettings& s = g_AppSettings;
    const CString path = SettingsPath();
    // Every key from one read of the file.
    IniReadScope reads;
    const SettingsReader ini(path);
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    g_ProfileManager.LoadProfiles(folder);

    ini.ReadFlag(kGeneral, L"Shutdown Computer", s.bShutdownComputer);
    ini.ReadText(kGeneral, L"Output Folder", s.szOutputFolder);
    // The program keeps its output folder full and tidy, with its last
    // backslash; an older or hand-edited file may hold it without
    // ("C:\videos" and clip would make "C:\videosclip.mp4"), with "/"
    // ("C:/Videos"), or relative ("Videos\"). The names of a task's files are
    // judged beside the tidy folder: any other spelling would have the
    // encoder's news of them refused.
    SetText(s.szOutputFolder, TidyFolderPath(s.szOutputFolder));
    const size_t length = wcslen(s.szOutputFolder);
    CString dvd;
    if (length > 0 && s.szOutputFolder[length - 1] == L'\\')
        dvd.Format(L"%s%s", s.szOutputFolder, L"DVD");
    else
        dvd.Format(L"%s\\%s", s.szOutputFolder, L"DVD");
    SetText(s.szDVDFolder, dvd);
    ini.ReadFlag(kGeneral, L"Preview quality info", s.bPreviewQualityInfo);
    ini.ReadFlag(kGeneral, L"Disable screen saver", s.bDisableScreenSaver);
    __int64 lastCheck = 0;
    if (ini.ReadInt64(kGeneral, L"Auto Update Last Check Date", lastCheck)) {
        struct tm check = {};
        if (_localtime64_s(&check, &lastCheck) != 0) {
            Log(1, L"[Settings] %s/%s %I64d is not a date; the update check is due\n", kGeneral,
                L"Auto Update Last Check Date", lastCheck);
        } else {
            s.tLastUpdateCheck = lastCheck;
            if (SameLocalDate(lastCheck, _time64(nullptr)))
                s.bUpdateDue = 0;
        }
    }

    wchar_t title[256] = {};
    if (ReadLinkIni(L"Title", title) == 0)
        SetText(s.szTitle, title);
    else
        s.szTitle[0] = L'\0';

    ini.ReadInt(kOutput, L"Profiles Index", s.nProfileIndex);
    g_ProfileManager.SelectByListIndex(s.nProfileIndex);
    ini.ReadFlag(kOutput, L"Combine Setting", s.bCombine);
    ini.ReadFlag(kOutput, L"Burn To DVD", s.bBurnToDVD);
    ini.ReadText(kOutput, L"Burn Label String", s.szBurnLabel);
    ini.ReadRanged(kOutput, L"Split Option", s.nSplitOption, 0, 3, 0);
    ini.ReadRanged(kOutput, L"Video Aspect", s.nVideoAspect, 0, 1, 0);
    ini.ReadFlag(kOutput, L"Deinterlace", s.bDeinterlace);
    // No task or thread at all would convert nothing, and a huge count would
    // start processes without end: both are brought inside the offered range.
    ini.ReadRanged(kOutput, L"MultiTask", s.nMultiTask, AppSettings::kMinTasks, AppSettings::kMaxTasks, s.nMultiTask);
    ini.ReadRanged(kOutput, L"MultiThread", s.nMultiThread, AppSettings::kMinThreads, AppSettings::kMaxThreads,
                   s.nMultiThread);

    ini.ReadText(kID3, L"Author", s.szID3Author);
    ini.ReadText(kID3, L"Album", s.szID3Album);
    ini.ReadText(kID3, L"Genre", s.szID3Genre);
    ini.ReadRanged(kID3, L"GenreIndex", s.nID3GenreIndex, 0, kGenreCount - 1, kDefaultGenre);
    ini.ReadText(kID3, L"Year", s.szID3Year);
    ini.ReadText(kID3, L"Comment", s.szID3Comment);

    for (int slot = 0; slot < AVOutputProfileManager::kRecentCount; ++slot) {
        const CString key = RecentKey(slot);
        int id = 0;
        if (ini.ReadInt(kRecent, key, id)) {
            if (id < -1) {
                Log(1, L"[Settings] %s/%s %d is no profile id; slot left empty\n", kRecent, (LPCWSTR)key, id);
                id = -1;
            }
            g_ProfileManager.SetRecentId(slot, id);
        }
    }

    ini.ReadText(kID3, L"Track", s.szID3Track);

    CString languageValue;
    if (!ReadIniValue(path, kLanguage, kLanguage, languageValue))
        languageValue = kDefaultLanguageFile;
    wchar_t language[256] = {};
    wcsncpy(language, languageValue, 255);
    memset(g_szLanguageFile, 0, sizeof g_szLanguageFile);
    if (language[0] == L'\0') {
        wcscpy(g_szLanguageFile, kDefaultLanguageFile);
    } else if (!IsPlainFileName(language)) {
        Log(1, L"[Settings] %s/%s \"%s\" is not a file name; using %s\n", kLanguage, kLanguage, language,
            kDefaultLanguageFile);
        wcscpy(g_szLanguageFile, kDefaultLanguageFile);
    } else {
        wcsncpy(g_szLanguageFile, language, 511);
    }
}

void SaveAppSettings()
{
    const AppSettings& s = g_AppSettings;
    const CString path = SettingsPath();

    // A file that starts with the UTF-16 mark makes the profile functions keep
    // it UTF-16, so every text survives whatever the code page. A UTF-8 or
    // ANSI file (edited by hand) is made UTF-16 first, keeping what it holds.
    if (FwHandle(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL))) {
        MakeIniFileUtf16(path);
    } else {
        FwHandle file(CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
        if (file) {
            static const BYTE mark[2] = {0xFF, 0xFE};
            DWORD written = 0;
            WriteFile(file.Get(), mark, sizeof mark, &written, NULL);
        }
    }

    WriteInt(kGeneral, L"Shutdown Computer", s.bShutdownComputer != 0, path);
    WriteText(kGeneral, L"Output Folder", s.szOutputFolder, path);
    WriteInt(kGeneral, L"Preview quality info", s.bPreviewQualityInfo != 0, path);
    WriteInt(kGeneral, L"Disable screen saver", s.bDisableScreenSaver != 0, path);
    CString time;
    time.Format(L"%I64d", s.tLastUpdateCheck);
    WriteText(kGeneral, L"Auto Update Last Check Date", time, path);

    WriteInt(kOutput, L"Profiles Index", s.nProfileIndex, path);
    WriteInt(kOutput, L"Combine Setting", s.bCombine != 0, path);
    WriteInt(kOutput, L"Burn To DVD", s.bBurnToDVD != 0, path);
    WriteText(kOutput, L"Burn Label String", s.szBurnLabel, path);
    WriteInt(kOutput, L"Split Option", s.nSplitOption, path);
    WriteInt(kOutput, L"Video Aspect", s.nVideoAspect, path);
    WriteInt(kOutput, L"Deinterlace", s.bDeinterlace, path);
    WriteInt(kOutput, L"MultiTask", s.nMultiTask, path);
    WriteInt(kOutput, L"MultiThread", s.nMultiThread, path);

    WriteText(kID3, L"Author", s.szID3Author, path);
    WriteText(kID3, L"Album", s.szID3Album, path);
    WriteText(kID3, L"Genre", s.szID3Genre, path);
    WriteInt(kID3, L"GenreIndex", s.nID3GenreIndex, path);
    WriteText(kID3, L"Year", s.szID3Year, path);
    WriteText(kID3, L"Comment", s.szID3Comment, path);
    WriteText(kID3, L"Track", s.szID3Track, path);

    for (int slot = 0; slot < AVOutputProfileManager::kRecentCount; ++slot) {
        WriteInt(kRecent, RecentKey(slot), g_ProfileManager.GetRecentId(slot), path);
    }
    WriteText(kLanguage, kLanguage, g_szLanguageFile, path);
}

int ReadLinkIni(const wchar_t* key, wchar_t* value, bool tellUser)
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    const CString path = CString(folder) + L"link.ini";

    CString message;
    const bool exists = FwHandle(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL))
                            .IsValid();
    if (!exists) {
        message.Format(L"%s %s", (LPCWSTR)GetLanguageString(kStrFileNotFound, L"This file cannot be found:"),
                       (LPCWSTR)path);
    } else {
        wchar_t buffer[256] = {};
        if (GetPrivateProfileStringW(L"Link", key, L"", buffer, 256, path) > 0) {
            wcscpy(value, buffer);
            return 0;
        }
        message.Format(L"%s %s", (LPCWSTR)GetLanguageString(kStrFileIncorrect, L"This file lacks a needed entry:"),
                       (LPCWSTR)path);
    }
    if (tellUser)
        SkinMessageBox(message.Left(511), MB_OK);
    return 1;
}
