// burnbench <folder> <image> [verify]: burns a DVD-Video folder (its VIDEO_TS
// is added as the wrapper adds it) through FoxSDKU32w.dll and waits for the
// job, printing the time from Prepare to the job's end.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "external/burnlib/FoxBurnerApi.h"

namespace {
HANDLE g_done;
std::wstring g_error;
void FOXSDK_CALL onBurnDone(const wchar_t* e, void*)
{
    g_error = e ? e : L"";
}
void FOXSDK_CALL onJobDone(void*)
{
    SetEvent(g_done);
}

int fail(const char* step, int32_t rc)
{
    wchar_t text[2048];
    int32_t size = 2048;
    GetText(rc, text, &size);
    fwprintf(stderr, L"burnbench: %hs failed: 0x%X %ls\n", step, unsigned(rc), text);
    return 1;
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fwprintf(stderr, L"usage: burnbench <folder with VIDEO_TS> <image> [verify]\n");
        return 2;
    }
    std::wstring folder = argv[1], image = argv[2];
    bool verify = argc > 3 && wcscmp(argv[3], L"verify") == 0;
    std::wstring ini = image + L".ini";
    std::string text = "Medium=DVD+R DL\r\nCallLog=off\r\nImagePath=";
    char path[4096];
    WideCharToMultiByte(CP_UTF8, 0, image.c_str(), -1, path, sizeof path, nullptr, nullptr);
    text += std::string(path) + "\r\nStateFile=" + path + ".state\r\n";
    // Without its settings the library would burn its default disc elsewhere
    // (a rewritable one, erased first): a figure of other work.
    HANDLE h = CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    const bool written =
        h != INVALID_HANDLE_VALUE && WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr) && put == text.size();
    const DWORD error = GetLastError();
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    if (!written) {
        fwprintf(stderr, L"burnbench: cannot write the settings %ls (error %lu)\n", ini.c_str(), error);
        return 1;
    }
    // No image from before: the check after the burn then sees this burn's.
    DeleteFileW(image.c_str());
    DeleteFileW((image + L".state").c_str());
    SetEnvironmentVariableW(L"FOXIMG_SETTINGS", ini.c_str());
    g_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    int32_t rc;
    if ((rc = Initialize(FOXSDK_INIT_STRING, 0, 1)))
        return fail("Initialize", rc);
    SetBurnDoneEventCallback(onBurnDone, nullptr);
    SetJobDoneEventCallback(onJobDone, nullptr);
    if ((rc = CreateProject(FOX_PROJECT_DVD_VIDEO, -1)))
        return fail("CreateProject", rc);
    FoxOptions o;
    GetOptions(&o);
    wcscpy(o.szVolumeLabel, L"BENCH");
    o.bVerify = verify ? 1 : 0;
    o.bAutoErase = 1;
    if ((rc = SetOptions(&o)))
        return fail("SetOptions", rc);
    std::wstring videoTs = folder + L"\\VIDEO_TS";
    FoxDirEntry d = {videoTs.c_str(), L"\\", L"*", 0x3F, 1, FOX_ADD_FOLDER};
    if ((rc = AddDir(d)))
        return fail("AddDir", rc);
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    if ((rc = Prepare()))
        return fail("Prepare", rc);
    if ((rc = Burn()))
        return fail("Burn", rc);
    if (WaitForSingleObject(g_done, 30 * 60 * 1000) != WAIT_OBJECT_0) {
        fwprintf(stderr, L"burnbench: no end of job within 30 minutes\n");
        return 1;
    }
    QueryPerformanceCounter(&t1);
    SetBurnDoneEventCallback(nullptr, nullptr);
    SetJobDoneEventCallback(nullptr, nullptr);
    DeInitialize();
    DeleteFileW(ini.c_str());
    DeleteFileW((image + L".state").c_str());
    if (!g_error.empty()) {
        fwprintf(stderr, L"burnbench: burn failed: %ls\n", g_error.c_str());
        return 1;
    }
    if (GetFileAttributesW(image.c_str()) == INVALID_FILE_ATTRIBUTES) {
        fwprintf(stderr, L"burnbench: the burn made no image at %ls\n", image.c_str());
        return 1;
    }
    // The time from Prepare to the job's end, for bench/pair's --figure burn.
    wprintf(L"figure burn %.6f\n", double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart));
    return 0;
}
