/*
 * Finds the removable drives that may hold the console's videos and works out which folder the
 * dialog should use. ScanConsoleDrives puts its questions to the system through a DriveProbe and
 * returns the drives in letter order. One of two choosers then turns that list into combo texts, a
 * selection and a folder. Only the start-up chooser may create a folder; the detect one works from
 * the list alone.
 */
#include "device/ConsoleDrives.h"

int CreateFolderWithParent(const wchar_t* path)
{
    if (path == nullptr || *path == L'\0')
        return -1;
    const CString full(path);
    // For "E:\MP_ROOT\100MNV01" the last backslash is at index 10, so the parent is "E:\MP_ROOT".
    // The parent's own result is not looked at, since a parent that is still missing makes the
    // creation below fail.
    const int slash = full.ReverseFind(L'\\');
    if (slash > 0) {
        const CString parent = full.Left(slash);
        if (::GetFileAttributesW(parent) == INVALID_FILE_ATTRIBUTES)
            ::CreateDirectoryW(parent, nullptr);
    }
    return ::CreateDirectoryW(full, nullptr) ? 0 : -1;
}

UINT DriveProbe::DriveType(const wchar_t* root)
{
    return ::GetDriveTypeW(root);
}

bool DriveProbe::VolumeName(const wchar_t* root, CString& name)
{
    wchar_t volume[MAX_PATH + 1] = {};
    wchar_t fileSystem[100] = {};
    DWORD serial = 0;
    DWORD maxComponent = 0;
    DWORD flags = 0;
    if (!::GetVolumeInformationW(root, volume, MAX_PATH + 1, &serial, &maxComponent, &flags, fileSystem, 100))
        return false;
    name = volume;
    return true;
}

bool DriveProbe::Exists(const wchar_t* path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

int DriveProbe::CreateFolder(const wchar_t* path)
{
    return CreateFolderWithParent(path);
}

std::vector<ConsoleDrive> ScanConsoleDrives(DriveProbe& probe, bool newer)
{
    std::vector<ConsoleDrive> drives;
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        const wchar_t root[4] = {letter, L':', L'\\', L'\0'};
        if (probe.DriveType(root) != DRIVE_REMOVABLE)
            continue;
        CString volume;
        // A removable drive without a readable volume, such as a card reader with no card, is left
        // out.
        if (!probe.VolumeName(root, volume))
            continue;
        ConsoleDrive drive;
        drive.root = root;
        if (volume.IsEmpty())
            drive.label = root;
        else
            drive.label.Format(L"%s (%s)", root, static_cast<const wchar_t*>(volume));
        drive.folder = CString(root) + (newer ? L"VIDEO" : L"MP_ROOT\\100MNV01");
        drive.exists = probe.Exists(drive.folder);
        drives.push_back(drive);
    }
    return drives;
}

ConsoleChoice ChooseDetectedConsole(const std::vector<ConsoleDrive>& drives)
{
    ConsoleChoice choice;
    for (size_t i = 0; i < drives.size(); ++i) {
        choice.entries.push_back(drives[i].exists ? drives[i].folder : drives[i].label);
        // There is no break, so a later drive replaces an earlier one: with the folder present at
        // indexes 1 and 2, selection ends as 2.
        if (drives[i].exists)
            choice.selection = static_cast<int>(i);
    }
    if (choice.selection >= 0)
        choice.folder = drives[choice.selection].folder;
    return choice;
}

ConsoleChoice ChooseStartUpConsole(const std::vector<ConsoleDrive>& drives, DriveProbe& probe)
{
    ConsoleChoice choice;
    for (size_t i = 0; i < drives.size(); ++i) {
        choice.entries.push_back(drives[i].folder);
        if (drives[i].exists)
            choice.selection = static_cast<int>(i);
    }
    if (drives.empty())
        return choice;
    if (choice.selection < 0) {
        // Only the drive that will be selected gets its folder made; the
        // others are left as they are.
        choice.selection = 0;
        // CreateFolder also returns -1 for a folder that already exists, hence the second question
        // to Exists. When both fail, selection stays 0 but folder is empty, so callers must test
        // folder.
        if (probe.CreateFolder(drives[0].folder) != 0 && !probe.Exists(drives[0].folder))
            return choice;
    }
    choice.folder = drives[choice.selection].folder;
    return choice;
}
