/*
 * Builds the folder of sample files on the first call to TestFolder and gives the same one back
 * afterwards. MakeSubFolder puts an emptied folder inside it, so a test can add files without
 * changing the shared ones. The link is made through COM, so COM must already be running on the
 * thread that asks first.
 */
#include "shellctl/tests/ShellFixture.h"

#include "tests/support/folders.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdlib>

namespace shelltest {

const wchar_t kUrl[] = L"http://example.com/movalto/page";

// An existing file is emptied first. A short write counts as failure, so true means that every
// byte was written.
bool WriteFile(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok && written == bytes.size();
}

namespace {

bool MakeLink(const std::wstring& path, const std::wstring& target)
{
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return false;
    link->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    if (ok) {
        ok = SUCCEEDED(file->Save(path.c_str(), TRUE));
        file->Release();
    }
    link->Release();
    return ok;
}

Folder Make()
{
    Folder f;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"shellctl_tests_" + std::to_wstring(::GetCurrentProcessId());
    // Process ids are used again, so a folder left by an earlier run may bear the same name and
    // would make the creation below fail.
    testsupport::DeleteTree(path);
    if (!::CreateDirectoryW(path.c_str(), nullptr))
        return f;
    // The shell answers long paths; the tests compare with them.
    wchar_t full[MAX_PATH];
    // This can only be asked once the folder exists. When it fails, the path stays as it was
    // built.
    if (::GetLongPathNameW(path.c_str(), full, MAX_PATH) > 0)
        path = full;
    f.path = path;
    f.plain = path + L"\\plain.txt";
    f.readOnly = path + L"\\readonly.txt";
    f.hidden = path + L"\\hidden.txt";
    f.link = path + L"\\plain shortcut.lnk";
    f.internet = path + L"\\site.url";
    // Written as escapes so that the name doesn't depend on the encoding of the source. A hex
    // escape runs on while hex digits follow, so the character right after one must not be such a
    // digit.
    f.wide = path + L"\\\x0416\x0443\x043A \x4E2D\x6587.txt";
    // Each file is written before its attributes are set, because a read-only or hidden file can't
    // be opened again this way with plain attributes.
    WriteFile(f.plain, "plain");
    WriteFile(f.readOnly, "read only");
    ::SetFileAttributesW(f.readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    WriteFile(f.hidden, "hidden");
    ::SetFileAttributesW(f.hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    MakeLink(f.link, f.plain);
    WriteFile(f.internet, "[InternetShortcut]\r\nURL=http://example.com/movalto/page\r\n");
    WriteFile(f.wide, "wide");
    std::atexit([] { testsupport::DeleteTree(TestFolder().path); });
    return f;
}

}  // namespace

const Folder& TestFolder()
{
    // The language runs this once even when several threads ask together; the others wait for it.
    static const Folder folder = Make();
    return folder;
}

std::wstring MakeSubFolder(const std::wstring& name)
{
    // Anything left under this name is deleted, so two tests that use the same name don't see each
    // other's files, but the later one takes the folder away from the earlier.
    const std::wstring path = TestFolder().path + L"\\" + name;
    testsupport::DeleteTree(path);
    ::CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

}  // namespace shelltest
