/*
 * Gives objects a run-time type that can be tested, found by name and used to create instances,
 * and builds the exception and collection classes on it. A type test climbs from an object's own
 * record through its base records, while a lookup by name walks a separate linked list that
 * registration fills. That list is shared state behind one reader/writer lock. Exceptions are
 * thrown as heap pointers, so a handler ends their life through Delete, and the derived ones
 * format their text through CopyMessage.
 */
#include "framework/coll.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Run-time classes

// CObject's record is written out by hand: it has no base.
CRuntimeClass CObject::fwClassCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};

CRuntimeClass* CObject::GetThisClass()
{
    return &fwClassCObject;
}
CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &fwClassCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

void CObject::Serialize(CArchive&) {}

// A null object and an object of another class both give null, so the caller needs only one check.
CObject* AfxDynamicDownCast(CRuntimeClass* cls, CObject* object)
{
    return object != nullptr && object->IsKindOf(cls) ? object : nullptr;
}

// A record without a factory, such as CObject's own, yields null instead of an object.
CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

// Compares record addresses, not names, so a class counts as derived from itself and a null base
// gives FALSE. For CMemoryException against CObject the walk visits CMemoryException, CException,
// then CObject, and returns TRUE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c != nullptr; c = c->GetBaseClass())
        if (c == base)
            return TRUE;
    return FALSE;
}

// Both are zero-initialised before any constructor runs, so registration is
// safe from any static initialiser.
static CRuntimeClass* g_firstClass;
static SRWLOCK g_classLock = SRWLOCK_INIT;

// The list links the record itself rather than a copy, so the record must outlive later lookups.
// Insertion is at the head: of two records with the same name, FromName finds the one registered
// last.
FwClassRegistration::FwClassRegistration(CRuntimeClass* record)
{
    AcquireSRWLockExclusive(&g_classLock);
    record->m_pNextClass = g_firstClass;
    g_firstClass = record;
    ReleaseSRWLockExclusive(&g_classLock);
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR className)
{
    if (className == nullptr)
        return nullptr;
    CRuntimeClass* found = nullptr;
    AcquireSRWLockShared(&g_classLock);
    for (CRuntimeClass* c = g_firstClass; c != nullptr && found == nullptr; c = c->m_pNextClass)
        if (std::strcmp(c->m_lpszClassName, className) == 0)
            found = c;
    ReleaseSRWLockShared(&g_classLock);
    return found;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR className)
{
    if (className == nullptr)
        return nullptr;
    // Class names are C++ identifiers: plain ASCII.
    std::string narrow;
    for (const wchar_t* p = className; *p != L'\0'; ++p) {
        // Without this test the cast would drop the high byte: U+0141 would become 0x41, 'A', and
        // could match the wrong class.
        if (*p > 0x7F)
            return nullptr;
        narrow += static_cast<char>(*p);
    }
    return FromName(narrow.c_str());
}

// ---------------------------------------------------------------------------
// Exceptions

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

void CException::Delete()
{
    // With the flag clear the object stays alive and its owner must free it; otherwise the caller
    // must not touch it after this call.
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::CopyMessage(const wchar_t* text, LPWSTR buffer, UINT capacity, PUINT helpContext,
                             LPCWSTR fileName) const
{
    // Cleared before the buffer check, so the caller gets a defined value even when the result is
    // FALSE.
    if (helpContext != nullptr)
        *helpContext = 0;
    if (buffer == nullptr || capacity == 0)
        return FALSE;
    CString full(text);
    if (fileName != nullptr && fileName[0] != L'\0')
        full += CString(L" (") + fileName + L")";
    // Cuts long text to capacity - 1 characters plus the terminator and still reports TRUE: "Out
    // of memory." with capacity 5 becomes "Out ".
    lstrcpynW(buffer, full, static_cast<int>(capacity));
    return TRUE;
}

// The base class has no text of its own, so it leaves an empty string and returns FALSE.
BOOL CException::GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext) const
{
    if (helpContext != nullptr)
        *helpContext = 0;
    if (buffer != nullptr && capacity > 0)
        buffer[0] = L'\0';
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext) const
{
    return CopyMessage(L"Out of memory.", buffer, capacity, helpContext);
}

BOOL CNotSupportedException::GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext) const
{
    return CopyMessage(L"The operation is not supported.", buffer, capacity, helpContext);
}

BOOL CInvalidArgException::GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext) const
{
    return CopyMessage(L"An invalid argument was encountered.", buffer, capacity, helpContext);
}

BOOL CResourceException::GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext) const
{
    return CopyMessage(L"A required resource was unavailable.", buffer, capacity, helpContext);
}

BOOL CArchiveException::GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext) const
{
    // Stays in place for any cause the switch doesn't list.
    const wchar_t* what = L"Archive error.";
    switch (m_cause) {
    case readOnly: what = L"Tried to write to an archive opened for loading."; break;
    case endOfFile: what = L"Unexpected end of archive data."; break;
    case writeOnly: what = L"Tried to read from an archive opened for storing."; break;
    case badIndex: what = L"Invalid object tag in the archive."; break;
    case badClass: what = L"Unknown or unexpected class in the archive."; break;
    case badSchema: what = L"Unsupported class version in the archive."; break;
    case bufferFull: what = L"The archive buffer is full."; break;
    default: break;
    }
    return CopyMessage(what, buffer, capacity, helpContext, m_strFileName);
}

void AfxThrowMemoryException()
{
    throw new CMemoryException;
}
void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}
void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException;
}
void AfxThrowResourceException()
{
    throw new CResourceException;
}
void AfxThrowArchiveException(int cause, LPCWSTR fileName)
{
    throw new CArchiveException(cause, fileName);
}

// ---------------------------------------------------------------------------
// Collections

IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CObArray, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CDWordArray, CObject)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CStringList, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToString, CObject)

// FNV-1a over the UTF-16 code units.
UINT FwHashText(const wchar_t* text)
{
    // Null and empty text both return this starting value. The multiplication relies on unsigned
    // wrap-around modulo 2^32: L"a" gives 0x811C9DC5 ^ 0x61 = 0x811C9DA4, then 0xE40C292C. Case
    // matters, so "a" and "A" hash differently.
    UINT hash = 2166136261u;
    if (text != nullptr)
        for (; *text != L'\0'; ++text) {
            hash ^= static_cast<UINT>(*text);
            hash *= 16777619u;
        }
    return hash;
}
