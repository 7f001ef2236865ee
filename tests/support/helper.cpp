/*
 * Runs a registered function in a second process of the same program. Registrations fill a map
 * from name to function. StartHelper launches the program's own executable with the flag and name
 * as first argument; in the new process RunHelperIfAsked finds that argument, looks up the name
 * and runs the function.
 */
#include "tests/support/helper.h"

#include <shellapi.h>

#include <map>
#include <string>

namespace testsupport {

namespace {
// A local static is built on first use, so registrations by static objects in other source files
// work in whatever order they are initialized.
std::map<std::string, HelperFunction>& Helpers()
{
    static std::map<std::string, HelperFunction> helpers;
    return helpers;
}
const wchar_t kFlag[] = L"--movalto-helper=";
}  // namespace

HelperRegistration::HelperRegistration(const char* name, HelperFunction function)
{
    Helpers()[name] = function;
}

bool RunHelperIfAsked(int* exitCode)
{
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr)
        return false;
    bool ran = false;
    // exitCode is written only when the flag is found; an unregistered name still counts as run
    // and gives 127.
    if (argc >= 2 && wcsncmp(argv[1], kFlag, wcslen(kFlag)) == 0) {
        std::string name;
        for (const wchar_t* p = argv[1] + wcslen(kFlag); *p != L'\0'; ++p)
            name += static_cast<char>(*p);
        std::vector<std::wstring> args;
        for (int i = 2; i < argc; ++i)
            args.push_back(argv[i]);
        auto it = Helpers().find(name);
        *exitCode = it != Helpers().end() ? it->second(args) : 127;
        ran = true;
    }
    ::LocalFree(argv);
    return ran;
}

HANDLE StartHelper(const char* name, const std::wstring& arguments)
{
    wchar_t self[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"";
    line += self;
    line += L"\" ";
    line += kFlag;
    for (const char* p = name; *p != '\0'; ++p)
        line += static_cast<wchar_t>(*p);
    if (!arguments.empty())
        line += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!::CreateProcessW(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    ::CloseHandle(info.hThread);
    return info.hProcess;
}

}  // namespace testsupport
