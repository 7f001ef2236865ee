// Helper processes: a test program can start itself again to run a small
// registered function in another process (a foreign window, a peer).
//
//   static int OwnWindow(const std::vector<std::wstring>& args) { ... }
//   static testsupport::HelperRegistration own("own-window", &OwnWindow);
//   HANDLE process = testsupport::StartHelper("own-window", L"extra args");
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

typedef int (*HelperFunction)(const std::vector<std::wstring>& args);

struct HelperRegistration {
    HelperRegistration(const char* name, HelperFunction function);
};

// Called first by the test main: when the command line asks for a helper
// (--movalto-helper=<name> [args...]), runs it and gives its exit code.
bool RunHelperIfAsked(int* exitCode);

// Starts this program as helper `name` with extra arguments. Returns the
// process handle (the caller closes it), or NULL.
HANDLE StartHelper(const char* name, const std::wstring& arguments = std::wstring());

}  // namespace testsupport
