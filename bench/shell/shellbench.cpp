// Times listing one folder as the console file dialog lists it (bench/shell/
// run.sh compares two sizes, and the list with the bare loop):
//   list - the shell list shows the folder: its files kept by "*.mp4,*.thm",
//          sorted by name, and every row's name, size and date read as the
//          list's columns give them
//   bare - the same questions asked of the shell in a plain loop: the
//          folder's files, their attributes, the files the patterns find,
//          each kept file's name, size and date, and the shell's order by name
// The figure "listing" is the best of three runs.
//   tree - a folder tree shows the folder's sub-folders; one is made on disk
//          and the tree refreshed, as a watcher has it refreshed (the figure
//          "refresh", the best of three refreshes); with "reversed" the
//          folder lists its items in the reverse of the shell's order, as
//          a folder may (Wine's folders list theirs in the shell's order)
//   shellbench list|bare FOLDER
//   shellbench tree FOLDER [reversed]
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "shellctl/IEFolderTreeCtrl.h"
#include "shellctl/IEShellListCtrl.h"
#include "shellctl/tests/FolderWrapper.h"

namespace {

const wchar_t kFilter[] = L"*.mp4,*.thm";
const UINT kSizeColumn = 1;
const UINT kDateColumn = 3;

double Now()
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)frequency.QuadPart;
}

std::wstring StrRetText(LPCITEMIDLIST item, STRRET& str)
{
    LPWSTR text = nullptr;
    if (FAILED(::StrRetToStrW(&str, item, &text)) || text == nullptr)
        return L"";
    std::wstring value = text;
    ::CoTaskMemFree(text);
    return value;
}

// One listing by the shell list; the number of rows, -1 on failure.
int ListOnce(CWnd& host, const std::wstring& folder, size_t* chars)
{
    CIEShellListCtrl list;
    if (!list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHAREIMAGELISTS, CRect(0, 0, 600, 400), &host,
                     1))
        return -1;
    list.SetFilter(kFilter);
    if (!list.ShowFolderPath(folder.c_str(), TRUE))
        return -1;
    const int rows = list.GetItemCount();
    for (int row = 0; row < rows; ++row)
        for (int column : {0, static_cast<int>(kSizeColumn), static_cast<int>(kDateColumn)})
            *chars += list.GetItemText(row, column).GetLength();
    list.DestroyWindow();
    return rows;
}

// The same questions without the list; the number of kept files.
int BareOnce(const std::wstring& folder, size_t* chars)
{
    IShellFolder* desktop = nullptr;
    if (FAILED(::SHGetDesktopFolder(&desktop)))
        return -1;
    LPITEMIDLIST absolute = nullptr;
    IShellFolder* shown = nullptr;
    ULONG eaten = 0;
    std::wstring path = folder;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, &path[0], &eaten, &absolute, nullptr)) ||
        FAILED(desktop->BindToObject(absolute, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&shown)))) {
        desktop->Release();
        return -1;
    }
    IShellFolder2* details = nullptr;
    shown->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&details));

    // The files the patterns find.
    std::wstring base = folder;
    if (base.back() != L'\\')
        base += L'\\';
    std::unordered_set<std::wstring> found;
    for (const wchar_t* pattern : {L"*.mp4", L"*.thm"}) {
        WIN32_FIND_DATAW data = {};
        HANDLE find = ::FindFirstFileW((base + pattern).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                found.insert(base + data.cFileName);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }

    std::vector<LPITEMIDLIST> kept;
    IEnumIDList* items = nullptr;
    if (SUCCEEDED(shown->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items)) && items != nullptr) {
        LPITEMIDLIST child = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
            ULONG attributes = 0xA20FC000;
            LPCITEMIDLIST one = child;
            shown->GetAttributesOf(1, &one, &attributes);
            STRRET str = {};
            bool keep = !(attributes & SFGAO_FOLDER) &&
                        SUCCEEDED(shown->GetDisplayNameOf(child, SHGDN_FORPARSING, &str)) &&
                        found.count(StrRetText(child, str)) != 0;
            if (keep) {
                kept.push_back(child);
                LPITEMIDLIST full = ::ILCombine(absolute, child);
                ::ILFree(full);
            } else {
                ::CoTaskMemFree(child);
            }
        }
        items->Release();
    }
    std::sort(kept.begin(), kept.end(), [&](LPITEMIDLIST a, LPITEMIDLIST b) {
        return static_cast<short>(HRESULT_CODE(shown->CompareIDs(0, a, b))) < 0;
    });
    for (LPITEMIDLIST child : kept) {
        STRRET str = {};
        if (SUCCEEDED(shown->GetDisplayNameOf(child, SHGDN_NORMAL, &str)))
            *chars += StrRetText(child, str).size();
        for (UINT column : {kSizeColumn, kDateColumn}) {
            SHELLDETAILS detail = {};
            if (details != nullptr && SUCCEEDED(details->GetDetailsOf(child, column, &detail)))
                *chars += StrRetText(child, detail.str).size();
        }
        ::CoTaskMemFree(child);
    }
    if (details != nullptr)
        details->Release();
    shown->Release();
    ::CoTaskMemFree(absolute);
    desktop->Release();
    return static_cast<int>(kept.size());
}

// The tree whose refreshes are timed. Its first fill leaves out the icons:
// under Wine the shell's look-up of an item's icon grows with the size of
// its folder (about 9 ms an item among 1,000 folders, 60 ms among 10,000),
// which would make the untimed fill of 10,000 take ten minutes. Items that a
// refresh inserts are made as always.
class BenchTree : public CIEFolderTreeCtrl {
public:
    bool filling = true;
    bool reversed = false;

    LPSHELLFOLDER GetItemFolder(HTREEITEM item) override
    {
        LPSHELLFOLDER real = CIEFolderTreeCtrl::GetItemFolder(item);
        if (!reversed || real == nullptr)
            return real;
        shelltest::FolderWrapper::Options options;
        options.reverseListing = true;
        auto* wrapper = new shelltest::FolderWrapper(real, options);
        real->Release();
        return wrapper;
    }

    HTREEITEM InsertFolderItem(HTREEITEM parent, LPITEMIDLIST relative, LPSHELLFOLDER folder) override
    {
        if (!filling)
            return CIEFolderTreeCtrl::InsertFolderItem(parent, relative, folder);
        SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
        LPCITEMIDLIST one = relative;
        if (FAILED(folder->GetAttributesOf(1, &one, &attributes)) || !(attributes & SFGAO_FOLDER))
            return nullptr;
        CString name;
        m_pidl.GetStrRetName(folder, relative, SHGDN_INFOLDER, name);
        ShellTreeItemData* data = NewData(folder, relative, m_pidl.Concat(GetItemPidl(parent), relative));
        HTREEITEM item = data != nullptr ? InsertItem(parent, name, reinterpret_cast<DWORD_PTR>(data), TVI_FIRST, 0, 0,
                                                      (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0)
                                         : nullptr;
        if (item == nullptr && data != nullptr) {
            data->relative = nullptr;  // the caller frees it
            FreeItemData(reinterpret_cast<DWORD_PTR>(data));
        }
        return item;
    }
};

// The best of three refreshes of a tree showing the folder, each after one
// sub-folder was made (and before it is removed again, untimed); -1 when
// the tree cannot show the folder.
double RefreshBest(CWnd& host, const std::wstring& folder, bool reversed, int* count)
{
    BenchTree tree;
    tree.reversed = reversed;
    if (!tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 600, 400), &host, 2) ||
        !tree.FillTree(folder.c_str(), 0))
        return -1;
    tree.filling = false;
    HTREEITEM root = tree.GetRootItem();
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const std::wstring made = folder + L"\\made by run " + std::to_wstring(run);
        if (!::CreateDirectoryW(made.c_str(), nullptr))
            return -1;
        const double start = Now();
        tree.Refresh();
        best = std::min(best, Now() - start);
        *count = 0;
        for (HTREEITEM child = tree.GetChildItem(root); child != nullptr; child = tree.GetNextSiblingItem(child))
            ++*count;
        ::RemoveDirectoryW(made.c_str());
    }
    tree.DestroyWindow();
    return best;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool known =
        argc >= 3 && (wcscmp(argv[1], L"list") == 0 || wcscmp(argv[1], L"bare") == 0 || wcscmp(argv[1], L"tree") == 0);
    if (!known) {
        fwprintf(stderr, L"usage: shellbench list|bare FOLDER, shellbench tree FOLDER [reversed]\n");
        return 2;
    }
    const bool list = wcscmp(argv[1], L"list") == 0;
    const bool tree = wcscmp(argv[1], L"tree") == 0;
    const std::wstring folder = argv[2];
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    CWnd host;
    if ((list || tree) &&
        !host.CreateEx(0, nullptr, L"Shell bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr))
        return 1;
    if (tree) {
        int count = 0;
        const bool reversed = argc >= 4 && wcscmp(argv[3], L"reversed") == 0;
        const double best = RefreshBest(host, folder, reversed, &count);
        host.DestroyWindow();
        if (best < 0 || count == 0) {
            fwprintf(stderr, L"shellbench: no tree of %ls\n", folder.c_str());
            return 1;
        }
        printf("folders %d\nfigure refresh %.6f\n", count, best);
        ::CoUninitialize();
        return 0;
    }
    double best = 1e30;
    int rows = 0;
    size_t chars = 0;
    for (int run = 0; run < 3; ++run) {
        const double start = Now();
        rows = list ? ListOnce(host, folder, &chars) : BareOnce(folder, &chars);
        const double seconds = Now() - start;
        if (rows <= 0) {
            fwprintf(stderr, L"shellbench: nothing listed in %ls\n", folder.c_str());
            return 1;
        }
        best = std::min(best, seconds);
    }
    if (list)
        host.DestroyWindow();
    printf("rows %d, %zu characters read\nfigure listing %.6f\n", rows, chars / 3, best);
    ::CoUninitialize();
    return 0;
}
