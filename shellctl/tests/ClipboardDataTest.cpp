// The format table, the byte layouts each object renders, and what a reader
// gets back from them.
#include <gtest/gtest.h>

#include "shellctl/ClipboardData.h"
#include "shellctl/ShellPidl.h"
#include "shellctl/tests/DataReading.h"
#include "shellctl/tests/ShellFixture.h"

#include <cstring>

using shelltest::ReadFormat;
using shelltest::Registered;

namespace {

CWDClipboardData& Table()
{
    return CWDClipboardData::Instance();
}

// Renders the object into a fresh data source and returns the bytes a reader gets. A zero `read`
// asks for the format at the same table index. The Text entry puts both CF_UNICODETEXT and CF_TEXT
// on the source, so the text checks name the one they want.
std::string Render(CObject& object, int index, CLIPFORMAT read = 0)
{
    COleDataSource source;
    EXPECT_TRUE(Table().RenderFormat(&source, &object, index));
    return ReadFormat(source.GetInterface(), read != 0 ? read : Table().GetFormat(index));
}

// The length comes from size(), so embedded NULs count and no terminator is added: L"ab" gives 4
// bytes.
std::string Wide(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Stores an object, then loads a fresh one of its class from the bytes.
template <class T>
void RoundTrip(T& stored, T& loaded)
{
    CMemFile file;
    {
        // The storing archive is closed and destroyed before the file is rewound, because it
        // buffers its output and the bytes must be in the file before loading starts.
        CArchive ar(&file, CArchive::store);
        stored.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
}

}  // namespace

TEST(ClipboardData, FormatTable)
{
    EXPECT_EQ(&Table(), &CWDClipboardData::Instance());
    EXPECT_EQ(Table().GetFormat(0), CF_TEXT);
    EXPECT_EQ(Table().GetFormat(1), CF_HDROP);
    const wchar_t* names[] = {L"UniformResourceLocator", L"CF_WD_WEBSITE",   L"HTML Format",
                              L"CF_WD_WEBSITE_CATEGORY", L"CF_WD_RIGHTMENU", L"FileGroupDescriptorW",
                              L"Shell IDList Array"};
    // Index i pairs with names[i - 2], so 2 is UniformResourceLocator and 8 is Shell IDList Array.
    // A format added to the table needs a name here too, or the loop would read past the array.
    for (int i = 2; i < CWDClipboardData::FormatCount; ++i)
        EXPECT_EQ(Table().GetFormat(i), Registered(names[i - 2])) << i;
    EXPECT_EQ(Table().GetFormat(-1), 0);
    EXPECT_EQ(Table().GetFormat(9), 0);
}

TEST(ClipboardData, KnownFormats)
{
    // Builds a source that holds just the one format. The four zero bytes are filler: what counts
    // is whether the format is present. CacheGlobalData takes over the memory block, so nothing is
    // freed here.
    auto offers = [](CLIPFORMAT format) {
        COleDataSource source;
        source.CacheGlobalData(format, GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4));
        COleDataObject data;
        data.Attach(source.GetInterface(TRUE));
        return Table().OffersKnownFormat(&data);
    };
    // Unicode text alone is not recognised although Text renders it too, since the table entry at
    // index 0 is CF_TEXT.
    EXPECT_FALSE(offers(CF_UNICODETEXT));
    EXPECT_FALSE(offers(Registered(L"APP_CF_DD_LISTCTRL_IMAGE")));
    EXPECT_TRUE(offers(CF_HDROP));
    EXPECT_TRUE(offers(CF_TEXT));
    EXPECT_TRUE(offers(Registered(L"CF_WD_RIGHTMENU")));
    EXPECT_TRUE(offers(Registered(L"Shell IDList Array")));
    EXPECT_FALSE(Table().OffersKnownFormat(nullptr));
}

TEST(ClipboardData, ByteLayouts)
{
    // Text: UTF-16 characters and four zero bytes, and the same text in ANSI.
    CCF_String two(L"ab");
    EXPECT_EQ(Render(two, CWDClipboardData::Text, CF_UNICODETEXT), Wide(L"ab") + std::string(4, '\0'));
    EXPECT_EQ(Render(two, CWDClipboardData::Text, CF_TEXT), std::string("ab\0", 3));
    CCF_String path(L"C:\\video\\clip.mp4\r\n");
    EXPECT_EQ(Render(path, CWDClipboardData::Text, CF_TEXT), std::string("C:\\video\\clip.mp4\r\n\0", 20));

    // DROPFILES: a 20-byte header, each path with its NUL, one more NUL.
    CCF_HDROP drop;
    drop.AddPath(L"C:\\a");
    drop.SetPoint(CPoint(7, 9), TRUE);
    const std::string dropBytes = Render(drop, CWDClipboardData::HDrop);
    // The 32 bytes are 20 for the header and 12 for six UTF-16 units: four for the path, its NUL
    // and the closing NUL.
    ASSERT_EQ(dropBytes.size(), 32u);
    const INT32* header = reinterpret_cast<const INT32*>(dropBytes.data());
    EXPECT_EQ(header[0], 20);
    EXPECT_EQ(header[1], 7);
    EXPECT_EQ(header[2], 9);
    EXPECT_EQ(header[3], 1);
    EXPECT_EQ(header[4], 1);
    EXPECT_EQ(dropBytes.substr(20), Wide(std::wstring(L"C:\\a\0\0", 6)));

    // CIDA: count, offsets from 8 + 4n on, four zero bytes, the lists.
    CShellPidl shell;
    // Hand-made item lists: the first two bytes hold the item's size, counting themselves, and two
    // zero bytes end the list. The first is 6 + 2 = 8 bytes long, then 7 and 6. The length
    // arguments are needed because the literals contain NULs.
    const std::string a("\x06\x00wxyz\x00\x00", 8), b("\x05\x00pqr\x00\x00", 7), c("\x04\x00st\x00\x00", 6);
    CCF_ShellIDList lists;
    lists.AddPidl(reinterpret_cast<LPCITEMIDLIST>(a.data()));
    EXPECT_EQ(lists.GetCount(), 1);
    // The first list is the folder and later ones are its children, so a single list has no child
    // to offer; rendering still succeeds, but with no bytes.
    EXPECT_TRUE(Render(lists, CWDClipboardData::ShellIdList).empty()) << "one list renders an empty block";
    lists.AddPidl(reinterpret_cast<LPCITEMIDLIST>(b.data()));
    lists.AddPidl(reinterpret_cast<LPCITEMIDLIST>(c.data()));
    EXPECT_EQ(lists.GetPidl(3), nullptr);
    const std::string cida = Render(lists, CWDClipboardData::ShellIdList);
    // Three lists make a count of 2, since the folder is not counted. The header takes 8 + 4 * 2 =
    // 16 bytes and the zero word 4 more, so the lists start at 20, 20 + 8 = 28 and 28 + 7 = 35.
    const UINT expectHeader[] = {2, 20, 28, 35, 0};
    ASSERT_EQ(cida.size(), sizeof expectHeader + a.size() + b.size() + c.size());
    EXPECT_EQ(std::memcmp(cida.data(), expectHeader, sizeof expectHeader), 0);
    EXPECT_EQ(cida.substr(20), a + b + c);

    // FILEDESCRIPTORW: count 1, then 592 bytes for "<name>.url".
    CCF_FileGroupDescriptor group(L"Movalto");
    const std::string groupBytes = Render(group, CWDClipboardData::FileGroup);
    ASSERT_EQ(groupBytes.size(), 4u + 592u);
    EXPECT_EQ(*reinterpret_cast<const UINT*>(groupBytes.data()), 1u);
    FILEDESCRIPTORW descriptor;
    std::memcpy(&descriptor, groupBytes.data() + 4, sizeof descriptor);
    EXPECT_EQ(descriptor.dwFlags, 0x8040u);
    EXPECT_STREQ(descriptor.cFileName, L"Movalto.url");
    EXPECT_EQ(descriptor.nFileSizeLow, 11u + 24u);
    EXPECT_EQ(descriptor.nFileSizeHigh, 0u);
    EXPECT_EQ(descriptor.dwFileAttributes, 0u);
    CCF_FileGroupDescriptor loadedGroup;
    RoundTrip(group, loadedGroup);
    ASSERT_EQ(loadedGroup.m_count, 1u);
    EXPECT_STREQ(loadedGroup.m_descriptors[0].cFileName, L"Movalto.url");
    CCF_FileGroupDescriptor unnamed;
    EXPECT_EQ(Render(unnamed, CWDClipboardData::FileGroup), std::string(4, '\0')) << "no descriptor, none counted";

    CCF_RightMenu right;
    right.SetFlag(TRUE);
    EXPECT_EQ(Render(right, CWDClipboardData::RightMenu), std::string("\x01", 1));
    CCF_RightMenu rightLoaded;
    RoundTrip(right, rightLoaded);
    EXPECT_TRUE(rightLoaded.GetFlag());
}

TEST(ClipboardData, ObjectsReadBackWhatTheyStored)
{
    // Text longer than one 260-character block.
    std::wstring longText;
    // 600 characters fill two blocks of 260 and leave 80 for a third, and the changing letters
    // would show a block lost or swapped.
    for (int i = 0; i < 600; ++i)
        longText += static_cast<wchar_t>(L'a' + i % 26);
    CCF_String text(longText.c_str()), textLoaded;
    RoundTrip(text, textLoaded);
    EXPECT_EQ(std::wstring(textLoaded.GetText()), longText);
    // Exactly 260 characters end on the block boundary, where a loader could drop a character or
    // look for one block too many.
    CCF_String exact(std::wstring(260, L'z').c_str()), exactLoaded;
    RoundTrip(exact, exactLoaded);
    EXPECT_EQ(exactLoaded.GetText().GetLength(), 260);

    CCF_WebSite site(L"first", L"second"), siteLoaded;
    RoundTrip(site, siteLoaded);
    EXPECT_STREQ(siteLoaded.GetFirstText(), L"first");
    EXPECT_STREQ(siteLoaded.GetSecondText(), L"second");

    CCF_FolderType type(42, L"one", L"two"), typeLoaded;
    RoundTrip(type, typeLoaded);
    EXPECT_EQ(typeLoaded.m_value, 42u);
    EXPECT_STREQ(typeLoaded.m_first, L"one");
    EXPECT_STREQ(typeLoaded.m_second, L"two");

    CCF_DBFolderList folders(7), foldersLoaded;
    folders.m_name = L"Videos";
    folders.AddTail(new CCF_FolderType(1, L"a", L"b"));
    folders.AddTail(new CCF_FolderType(2, L"c", L"d"));
    RoundTrip(folders, foldersLoaded);
    EXPECT_EQ(foldersLoaded.m_app.m_value, 7u);
    EXPECT_STREQ(foldersLoaded.m_name, L"Videos");
    ASSERT_EQ(foldersLoaded.GetCount(), 2);
    EXPECT_STREQ(static_cast<CCF_FolderType*>(foldersLoaded.GetTail())->m_second, L"d");

    CCF_WebSites sites, sitesLoaded;
    sites.m_app.m_value = 3;
    sites.m_list.AddTail(new CCF_WebSite(L"x", L"y"));
    RoundTrip(sites, sitesLoaded);
    EXPECT_EQ(sitesLoaded.m_app.m_value, 3u);
    ASSERT_EQ(sitesLoaded.m_list.GetCount(), 1);

    // Each class is known to the run-time class list and can be made from it.
    for (const char* name :
         {"CCF_App", "CCF_WebSites", "CCF_String", "CCF_WebSite", "CCF_FolderType", "CCF_DBFolderList", "CCF_RightMenu",
          "CCF_FileGroupDescriptor", "CCF_ShellIDList", "CCF_HDROP"}) {
        CRuntimeClass* cls = CRuntimeClass::FromName(name);
        ASSERT_NE(cls, nullptr) << name;
        CObject* made = cls->CreateObject();
        EXPECT_NE(made, nullptr) << name;
        delete made;
    }

    // A descriptor count larger than the data is refused as a whole.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The stream promises three descriptors and then ends, so the load has to raise an
        // exception.
        ar << static_cast<DWORD>(3);
        ar.Close();
    }
    file.SeekToBegin();
    CCF_FileGroupDescriptor truncated;
    CArchive ar(&file, CArchive::load);
    bool threw = false;
    try {
        truncated.Serialize(ar);
    } catch (CException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
    // After the failed load the count and the pointer still agree on empty; a count of 3 beside a
    // null array would lead later code through a null pointer.
    EXPECT_EQ(truncated.m_count, 0u);
    EXPECT_EQ(truncated.m_descriptors, nullptr);
}

TEST(ClipboardData, DropEffectsOfShellItems)
{
    const auto& f = shelltest::TestFolder();
    CShellPidl shell;
    LPITEMIDLIST folder = nullptr, plain = nullptr, readOnly = nullptr;
    ASSERT_EQ(shell.ParsePath(f.path.c_str(), &folder, nullptr), S_OK);
    ASSERT_EQ(shell.ParsePath(f.plain.c_str(), &plain, nullptr), S_OK);
    ASSERT_EQ(shell.ParsePath(f.readOnly.c_str(), &readOnly, nullptr), S_OK);
    LPITEMIDLIST plainChild = shell.CopyLastItem(plain), readOnlyChild = shell.CopyLastItem(readOnly);

    LPSHELLFOLDER parent = shell.BindToFolder(folder);
    ASSERT_NE(parent, nullptr);
    ULONG expected = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK;
    // The expected effects are what the two files allow in common. The SFGAO_CANCOPY,
    // SFGAO_CANMOVE and SFGAO_CANLINK bits are 1, 2 and 4, the same values as the copy, move and
    // link drop effects, so attributes and effects compare directly. An item that reports none of
    // the three is left out of the intersection.
    for (LPCITEMIDLIST child : {static_cast<LPCITEMIDLIST>(plainChild), static_cast<LPCITEMIDLIST>(readOnlyChild)}) {
        ULONG attributes = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK;
        parent->GetAttributesOf(1, &child, &attributes);
        if (attributes & 7)
            expected &= attributes;
    }
    parent->Release();

    CCF_ShellIDList lists;
    lists.AddPidl(folder);
    lists.AddPidl(plainChild);
    lists.AddPidl(readOnlyChild);
    COleDataSource source;
    ASSERT_TRUE(Table().RenderFormat(&source, &lists, CWDClipboardData::ShellIdList));
    COleDataObject data;
    data.Attach(source.GetInterface(TRUE));
    const DROPEFFECT effects = shell.GetDropEffects(&data);
    EXPECT_EQ(effects, expected & 7);
    EXPECT_NE(effects & DROPEFFECT_COPY, 0u);

    // No list, or a block whose offsets point outside it: all three.
    COleDataSource none;
    COleDataObject noneData;
    noneData.Attach(none.GetInterface(TRUE));
    EXPECT_EQ(shell.GetDropEffects(&noneData), 7u);
    COleDataSource bad;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    UINT* words = static_cast<UINT*>(GlobalLock(block));
    // The block claims one child and puts the folder's list at offset 4000, far past its 16 bytes.
    // Offset 12 is inside and holds zeros, an empty list, so the folder offset alone is wrong.
    words[0] = 1;
    words[1] = 4000;
    words[2] = 12;
    GlobalUnlock(block);
    bad.CacheGlobalData(Registered(L"Shell IDList Array"), block);
    COleDataObject badData;
    badData.Attach(bad.GetInterface(TRUE));
    EXPECT_EQ(shell.GetDropEffects(&badData), 7u);

    // ParsePath and CopyLastItem both hand out lists the caller owns, so the two child copies are
    // freed along with the three absolute lists.
    for (LPITEMIDLIST p : {folder, plain, readOnly, plainChild, readOnlyChild})
        shell.Free(p);
}
