/*
 * Turns small objects into clipboard and drag data. One table maps fixed indexes to system format
 * ids; rendering runs an object's Serialize into a memory file, trims the block to the bytes
 * written and caches it in a data source under the chosen id. The block holds nothing besides
 * Serialize's output, so the order and width of the writes are the data format itself. The shell
 * layouts (CIDA, DROPFILES, file descriptors) have to match what other programs read, while the
 * lists store a count and then their elements so that they can load themselves again.
 */
#include "shellctl/ClipboardData.h"

#include "shellctl/ShellPidl.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

// The records as the readers of these formats expect them.
static_assert(sizeof(DROPFILES) == 20, "DROPFILES header");
// These structs are written to the archive as raw bytes, so a packing option that moved a field
// would garble the data for other programs. The checks turn that into a compile error.
static_assert(offsetof(DROPFILES, pt) == 4 && offsetof(DROPFILES, fNC) == 12 && offsetof(DROPFILES, fWide) == 16,
              "DROPFILES fields");
// 72 bytes of fields plus 260 UTF-16 characters of name make 72 + 520 = 592.
static_assert(sizeof(FILEDESCRIPTORW) == 592, "FILEDESCRIPTORW");
static_assert(offsetof(FILEDESCRIPTORW, nFileSizeLow) == 68 && offsetof(FILEDESCRIPTORW, cFileName) == 72,
              "FILEDESCRIPTORW fields");

// ---------------------------------------------------------------------------
// The format table

IMPLEMENT_DYNAMIC(CWDClipboardData, CObject)

CWDClipboardData::CWDClipboardData()
{
    // Registering the same name yields the same id in every process of the session, which is what
    // lets programs recognise each other's data. Registered ids fit in 16 bits, so the cast loses
    // nothing; a failed registration gives 0.
    auto reg = [](LPCWSTR name) { return static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(name)); };
    m_formats[Text] = CF_TEXT;
    m_formats[HDrop] = CF_HDROP;
    m_formats[Url] = reg(L"UniformResourceLocator");
    m_formats[FileGroup] = reg(L"FileGroupDescriptorW");
    m_formats[Html] = reg(L"HTML Format");
    m_formats[WebSite] = reg(L"CF_WD_WEBSITE");
    m_formats[RightMenu] = reg(L"CF_WD_RIGHTMENU");
    m_formats[WebSiteCategory] = reg(L"CF_WD_WEBSITE_CATEGORY");
    m_formats[ShellIdList] = reg(L"Shell IDList Array");
}

CWDClipboardData& CWDClipboardData::Instance()
{
    static CWDClipboardData table;
    return table;
}

CLIPFORMAT CWDClipboardData::GetFormat(int index) const
{
    // RenderFormat takes 0 as a refusal, so a bad index and a format that could not be registered
    // end the same way.
    return index >= 0 && index < FormatCount ? m_formats[index] : 0;
}

BOOL CWDClipboardData::OffersKnownFormat(COleDataObject* dataObject) const
{
    if (dataObject == nullptr)
        return FALSE;
    dataObject->BeginEnumFormats();
    FORMATETC format;
    while (dataObject->GetNextFormat(&format)) {
        // The target device block of an enumerated entry belongs to the caller. It is freed before
        // the comparison so that the early return does not leak it.
        if (format.ptd != nullptr)
            ::CoTaskMemFree(format.ptd);
        for (CLIPFORMAT known : m_formats) {
            if (format.cfFormat == known)
                return TRUE;
        }
    }
    return FALSE;
}

namespace {

// The bytes of an object's Serialize in a global block of exactly their
// size; NULL when storing fails.
HGLOBAL StoreToGlobal(CObject* object)
{
    HGLOBAL memory = nullptr;
    ULONGLONG length = 0;
    const bool stored = FwCallGuarded([&] {
        CSharedFile file(GMEM_MOVEABLE, 4096);
        {
            // The archive buffers its writes. It must be closed before the length is read and the
            // block detached, or the buffered tail would be missing from the result.
            CArchive ar(&file, CArchive::store, 4096);
            object->Serialize(ar);
            ar.Close();
        }
        length = file.GetLength();
        memory = file.Detach();
    });
    if (!stored) {
        if (memory != nullptr)
            ::GlobalFree(memory);
        return nullptr;
    }
    // An object may store nothing, as CCF_ShellIDList does with fewer than two lists. A
    // zero-length block then stands for the empty output, so that RenderFormat does not take it
    // for a failure.
    if (memory == nullptr)
        return ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
    // The file grows in steps; readers that take the block's size must see
    // only what was written.
    if (HGLOBAL exact = ::GlobalReAlloc(memory, static_cast<SIZE_T>(length), GMEM_MOVEABLE))
        memory = exact;
    // A failed GlobalReAlloc leaves the old block valid, so the untrimmed block is still usable
    // here.
    return memory;
}

}  // namespace

BOOL CWDClipboardData::RenderFormat(COleDataSource* source, CObject* object, int index, FORMATETC* formatEtc) const
{
    if (source == nullptr || object == nullptr || GetFormat(index) == 0)
        return FALSE;
    auto* text = DYNAMIC_DOWNCAST(CCF_String, object);
    if (index == Text && text != nullptr) {
        // The stored characters are UTF-16: that is CF_UNICODETEXT. CF_TEXT
        // gets the same text in the ANSI code page.
        HGLOBAL wide = StoreToGlobal(object);
        if (wide == nullptr)
            return FALSE;
        // The caller's description is copied to keep its other fields, but its format must be
        // replaced because it may name CF_TEXT.
        FORMATETC unicode = formatEtc != nullptr ? *formatEtc : FwMakeFormatEtc(CF_UNICODETEXT, nullptr, TYMED_HGLOBAL);
        unicode.cfFormat = CF_UNICODETEXT;
        source->CacheGlobalData(CF_UNICODETEXT, wide, &unicode);
        const CString value = text->GetText();
        // The length passed includes the terminating zero, so the result does too: "ab" needs 3
        // bytes in a single-byte code page. If the conversion fails, the one zeroed byte allocated
        // below reads as an empty string.
        const int bytes = ::WideCharToMultiByte(CP_ACP, 0, value, value.GetLength() + 1, nullptr, 0, nullptr, nullptr);
        HGLOBAL ansi = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes > 0 ? bytes : 1));
        if (ansi == nullptr)
            return FALSE;
        if (bytes > 0) {
            ::WideCharToMultiByte(CP_ACP, 0, value, value.GetLength() + 1, static_cast<char*>(::GlobalLock(ansi)),
                                  bytes, nullptr, nullptr);
            ::GlobalUnlock(ansi);
        }
        source->CacheGlobalData(CF_TEXT, ansi, formatEtc);
        return TRUE;
    }
    HGLOBAL memory = StoreToGlobal(object);
    if (memory == nullptr)
        return FALSE;
    source->CacheGlobalData(GetFormat(index), memory, formatEtc);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Objects

IMPLEMENT_SERIAL(CCF_App, CObject, 0)

void CCF_App::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_value;
    else
        ar >> m_value;
}

IMPLEMENT_SERIAL(CCF_WebSite, CObject, 0)

void CCF_WebSite::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_first << m_second;
    else
        ar >> m_first >> m_second;
}

namespace {

// A list of owned objects of one class: the count, then each object's own
// fields, so that what is stored reads back.
template <class T>
void SerializeOwnedList(CArchive& ar, CObList& list)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(list.GetCount());
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            list.GetNext(pos)->Serialize(ar);
        return;
    }
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        // No class name is stored with the elements, so T must be the class that was written;
        // nothing in the data would reveal a mismatch.
        T* element = new T;
        list.AddTail(element);  // owned by the list before it can throw
        element->Serialize(ar);
    }
}

void DeleteOwned(CObList& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

}  // namespace

IMPLEMENT_SERIAL(CCF_WebSites, CObject, 0)

CCF_WebSites::~CCF_WebSites()
{
    DeleteOwned(m_list);
}

void CCF_WebSites::Serialize(CArchive& ar)
{
    m_app.Serialize(ar);
    // Old elements go first, so loading replaces the list instead of appending to it.
    if (ar.IsLoading())
        DeleteOwned(m_list);
    SerializeOwnedList<CCF_WebSite>(ar, m_list);
}

IMPLEMENT_SERIAL(CCF_String, CObject, 0)

void CCF_String::Serialize(CArchive& ar)
{
    const int kBlock = 260;
    if (ar.IsStoring()) {
        ar.Write(static_cast<LPCWSTR>(m_text), static_cast<UINT>(m_text.GetLength()) * sizeof(WCHAR));
        const DWORD end = 0;
        ar.Write(&end, sizeof end);
        return;
    }
    m_text.Empty();
    WCHAR block[kBlock];
    while (true) {
        const UINT bytes = ar.Read(block, sizeof block);
        const int chars = static_cast<int>(bytes / sizeof(WCHAR));
        int used = 0;
        while (used < chars && block[used] != L'\0')
            ++used;
        if (used > 0) {
            const int had = m_text.GetLength();
            LPWSTR out = m_text.GetBuffer(had + used);
            std::memcpy(out + had, block, static_cast<size_t>(used) * sizeof(WCHAR));
            m_text.ReleaseBuffer(had + used);
        }
        // A zero or a short block ends the text; a full block without a zero means more follows. A
        // text of 300 characters is stored as 604 bytes: the first read yields 260 characters, the
        // second 42, of which 40 precede the zero.
        if (used < chars || chars < kBlock)
            break;
    }
}

IMPLEMENT_SERIAL(CCF_FolderType, CObject, 0)

void CCF_FolderType::Serialize(CArchive& ar)
{
    // The second text is stored before the first, unlike the constructor's order. Both branches
    // must keep the same order.
    if (ar.IsStoring())
        ar << m_value << m_second << m_first;
    else
        ar >> m_value >> m_second >> m_first;
}

IMPLEMENT_SERIAL(CCF_DBFolderList, CObList, 0)

CCF_DBFolderList::~CCF_DBFolderList()
{
    DeleteOwned(*this);
}

void CCF_DBFolderList::Serialize(CArchive& ar)
{
    m_app.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_name;
    } else {
        ar >> m_name;
        DeleteOwned(*this);
    }
    SerializeOwnedList<CCF_FolderType>(ar, *this);
}

IMPLEMENT_SERIAL(CCF_RightMenu, CObject, 0)

void CCF_RightMenu::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(m_rightButton ? 1 : 0);
    } else {
        BYTE flag = 0;
        ar >> flag;
        m_rightButton = flag == 1 ? 1 : 0;
    }
}

IMPLEMENT_SERIAL(CCF_FileGroupDescriptor, CObject, 0)

CCF_FileGroupDescriptor::~CCF_FileGroupDescriptor()
{
    delete[] m_descriptors;
}

void CCF_FileGroupDescriptor::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // A count must never promise a descriptor that does not follow.
        if (m_name.IsEmpty()) {
            ar << static_cast<DWORD>(0);
            return;
        }
        FILEDESCRIPTORW descriptor;
        std::memset(&descriptor, 0, sizeof descriptor);
        descriptor.dwFlags = FD_FILESIZE | FD_LINKUI;
        const CString fileName = m_name + L".url";
        // At most 259 characters are copied, so the last element keeps the zero from memset and
        // the name stays terminated.
        const int chars = std::min<int>(fileName.GetLength(), MAX_PATH - 1);
        std::memcpy(descriptor.cFileName, static_cast<LPCWSTR>(fileName), static_cast<size_t>(chars) * sizeof(WCHAR));
        descriptor.nFileSizeLow = static_cast<DWORD>(chars + 24);
        ar << static_cast<DWORD>(1);
        ar.Write(&descriptor, sizeof descriptor);
        return;
    }
    DWORD count = 0;
    ar >> count;
    // Each descriptor must be there in full before it is kept.
    std::vector<FILEDESCRIPTORW> read;
    for (DWORD i = 0; i < count; ++i) {
        FILEDESCRIPTORW descriptor;
        // A count larger than the data throws at the first incomplete record, before the object's
        // own fields change and without allocating memory by that count.
        if (ar.Read(&descriptor, sizeof descriptor) != sizeof descriptor)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        read.push_back(descriptor);
    }
    delete[] m_descriptors;
    m_descriptors = nullptr;
    m_count = count;
    if (count > 0) {
        m_descriptors = new FILEDESCRIPTORW[count];
        std::memcpy(m_descriptors, read.data(), count * sizeof(FILEDESCRIPTORW));
    }
}

IMPLEMENT_SERIAL(CCF_ShellIDList, CObject, 0)

LPCITEMIDLIST CCF_ShellIDList::GetPidl(int index) const
{
    return index >= 0 && index < m_pidls.GetSize() ? m_pidls[index] : nullptr;
}

namespace {

// Adds up the item sizes and the two-byte terminator: items of 20 and 30 bytes give 52. A null
// list counts as 2, matching the single zero word Serialize writes for it.
UINT PidlSize(LPCITEMIDLIST pidl)
{
    UINT size = sizeof(USHORT);
    for (LPCITEMIDLIST item = pidl; item != nullptr && item->mkid.cb != 0; item = CShellPidl::Next(item))
        size += item->mkid.cb;
    return size;
}

}  // namespace

void CCF_ShellIDList::Serialize(CArchive& ar)
{
    if (!ar.IsStoring())
        return;
    const int n = GetCount();
    if (n < 2)
        return;
    ar << static_cast<UINT>(n - 1);
    // The lists begin after the count (4 bytes), n offsets (4n) and one extra zero (4). With n = 3
    // the offsets fill bytes 4 to 15, the zero bytes 16 to 19, and the first list starts at 20.
    // Changing any of these writes means changing this formula.
    UINT offset = 8 + 4 * static_cast<UINT>(n);
    for (int i = 0; i < n; ++i) {
        ar << offset;
        offset += PidlSize(m_pidls[i]);
    }
    ar << static_cast<UINT>(0);
    for (int i = 0; i < n; ++i) {
        const UINT size = PidlSize(m_pidls[i]);
        if (m_pidls[i] == nullptr) {
            ar << static_cast<WORD>(0);
            continue;
        }
        ar.Write(m_pidls[i], size);
    }
}

IMPLEMENT_SERIAL(CCF_HDROP, CObject, 0)

void CCF_HDROP::Serialize(CArchive& ar)
{
    if (!ar.IsStoring())
        return;
    DROPFILES header;
    std::memset(&header, 0, sizeof header);
    // Readers find the paths by this offset, 20 bytes from the start of the block.
    header.pFiles = sizeof header;
    header.pt = m_point;
    header.fNC = m_nonClient;
    header.fWide = TRUE;
    ar.Write(&header, sizeof header);
    for (int i = 0; i < m_count; ++i) {
        const CString& path = m_paths[i];
        ar.Write(static_cast<LPCWSTR>(path), static_cast<UINT>(path.GetLength() + 1) * sizeof(WCHAR));
    }
    // Each path brings its own zero; this extra one ends the list. The single path C:\a gives 20 +
    // 10 + 2 = 32 bytes.
    ar << static_cast<WORD>(0);
}
