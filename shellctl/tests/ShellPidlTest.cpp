// Item-ID lists, names, icons, shortcuts and URLs, on synthetic lists and on
// a folder of the platform's shell.
#include <gtest/gtest.h>

#include "shellctl/ShellPidl.h"
#include "shellctl/tests/ShellFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A list of items from the shell allocator; each item holds its bytes.
LPITEMIDLIST MakeList(const std::vector<std::string>& items)
{
    // Room for the closing zero count comes first, so an empty vector still gives a valid list of
    // two bytes. {"abcd", "efghij"} adds 6 and 8 to it, 16 in all.
    size_t size = sizeof(USHORT);
    for (const auto& item : items)
        size += sizeof(USHORT) + item.size();
    IMalloc* malloc = nullptr;
    SHGetMalloc(&malloc);
    // The shell's allocator is used because these lists are released through CShellPidl::Free,
    // like the lists the shell itself returns.
    auto* bytes = static_cast<BYTE*>(malloc->Alloc(size));
    // Giving back the allocator interface leaves the block alive; it now belongs to the caller.
    malloc->Release();
    BYTE* at = bytes;
    for (const auto& item : items) {
        // The count includes its own two bytes: "abcd" has cb 6, so adding cb to an item's address
        // gives the next item.
        const USHORT cb = static_cast<USHORT>(sizeof(USHORT) + item.size());
        // Copied byte by byte, since an item of odd size such as "xyz" (5 bytes) puts the next
        // count at an odd address.
        std::memcpy(at, &cb, sizeof cb);
        std::memcpy(at + sizeof cb, item.data(), item.size());
        at += cb;
    }
    at[0] = at[1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

// The caller gives the length, so a test can compare just the leading items of a list without its
// end, and zero bytes inside do not cut the result short. At least `size` bytes must be readable.
std::string Bytes(LPCITEMIDLIST pidl, UINT size)
{
    return std::string(reinterpret_cast<const char*>(pidl), size);
}

// Derives from the class to reach m_desktop, so that a test can put a working object into the
// state of having no desktop folder.
class PidlProbe : public CShellPidl {
public:
    void DropDesktop()
    {
        if (m_desktop != nullptr)
            m_desktop->Release();
        // With the pointer cleared, a second call finds nothing to release.
        m_desktop = nullptr;
    }
};

// The folder's own list and the list of one of its files, relative to it.
struct Item {
    // Used again in the destructor, so the CShellPidl must outlive the Item.
    CShellPidl& shell;
    LPITEMIDLIST absolute = nullptr;
    LPITEMIDLIST parent = nullptr;
    LPITEMIDLIST child = nullptr;
    LPSHELLFOLDER folder = nullptr;

    // If the path cannot be parsed the other pointers stay null, so a test has to check `absolute`
    // and `folder` before it uses them.
    Item(CShellPidl& s, const std::wstring& path) : shell(s)
    {
        if (FAILED(shell.ParsePath(path.c_str(), &absolute, nullptr)))
            return;
        child = shell.CopyLastItem(absolute);
        const UINT count = shell.GetCount(absolute);
        // The cut below is made in a copy of its own, which leaves `absolute` whole.
        parent = shell.Copy(absolute);
        // Cut the copy after its next-to-last item.
        LPCITEMIDLIST at = parent;
        // Takes count - 1 steps, so `at` ends on the last item: with four items it moves three
        // times. With a single item it does not move, and the cut leaves the empty list, which
        // stands for the desktop.
        for (UINT i = 1; i < count; ++i)
            at = CShellPidl::Next(at);
        // A zero count turns the last item into the end of the list. Its remaining bytes stay in
        // the block but are no longer reached. The cast only undoes the const of Next; the memory
        // is this object's own copy.
        const_cast<ITEMIDLIST*>(at)->mkid.cb = 0;
        folder = shell.BindToFolder(parent);
    }
    ~Item()
    {
        // Null when the parse or the bind failed.
        if (folder != nullptr)
            folder->Release();
        shell.Free(absolute);
        shell.Free(parent);
        shell.Free(child);
    }
};

}  // namespace

// The items hold made-up bytes, so sizes and offsets can be worked out by hand and nothing here
// depends on what the shell would make of them.
TEST(ShellPidl, ListArithmetic)
{
    CShellPidl shell;
    LPITEMIDLIST two = MakeList({"abcd", "efghij"});  // items of 6 and 8 bytes
    LPITEMIDLIST one = MakeList({"xyz"});             // 5 bytes
    LPITEMIDLIST empty = MakeList({});

    // No list has size 0, while an empty list has size 2, because the closing zero count is part
    // of the size. `two` gives 6 + 8 + 2 = 16.
    EXPECT_EQ(shell.GetSize(nullptr), 0u);
    EXPECT_EQ(shell.GetSize(empty), 2u);
    EXPECT_EQ(shell.GetSize(two), 16u);
    EXPECT_EQ(shell.GetCount(two), 2u);
    EXPECT_EQ(shell.GetCount(nullptr), 0u);

    LPITEMIDLIST copy = shell.Copy(two);
    EXPECT_EQ(Bytes(copy, 16), Bytes(two, 16));

    // Index 0 and index 1 both mean the first item, 2 the second. Each result is a list of its own
    // with its own end, so the 6-byte item becomes 8 bytes and the 8-byte item becomes 10.
    LPITEMIDLIST first = shell.CopyItem(two, 0);
    LPITEMIDLIST alsoFirst = shell.CopyItem(two, 1);
    LPITEMIDLIST second = shell.CopyItem(two, 2);
    LPITEMIDLIST last = shell.CopyLastItem(two);
    EXPECT_EQ(shell.GetSize(first), 8u);
    EXPECT_EQ(Bytes(first, 8), Bytes(alsoFirst, 8));
    // Compares 6 bytes and not 8: after the item, `first` ends, whereas `two` goes on with the
    // count of its second item.
    EXPECT_EQ(Bytes(first, 6), Bytes(two, 6));
    EXPECT_EQ(shell.GetSize(second), 10u);
    EXPECT_EQ(Bytes(second, 10), Bytes(last, 10));
    // An index past the last item gives null, not an empty list, and so does asking for the last
    // item of an empty list or of none.
    EXPECT_EQ(shell.CopyItem(two, 3), nullptr);
    EXPECT_EQ(shell.CopyLastItem(empty), nullptr);
    EXPECT_EQ(shell.CopyLastItem(nullptr), nullptr);

    // A null side adds no items, and the result is still a new block: it is freed below separately
    // from `one`. 5 bytes and the end make the 7 compared.
    LPITEMIDLIST nullThenOne = shell.Concat(nullptr, one);
    EXPECT_EQ(Bytes(nullThenOne, 7), Bytes(one, 7));
    LPITEMIDLIST oneThenNull = shell.Concat(one, nullptr);
    EXPECT_EQ(Bytes(oneThenNull, 7), Bytes(one, 7));
    LPITEMIDLIST three = shell.Concat(two, one);
    // The end of the first list is dropped in the join, hence 16 + 7 - 2 = 21.
    EXPECT_EQ(shell.GetSize(three), shell.GetSize(two) + shell.GetSize(one) - 2);
    EXPECT_EQ(shell.GetCount(three), 3u);
    EXPECT_EQ(Bytes(three, 14), Bytes(two, 14));
    // Two steps skip 6 + 8 = 14 bytes, to where "xyz" starts; the 7 bytes from there take in the
    // end of the joined list.
    EXPECT_EQ(Bytes(CShellPidl::Next(CShellPidl::Next(three)), 7), Bytes(one, 7));

    for (LPITEMIDLIST p : {two, one, empty, copy, first, alsoFirst, second, last, nullThenOne, oneThenNull, three})
        shell.Free(p);
}

// Puts each kind of file in the test folder through the same checks, and where it can, compares
// the answer with what SHGetFileInfoW says directly.
TEST(ShellPidl, NamesAndIconsAsTheShellGivesThem)
{
    const auto& f = shelltest::TestFolder();
    ASSERT_FALSE(f.path.empty());
    CShellPidl shell;
    for (const std::wstring& path : {f.plain, f.readOnly, f.hidden, f.link, f.internet, f.wide}) {
        // Narrowing drops the upper half of wide characters, which affects only the text shown
        // with a failure.
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        Item item(shell, path);
        ASSERT_NE(item.absolute, nullptr);
        ASSERT_NE(item.folder, nullptr);

        // The parsing name comes back as the very path, UTF-16 throughout.
        CString parsing;
        // With no folder given the name is asked of the desktop, so the list has to be the
        // absolute one.
        ASSERT_EQ(shell.GetDisplayName(item.absolute, parsing, nullptr, SHGDN_FORPARSING), S_OK);
        EXPECT_EQ(lstrcmpiW(parsing, path.c_str()), 0);
        CString inFolder;
        // A folder understands lists relative to itself, hence `child` here and not `absolute`.
        EXPECT_TRUE(shell.GetStrRetName(item.folder, item.child, SHGDN_INFOLDER, inFolder));
        SHFILEINFOW info = {};
        // SHGFI_PIDL makes the function read its first argument as an item-ID list, which is why
        // the list is cast to a string pointer.
        SHGetFileInfoW(reinterpret_cast<LPCWSTR>(item.absolute), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
        CString fileInfoName;
        EXPECT_TRUE(shell.GetFileInfoName(item.absolute, fileInfoName));
        EXPECT_STREQ(fileInfoName, info.szDisplayName);
        EXPECT_FALSE(inFolder.IsEmpty());

        SHFILEINFOW byPath = {};
        // The index is fetched by path here and by list below. Both refer to the system image
        // list, so the numbers can be compared.
        SHGetFileInfoW(path.c_str(), 0, &byPath, sizeof byPath, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        EXPECT_EQ(shell.GetIconIndex(item.absolute), byPath.iIcon);
        // Starting at -1 makes an index that was never written fail the checks. The selected icon
        // may differ from the normal one, so it is only required to exist.
        int normal = -1, selected = -1;
        shell.GetIconIndexes(item.absolute, normal, selected);
        EXPECT_EQ(normal, byPath.iIcon);
        EXPECT_GE(selected, 0);

        EXPECT_TRUE(shell.IsSamePidl(nullptr, item.absolute, item.absolute));
        EXPECT_FALSE(shell.IsSamePidl(nullptr, item.absolute, nullptr));
        EXPECT_NE(shell.GetItemAttributes(item.folder, item.child) & SFGAO_CANCOPY, 0u);
    }
    // The name outside the ANSI code page is listed as itself.
    Item wide(shell, f.wide);
    CString name;
    // SHGDN_FORPARSING with SHGDN_INFOLDER gives the name relative to the folder with its
    // extension, even where the shell is set to hide known extensions.
    ASSERT_TRUE(shell.GetStrRetName(wide.folder, wide.child, SHGDN_INFOLDER | SHGDN_FORPARSING, name));
    EXPECT_STREQ(name, L"\x0416\x0443\x043A \x4E2D\x6587.txt");

    // Attributes the shell reports for the files' own flags.
    Item readOnly(shell, f.readOnly);
    // GetAttributesOf reads this as the attributes asked for and overwrites it with those the item
    // has, so the bit must be set before the call.
    ULONG attributes = SFGAO_READONLY;
    LPCITEMIDLIST child = readOnly.child;
    ASSERT_EQ(readOnly.folder->GetAttributesOf(1, &child, &attributes), S_OK);
    EXPECT_NE(attributes & SFGAO_READONLY, 0u);
    Item other(shell, f.plain);
    EXPECT_FALSE(shell.IsSamePidl(nullptr, readOnly.absolute, other.absolute));
}

TEST(ShellPidl, FoldersAndTheDesktop)
{
    const auto& f = shelltest::TestFolder();
    CShellPidl shell;
    // A null folder counts as the desktop, and binding to a null list gives the desktop too.
    EXPECT_TRUE(shell.IsDesktop(nullptr));
    EXPECT_TRUE(shell.IsDesktop(shell.GetDesktopFolder()));
    LPSHELLFOLDER desktop = shell.BindToFolder(nullptr);
    EXPECT_TRUE(shell.IsDesktop(desktop));
    // BindToFolder hands over a reference to release, even for the desktop; the pointer from
    // GetDesktopFolder is not released by its caller.
    desktop->Release();

    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(shell.ParsePath(f.path.c_str(), &list, nullptr), S_OK);
    LPSHELLFOLDER folder = shell.BindToFolder(list);
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(shell.IsDesktop(folder));
    // A path relative to the folder.
    LPITEMIDLIST inside = nullptr;
    // Parsed against the folder, the name yields one item, not the whole chain from the desktop
    // down.
    EXPECT_EQ(shell.ParsePath(L"plain.txt", &inside, folder), S_OK);
    EXPECT_EQ(shell.GetCount(inside), 1u);
    LPITEMIDLIST missing = nullptr;
    EXPECT_TRUE(FAILED(shell.ParsePath(L"no such file.txt", &missing, folder)));
    // A failed parse leaves no list behind, so there is nothing to free.
    EXPECT_EQ(missing, nullptr);

    // Column details of the folder: at least the name column has a caption.
    CShellDetails details;
    EXPECT_FALSE(details.HasFolder());
    SHELLDETAILS sd = {};
    EXPECT_TRUE(FAILED(details.GetDetailsOf(nullptr, 0, &sd)));
    details.SetFolder(folder);
    EXPECT_TRUE(details.HasFolder());
    // With no item the call asks for the column's heading, with an item for that item's text in
    // the column.
    EXPECT_EQ(details.GetDetailsOf(nullptr, 0, &sd), S_OK);
    EXPECT_EQ(details.GetDetailsOf(inside, 0, &sd), S_OK);
    // Of the STRRET forms only this one points to a string allocated for the caller; the others
    // keep the text in the structure or in the item itself.
    if (sd.str.uType == STRRET_WSTR)
        CoTaskMemFree(sd.str.pOleStr);
    // A column number beyond the last fails, which is how a caller finds out how many columns a
    // folder has.
    EXPECT_TRUE(FAILED(details.GetDetailsOf(nullptr, 1000, &sd)));

    shell.Free(inside);
    folder->Release();
    shell.Free(list);

    // Without a desktop and without a folder there is nothing to ask.
    PidlProbe probe;
    LPITEMIDLIST item = nullptr;
    // The list is made while the probe still has its desktop; only the naming is tried without
    // one.
    ASSERT_EQ(probe.ParsePath(f.plain.c_str(), &item, nullptr), S_OK);
    probe.DropDesktop();
    CString text = L"kept";
    EXPECT_EQ(probe.GetDisplayName(item, text, nullptr, SHGDN_NORMAL), E_FAIL);
    probe.Free(item);

    CShellSettings settings;
    EXPECT_EQ(settings.GetFlags(), 128u);
    EXPECT_TRUE(settings.Refresh());
}

TEST(ShellPidl, ShortcutsAndUrls)
{
    const auto& f = shelltest::TestFolder();
    CShellPidl shell;

    LPWSTR target = nullptr;
    ASSERT_EQ(shell.ResolveShortcut(nullptr, f.link.c_str(), &target), S_OK);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(lstrcmpiW(target, f.plain.c_str()), 0);
    // The target is a string allocated for the caller.
    shell.Free(target);

    Item link(shell, f.link);
    LPWSTR targetName = nullptr;
    ASSERT_EQ(shell.GetLinkTargetName(link.folder, link.child, &targetName), S_OK);
    // Searches for the stem alone, so the check holds whether or not the name carries its
    // extension or folder.
    EXPECT_NE(std::wstring(targetName).find(L"plain"), std::wstring::npos);
    shell.Free(targetName);

    CString url;
    ASSERT_EQ(shell.GetUrlOfShortcut(f.internet.c_str(), url), S_OK);
    EXPECT_STREQ(url, shelltest::kUrl);

    // The Internet shortcut object offers its address as data, in ANSI.
    COleDataSource source;
    const std::string ansi = "http://example.com/movalto/data";
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, ansi.size());  // no terminator: the block's end ends it
    std::memcpy(GlobalLock(global), ansi.data(), ansi.size());
    GlobalUnlock(global);
    // The source takes over the memory block, so it is not freed here. Registering a format name
    // again returns the same number, so both sides agree on the format by its name.
    source.CacheGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocator")), global);
    // Old text in the string shows that a found address replaces it and that a failure clears it.
    CString fromData = L"stale";
    EXPECT_EQ(shell.GetDataObjectUrl(source.GetInterface(), fromData), S_OK);
    EXPECT_STREQ(fromData, L"http://example.com/movalto/data");

    COleDataSource empty;
    fromData = L"stale";
    EXPECT_TRUE(FAILED(shell.GetDataObjectUrl(empty.GetInterface(), fromData)));
    EXPECT_TRUE(fromData.IsEmpty());

    // What the shell's own Internet shortcut object gives.
    IUnknown* object = nullptr;
    const CLSID internetShortcut = {0xFBF23B40, 0xE3F0, 0x101B, {0x84, 0x88, 0x00, 0xAA, 0x00, 0x3E, 0x56, 0xF8}};
    ASSERT_EQ(CoCreateInstance(internetShortcut, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    // The object is empty until a file is loaded into it, so this has to come before its data is
    // asked for.
    ASSERT_EQ(file->Load(f.internet.c_str(), STGM_READ), S_OK);
    file->Release();
    IDataObject* data = nullptr;
    // Offering data is optional for the object; if it does not, this part is left out and the test
    // still passes.
    if (SUCCEEDED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)))) {
        CString shellUrl;
        EXPECT_EQ(shell.GetDataObjectUrl(data, shellUrl), S_OK);
        EXPECT_STREQ(shellUrl, shelltest::kUrl);
        data->Release();
    }
    object->Release();
}

namespace {

// An item of a list: its count, its type byte, then `rest`.
std::string Item(BYTE type, const std::string& rest)
{
    // Counts itself, the type byte and the rest: Item(0x00, "x") is 2 + 1 + 1 = 4 bytes.
    const USHORT cb = static_cast<USHORT>(sizeof(USHORT) + 1 + rest.size());
    return std::string(reinterpret_cast<const char*>(&cb), sizeof cb) + static_cast<char>(type) + rest;
}

std::string ListOf(const std::string& items)
{
    // Built by length, because a literal of zero characters would be taken as empty.
    return items + std::string(2, '\0');
}

// A "Shell IDList Array": the parent, then each child referred to `repeat`
// times (the references share the child's bytes).
std::vector<BYTE> IdListArray(const std::string& parent, const std::vector<std::string>& children, UINT repeat)
{
    const UINT refs = static_cast<UINT>(children.size()) * repeat;
    std::vector<UINT> head = {refs};
    // The header is the count, the parent's offset, one offset for each reference and a closing
    // zero, so refs + 3 numbers of 4 bytes. With a single child the parent starts at 4 * 4 = 16.
    // Offsets count from the start of the block.
    UINT at = 4 * (refs + 3);
    head.push_back(at);
    at += static_cast<UINT>(parent.size());
    std::vector<UINT> childAt;
    for (const auto& child : children) {
        // Offsets are handed out in the order in which the bytes are appended below; the two loops
        // must stay in step.
        childAt.push_back(at);
        at += static_cast<UINT>(child.size());
    }
    // Each round repeats the same offsets, so a further reference costs 4 bytes and no copy of the
    // child.
    for (UINT r = 0; r < repeat; ++r)
        head.insert(head.end(), childAt.begin(), childAt.end());
    head.push_back(0);
    std::vector<BYTE> block(reinterpret_cast<const BYTE*>(head.data()),
                            reinterpret_cast<const BYTE*>(head.data() + head.size()));
    block.insert(block.end(), parent.begin(), parent.end());
    for (const auto& child : children)
        block.insert(block.end(), child.begin(), child.end());
    return block;
}

// What a drop of these bytes as a "Shell IDList Array" allows.
DROPEFFECT DropEffectsOf(const CShellPidl& shell, const std::vector<BYTE>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    COleDataSource source;
    source.CacheGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Shell IDList Array")), block);
    COleDataObject data;
    // The reference added by TRUE is meant for `data`, which gives it up when it is destroyed,
    // before `source`.
    data.Attach(source.GetInterface(TRUE));
    return shell.GetDropEffects(&data);
}

}  // namespace

// Well-formed arrays must get the shell's own answer, malformed ones no effect at all, and those
// too deep or too many to put to the shell at most a copy.
TEST(ShellPidl, DroppedListsAreCheckedBeforeTheShellSeesThem)
{
    const auto& f = shelltest::TestFolder();
    CShellPidl shell;
    LPITEMIDLIST folder = nullptr, plain = nullptr;
    ASSERT_EQ(shell.ParsePath(f.path.c_str(), &folder, nullptr), S_OK);
    ASSERT_EQ(shell.ParsePath(f.plain.c_str(), &plain, nullptr), S_OK);
    const std::string parent = Bytes(folder, shell.GetSize(folder));
    LPITEMIDLIST last = shell.CopyLastItem(plain);
    const std::string child = Bytes(last, shell.GetSize(last));
    shell.Free(last);
    const DROPEFFECT real = DropEffectsOf(shell, IdListArray(parent, {child}, 1));
    // Without a move in the shell's answer, a row that was asked about could not be told from one
    // that was only allowed a copy.
    ASSERT_NE(real & DROPEFFECT_MOVE, 0u) << "a plain file can be moved";
    // The platform's own lists from the desktop down (root, volume, folder
    // and file items) pass the checks.
    const std::string absolute = Bytes(plain, shell.GetSize(plain));
    // The same file again, described by an empty parent and a child holding the whole path from
    // the desktop.
    EXPECT_EQ(DropEffectsOf(shell, IdListArray(std::string(2, '\0'), {absolute}, 1)), real);

    const std::string desktop(2, '\0');
    const std::string guid(16, '\x11');
    // Items of no type the shell knows, `n` levels of them.
    auto unreadable = [](int n) {
        std::string items;
        for (int i = 0; i < n; ++i)
            items += Item(0x00, "x");
        return items;
    };
    const std::string deep = ListOf(unreadable(200));
    const struct {
        const char* what;
        // For the parent 40 levels deep, the real parent's two closing bytes are cut off first;
        // otherwise the list would end before the added items.
        std::string parent;
        // Raw bytes, so a row can lie about a count: the last one claims 0x40, or 64 bytes, and
        // supplies three.
        std::vector<std::string> children;
        // Multiplies the levels to look at: a parent of 8 and a child of 6 make 14 for one
        // reference and 840 for 60.
        UINT repeat;
        // 0 for a list that fails the checks, DROPEFFECT_COPY for one that is not put to the
        // shell, `real` for one that is. Depth alone can lead to either of the first two: 200
        // levels give 0, 40 give a copy.
        DROPEFFECT expected;
    } rows[] = {
        {"a few hundred files are all asked about", parent, {child}, 300, real},
        {"children past the cap are allowed a copy only", parent, {child}, 0xFFFF, real & DROPEFFECT_COPY},
        {"a root item longer than its blocks",
         desktop,
         {ListOf(Item(0x1F, '\x50' + guid + std::string("\x40\x00", 2)))},
         1,
         0},
        {"a root item without its whole GUID", desktop, {ListOf(Item(0x1F, '\x50' + guid.substr(1)))}, 1, 0},
        {"a file entry whose name is not ended", parent, {ListOf(Item(0x32, std::string(20, 'n')))}, 1, 0},
        {"a file entry too short for its head", parent, {ListOf(Item(0x32, std::string(8, '\0')))}, 1, 0},
        {"a UTF-16 name not ended",
         parent,
         {ListOf(Item(0x36, std::string(11, '\0') + std::string("a\0b\0c", 5)))},
         1,
         0},
        {"a volume whose name is not ended", desktop, {ListOf(Item(0x2F, "C:\\"))}, 1, 0},
        {"an item without its type byte", parent, {ListOf(std::string("\x02\x00", 2))}, 1, 0},
        {"a child deeper than any path", parent, {deep}, 1, 0},
        {"a child of unreadable items 40 levels deep is not asked about",
         parent,
         {ListOf(unreadable(40))},
         1,
         DROPEFFECT_COPY},
        {"nor are children whose levels with the parent's are too many, however few each has",
         ListOf(unreadable(8)),
         {ListOf(unreadable(6))},
         60,
         DROPEFFECT_COPY},
        {"nor is a parent 40 levels deep",
         parent.substr(0, parent.size() - 2) + ListOf(unreadable(40)),
         {child},
         1,
         DROPEFFECT_COPY},
        {"a malformed parent", ListOf(Item(0x1F, "short")), {child}, 1, 0},
        {"a child running past the block", parent, {std::string("\x40\x00\x32", 3)}, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(DropEffectsOf(shell, IdListArray(row.parent, row.children, row.repeat)), row.expected);
    }

    // An offset table longer than the block cannot be read: all three, and
    // no child is asked about.
    std::vector<BYTE> cut = IdListArray(parent, {child}, 1);
    // Overwrites the low byte of the count, so the array claims 255 references where it has 1.
    cut[0] = 0xFF;
    // 7 is copy (1), move (2) and link (4) together.
    EXPECT_EQ(DropEffectsOf(shell, cut), 7u);

    shell.Free(folder);
    shell.Free(plain);
}
