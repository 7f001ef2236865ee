// A MAPI32.DLL that records what MAPISendMail was given into
// mapi_record.txt beside itself and reports success. The crash tests put it
// beside the program and have Wine prefer it to its own.
#include <windows.h>

#include <mapi.h>

#include <cstdio>
#include <string>

namespace {

// Only its address matters: it lies inside this module, which lets Folder() find the DLL rather
// than the program that loaded it.
const char kInsideThisDll = 0;

std::string Folder()
{
    HMODULE self = NULL;
    // The reference count stays unchanged, so no FreeLibrary is owed for this handle.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       &kInsideThisDll, &self);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(self, path, MAX_PATH);
    std::string folder = path;
    // Keeps the trailing backslash: "C:\t\MAPI32.DLL" has its last one at index 4, so 5 characters
    // remain, "C:\t\". With no backslash, npos + 1 wraps to 0 and the result is empty.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Passing a null pointer to %s is undefined, so optional MAPI strings go through here first.
const char* Text(const char* text)
{
    return text != nullptr ? text : "(null)";
}

}  // namespace

extern "C" __declspec(dllexport) ULONG WINAPI
    MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags, ULONG reserved)
{
    // Mode "wb" replaces the record of an earlier call and keeps line ends as a bare \n.
    FILE* file = fopen((Folder() + "mapi_record.txt").c_str(), "wb");
    if (file == nullptr)
        return MAPI_E_FAILURE;
    fprintf(file, "session=%llu\nreserved=%lu\nflags=%lu\nparent=%s\n", static_cast<unsigned long long>(session),
            reserved, flags, uiParam != 0 && IsWindow(reinterpret_cast<HWND>(uiParam)) ? "window" : "none");
    if (message != nullptr) {
        fprintf(file, "subject=%s\nnote=%s\nrecipients=%lu\n", Text(message->lpszSubject), Text(message->lpszNoteText),
                message->nRecipCount);
        // A null array with a nonzero count still records the count, but no entries.
        for (ULONG i = 0; i < message->nRecipCount && message->lpRecips != nullptr; ++i)
            fprintf(file, "recipient=%lu %s %s\n", message->lpRecips[i].ulRecipClass,
                    Text(message->lpRecips[i].lpszName), Text(message->lpRecips[i].lpszAddress));
        fprintf(file, "files=%lu\n", message->nFileCount);
        for (ULONG i = 0; i < message->nFileCount && message->lpFiles != nullptr; ++i) {
            const MapiFileDesc& f = message->lpFiles[i];
            // Checked during the call, so "exists" tells whether the attachment was there before
            // the caller regained control.
            const DWORD attributes = GetFileAttributesA(Text(f.lpszPathName));
            fprintf(file, "path=%s\nname=%s\nposition=%ld\ntype=%s\nexists=%d\n", Text(f.lpszPathName),
                    Text(f.lpszFileName), static_cast<long>(f.nPosition), f.lpFileType != nullptr ? "set" : "none",
                    attributes != INVALID_FILE_ATTRIBUTES ? 1 : 0);
        }
    }
    fclose(file);
    return SUCCESS_SUCCESS;
}
