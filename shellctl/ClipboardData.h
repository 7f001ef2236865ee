// The clipboard formats the shell controls put on a drag and test incoming
// data against, and the small serializable objects that render each one.
//
// The controls render an object into a data source as the bytes its
// Serialize stores. Text (CCF_String) is offered both as UTF-16
// (CF_UNICODETEXT) and as ANSI text (CF_TEXT), so that a reader of either
// gets the whole text.
#pragma once

#include "framework/file.h"
#include "framework/ole.h"

#include <shlobj.h>

class CWDClipboardData : public CObject {
    DECLARE_DYNAMIC(CWDClipboardData)
public:
    enum {
        Text,             // CF_TEXT
        HDrop,            // CF_HDROP
        Url,              // "UniformResourceLocator"
        WebSite,          // "CF_WD_WEBSITE"
        Html,             // "HTML Format"
        WebSiteCategory,  // "CF_WD_WEBSITE_CATEGORY"
        RightMenu,        // "CF_WD_RIGHTMENU"
        FileGroup,        // "FileGroupDescriptorW"
        ShellIdList,      // "Shell IDList Array"
        FormatCount
    };

    // The one table, made on first use.
    static CWDClipboardData& Instance();

    // The format id of a table index; 0 for an index outside the table.
    CLIPFORMAT GetFormat(int index) const;
    // Whether the data object offers any of the table's formats.
    BOOL OffersKnownFormat(COleDataObject* dataObject) const;
    // Stores `object` into global memory and caches it in the source under
    // the format of `index` (the source owns the memory from then on).
    // FALSE when the object cannot be stored.
    BOOL RenderFormat(COleDataSource* source, CObject* object, int index, FORMATETC* formatEtc = nullptr) const;

private:
    CWDClipboardData();
    CLIPFORMAT m_formats[FormatCount];
};

// ---------------------------------------------------------------------------
// The objects

class CCF_App : public CObject {
    DECLARE_SERIAL(CCF_App)
public:
    explicit CCF_App(DWORD value = 0) : m_value(value) {}
    void Serialize(CArchive& ar) override;
    DWORD m_value;
};

class CCF_WebSite : public CObject {
    DECLARE_SERIAL(CCF_WebSite)
public:
    CCF_WebSite() = default;
    CCF_WebSite(LPCWSTR first, LPCWSTR second) : m_first(first), m_second(second) {}
    void Serialize(CArchive& ar) override;
    virtual CString GetFirstText() const { return m_first; }
    virtual CString GetSecondText() const { return m_second; }

private:
    CString m_first;
    CString m_second;
};

// A list of web sites; the list owns its elements.
class CCF_WebSites : public CObject {
    DECLARE_SERIAL(CCF_WebSites)
public:
    CCF_WebSites() = default;
    ~CCF_WebSites() override;
    void Serialize(CArchive& ar) override;
    CCF_App m_app;
    CObList m_list{10};
};

class CCF_String : public CObject {
    DECLARE_SERIAL(CCF_String)
public:
    CCF_String() = default;
    explicit CCF_String(LPCWSTR text) : m_text(text) {}
    // Stores the characters (no length) and four zero bytes; loads blocks
    // of characters up to the first zero.
    void Serialize(CArchive& ar) override;
    virtual CString GetText() const { return m_text; }
    void SetText(LPCWSTR text) { m_text = text; }

private:
    CString m_text;
};

class CCF_FolderType : public CObject {
    DECLARE_SERIAL(CCF_FolderType)
public:
    CCF_FolderType() = default;
    CCF_FolderType(DWORD value, LPCWSTR first, LPCWSTR second) : m_value(value), m_first(first), m_second(second) {}
    void Serialize(CArchive& ar) override;
    DWORD m_value = 0;
    CString m_first;
    CString m_second;
};

// A named list of folder types; the list owns its elements.
class CCF_DBFolderList : public CObList {
    DECLARE_SERIAL(CCF_DBFolderList)
public:
    explicit CCF_DBFolderList(DWORD value = 0) : CObList(10), m_app(value) {}
    ~CCF_DBFolderList() override;
    void Serialize(CArchive& ar) override;
    CCF_App m_app;
    CString m_name;
};

class CCF_RightMenu : public CObject {
    DECLARE_SERIAL(CCF_RightMenu)
public:
    CCF_RightMenu() = default;
    // One byte, 1 or 0, both ways.
    void Serialize(CArchive& ar) override;
    virtual BOOL GetFlag() const { return m_rightButton != 0; }
    void SetFlag(BOOL rightButton) { m_rightButton = rightButton ? 1 : 0; }

private:
    BYTE m_rightButton = 0;
};

class CCF_FileGroupDescriptor : public CObject {
    DECLARE_SERIAL(CCF_FileGroupDescriptor)
public:
    CCF_FileGroupDescriptor() = default;
    explicit CCF_FileGroupDescriptor(LPCWSTR name) : m_name(name) {}
    ~CCF_FileGroupDescriptor() override;
    // Stores one descriptor of an Internet shortcut "<name>.url" (none for
    // an empty name); loads every descriptor.
    void Serialize(CArchive& ar) override;
    CString m_name;
    DWORD m_count = 0;
    FILEDESCRIPTORW* m_descriptors = nullptr;
};

// The parent folder's absolute list first, then lists relative to it (not
// owned). Stores a CIDA; nothing with fewer than two lists.
class CCF_ShellIDList : public CObject {
    DECLARE_SERIAL(CCF_ShellIDList)
public:
    CCF_ShellIDList() = default;
    void Serialize(CArchive& ar) override;
    virtual void AddPidl(LPCITEMIDLIST pidl) { m_pidls.Add(const_cast<LPITEMIDLIST>(pidl)); }
    virtual LPCITEMIDLIST GetPidl(int index) const;
    virtual int GetCount() const { return static_cast<int>(m_pidls.GetSize()); }

private:
    CArray<LPITEMIDLIST, LPITEMIDLIST> m_pidls;
};

// Paths for a DROPFILES block (UTF-16). Nothing is loaded.
class CCF_HDROP : public CObject {
    DECLARE_SERIAL(CCF_HDROP)
public:
    CCF_HDROP() = default;
    void Serialize(CArchive& ar) override;
    void SetPoint(CPoint point, BOOL nonClient)
    {
        m_point = point;
        m_nonClient = nonClient;
    }
    void AddPath(LPCWSTR path) { m_paths.SetAtGrow(m_count++, CString(path)); }
    int GetCount() const { return m_count; }

private:
    CStringArray m_paths;
    int m_count = 0;
    CPoint m_point{0, 0};
    BOOL m_nonClient = FALSE;
};
