// The object root (CObject and run-time class records), the framework's
// exceptions, and the collections: arrays, lists and maps.
//
// Exceptions are thrown as heap pointers (throw new CInvalidArgException),
// caught as CException* and freed with Delete(). A bad index or position never
// reads or writes outside a collection: it throws CInvalidArgException.
#pragma once

#include "framework/str.h"

#include <type_traits>
#include <vector>

class CObject;
class CArchive;

// ---------------------------------------------------------------------------
// Run-time class records

// One record per class that declares itself. Records are plain aggregates
// initialised with constants, so they are usable during static initialisation
// whatever the order of translation units.
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                         // 0xFFFF unless serial
    CObject* (*m_pfnCreateObject)();        // NULL unless dynamically creatable
    CRuntimeClass* (*m_pfnGetBaseClass)();  // NULL for CObject
    CRuntimeClass* m_pNextClass;            // the list of serial classes

    CObject* CreateObject() const;  // NULL when the class cannot create objects
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }

    // Serial classes registered so far (IMPLEMENT_SERIAL registers at start-up).
    static CRuntimeClass* FromName(LPCSTR className);
    static CRuntimeClass* FromName(LPCWSTR className);
};

// Links a serial class into the class list; IMPLEMENT_SERIAL makes one per class.
struct FwClassRegistration {
    explicit FwClassRegistration(CRuntimeClass* record);
};

// The record of a class that declares one itself (a class that only inherits
// its base's record does not compile here, rather than passing for its base).
// Usable in templates.
template <class T>
inline CRuntimeClass* FwRuntimeClassOf()
{
    static_assert(std::is_same<typename T::FwDeclaredClass, T>::value,
                  "RUNTIME_CLASS needs DECLARE_DYNAMIC (or DYNCREATE, SERIAL) in the class itself");
    return T::GetThisClass();
}
#define RUNTIME_CLASS(cls) (FwRuntimeClassOf<cls>())

#define DECLARE_DYNAMIC(cls)              \
public:                                   \
    typedef cls FwDeclaredClass;          \
    static CRuntimeClass fwClass##cls;    \
    static CRuntimeClass* GetThisClass(); \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
    DECLARE_DYNAMIC(cls)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(cls) \
    DECLARE_DYNCREATE(cls)  \
    friend CArchive& operator>>(CArchive& ar, cls*& object);

// The base is reached through its GetThisClass, an address constant, so the
// record needs no code to run; a base without a record of its own answers its
// nearest declared ancestor.
#define FW_IMPLEMENT_RUNTIMECLASS(cls, base, schema, create)                                             \
    CRuntimeClass cls::fwClass##cls = {#cls, sizeof(cls), schema, create, &base::GetThisClass, nullptr}; \
    [[maybe_unused]] CRuntimeClass* cls::GetThisClass()                                                  \
    {                                                                                                    \
        return &cls::fwClass##cls;                                                                       \
    }                                                                                                    \
    [[maybe_unused]] CRuntimeClass* cls::GetRuntimeClass() const                                         \
    {                                                                                                    \
        return &cls::fwClass##cls;                                                                       \
    }

#define IMPLEMENT_DYNAMIC(cls, base) FW_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(cls, base)            \
    [[maybe_unused]] CObject* cls::CreateObject() \
    {                                             \
        return new cls;                           \
    }                                             \
    FW_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, &cls::CreateObject)

// The translation unit must include "framework/file.h" (CArchive).
#define IMPLEMENT_SERIAL(cls, base, schema)                               \
    [[maybe_unused]] CObject* cls::CreateObject()                         \
    {                                                                     \
        return new cls;                                                   \
    }                                                                     \
    FW_IMPLEMENT_RUNTIMECLASS(cls, base, schema, &cls::CreateObject)      \
    static const FwClassRegistration fwRegister##cls(&cls::fwClass##cls); \
    CArchive& operator>>(CArchive& ar, cls*& object)                      \
    {                                                                     \
        object = static_cast<cls*>(ar.ReadObject(RUNTIME_CLASS(cls)));    \
        return ar;                                                        \
    }

// ---------------------------------------------------------------------------
// CObject

class CObject {
public:
    virtual ~CObject() = default;

    typedef CObject FwDeclaredClass;
    static CRuntimeClass fwClassCObject;
    static CRuntimeClass* GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;

    BOOL IsKindOf(const CRuntimeClass* cls) const;
    BOOL IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
    virtual void Serialize(CArchive& ar);

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

protected:
    CObject() = default;
};

// The object when it is of the class (or derived from it), else NULL.
CObject* AfxDynamicDownCast(CRuntimeClass* cls, CObject* object);
#define DYNAMIC_DOWNCAST(cls, object) static_cast<cls*>(AfxDynamicDownCast(RUNTIME_CLASS(cls), object))

// ---------------------------------------------------------------------------
// Exceptions

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
    // Frees a heap exception; the only right way to end one that was caught.
    void Delete();
    // A short description for logs and the boundary's message box.
    virtual BOOL GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext = nullptr) const;

    BOOL m_bAutoDelete;

protected:
    // The answer of GetErrorMessage: `text`, with " (fileName)" after it when
    // a file is named, copied into the buffer; no help context.
    BOOL CopyMessage(const wchar_t* text, LPWSTR buffer, UINT capacity, PUINT helpContext,
                     LPCWSTR fileName = nullptr) const;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    BOOL GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext = nullptr) const override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    BOOL GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext = nullptr) const override;
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    BOOL GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext = nullptr) const override;
};

class CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
public:
    BOOL GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext = nullptr) const override;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
        bufferFull,
    };
    explicit CArchiveException(int cause = none, LPCWSTR fileName = nullptr) : m_cause(cause), m_strFileName(fileName)
    {}
    BOOL GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
// AfxThrowInvalidArgException is declared in str.h.
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowArchiveException(int cause, LPCWSTR fileName = nullptr);

// ---------------------------------------------------------------------------
// Arrays

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // Sets the size exactly; new elements are value-initialised. The growth
    // step is a hint.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        if (newSize < 0)
            AfxThrowInvalidArgException();
        if (growBy > 0 && static_cast<size_t>(newSize) > m_data.capacity())
            m_data.reserve(static_cast<size_t>(newSize) + static_cast<size_t>(growBy));
        m_data.resize(static_cast<size_t>(newSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR i) const { return m_data[Checked(i)]; }
    TYPE& GetAt(INT_PTR i) { return m_data[Checked(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE value) { m_data[Checked(i)] = value; }
    TYPE& ElementAt(INT_PTR i) { return m_data[Checked(i)]; }
    const TYPE& ElementAt(INT_PTR i) const { return m_data[Checked(i)]; }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    // Grows the array when i is past the end.
    void SetAtGrow(INT_PTR i, ARG_TYPE value)
    {
        if (i < 0)
            AfxThrowInvalidArgException();
        TYPE copy(value);  // value may refer into this array
        if (i >= GetSize())
            SetSize(i + 1);
        m_data[static_cast<size_t>(i)] = copy;
    }
    INT_PTR Add(ARG_TYPE value)
    {
        m_data.push_back(TYPE(value));
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& other)
    {
        const INT_PTR first = GetSize();
        m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
        return first;
    }
    void Copy(const CArray& other)
    {
        if (&other != this)
            m_data = other.m_data;
    }

    // Inserting past the end first grows the array up to the index.
    void InsertAt(INT_PTR i, ARG_TYPE value, INT_PTR count = 1)
    {
        if (i < 0 || count < 0)
            AfxThrowInvalidArgException();
        TYPE copy(value);
        if (i > GetSize())
            SetSize(i);
        m_data.insert(m_data.begin() + i, static_cast<size_t>(count), copy);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1)
    {
        if (i < 0 || count < 0 || count > GetSize() - i)
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }

private:
    size_t Checked(INT_PTR i) const
    {
        if (i < 0 || i >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(i);
    }

    std::vector<TYPE> m_data;
};

class CPtrArray : public CArray<void*, void*> {
    DECLARE_DYNAMIC(CPtrArray)
};

class CObArray : public CArray<CObject*, CObject*> {
    DECLARE_DYNAMIC(CObArray)
};

class CStringArray : public CArray<CString, const CString&> {
    DECLARE_DYNAMIC(CStringArray)
};

class CDWordArray : public CArray<DWORD, DWORD> {
    DECLARE_DYNAMIC(CDWordArray)
};

class CUIntArray : public CArray<UINT, UINT> {
    DECLARE_DYNAMIC(CUIntArray)
};

// Pointer arrays typed for their elements; BASE is CPtrArray or CObArray.
template <class BASE, class TYPE>
class CTypedPtrArray : public BASE {
    static_assert(std::is_pointer<TYPE>::value, "CTypedPtrArray holds pointers");

public:
    TYPE GetAt(INT_PTR i) const { return static_cast<TYPE>(BASE::GetAt(i)); }
    TYPE& ElementAt(INT_PTR i) { return reinterpret_cast<TYPE&>(BASE::ElementAt(i)); }
    void SetAt(INT_PTR i, TYPE value) { BASE::SetAt(i, value); }
    void SetAtGrow(INT_PTR i, TYPE value) { BASE::SetAtGrow(i, value); }
    INT_PTR Add(TYPE value) { return BASE::Add(value); }
    void InsertAt(INT_PTR i, TYPE value, INT_PTR count = 1) { BASE::InsertAt(i, value, count); }
    TYPE operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    TYPE* GetData() { return reinterpret_cast<TYPE*>(BASE::GetData()); }
    const TYPE* GetData() const { return reinterpret_cast<const TYPE*>(BASE::GetData()); }
};

// ---------------------------------------------------------------------------
// Lists

// A position in a list or map: opaque, NULL past the end.
struct FwPosition;
typedef FwPosition* POSITION;

// Doubly linked list. Nodes are plain heap allocations, so a list built on one
// thread may be emptied or deleted on another. The block size is a hint only.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct Node {
        Node* next;
        Node* prev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    TYPE& GetHead() { return NonEmpty(m_head)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_head)->data; }
    TYPE& GetTail() { return NonEmpty(m_tail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_tail)->data; }

    TYPE RemoveHead()
    {
        Node* node = NonEmpty(m_head);
        TYPE value(node->data);
        Unlink(node);
        return value;
    }
    TYPE RemoveTail()
    {
        Node* node = NonEmpty(m_tail);
        TYPE value(node->data);
        Unlink(node);
        return value;
    }
    POSITION AddHead(ARG_TYPE value) { return Pos(LinkBefore(m_head, value)); }
    POSITION AddTail(ARG_TYPE value) { return Pos(LinkAfter(m_tail, value)); }

    // Frees the nodes only; pointers held as elements are not deleted.
    void RemoveAll()
    {
        Node* node = m_head;
        while (node != nullptr) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
    }

    POSITION GetHeadPosition() const { return Pos(m_head); }
    POSITION GetTailPosition() const { return Pos(m_tail); }
    TYPE& GetNext(POSITION& pos)
    {
        Node* node = At(pos);
        pos = Pos(node->next);
        return node->data;
    }
    const TYPE& GetNext(POSITION& pos) const
    {
        Node* node = At(pos);
        pos = Pos(node->next);
        return node->data;
    }
    TYPE& GetPrev(POSITION& pos)
    {
        Node* node = At(pos);
        pos = Pos(node->prev);
        return node->data;
    }
    const TYPE& GetPrev(POSITION& pos) const
    {
        Node* node = At(pos);
        pos = Pos(node->prev);
        return node->data;
    }
    TYPE& GetAt(POSITION pos) { return At(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return At(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE value) { At(pos)->data = value; }
    void RemoveAt(POSITION pos) { Unlink(At(pos)); }
    POSITION InsertBefore(POSITION pos, ARG_TYPE value)
    {
        return pos == nullptr ? AddHead(value) : Pos(LinkBefore(At(pos), value));
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE value)
    {
        return pos == nullptr ? AddTail(value) : Pos(LinkAfter(At(pos), value));
    }

    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const
    {
        Node* node = startAfter == nullptr ? m_head : At(startAfter)->next;
        for (; node != nullptr; node = node->next)
            if (node->data == value)
                return Pos(node);
        return nullptr;
    }
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* node = m_head;
        while (index-- > 0)
            node = node->next;
        return Pos(node);
    }

private:
    static POSITION Pos(Node* node) { return reinterpret_cast<POSITION>(node); }
    static Node* At(POSITION pos)
    {
        if (pos == nullptr)
            AfxThrowInvalidArgException();
        return reinterpret_cast<Node*>(pos);
    }
    static Node* NonEmpty(Node* node)
    {
        if (node == nullptr)
            AfxThrowInvalidArgException();
        return node;
    }
    Node* LinkBefore(Node* at, ARG_TYPE value)
    {
        Node* node = new Node{at, at ? at->prev : m_tail, TYPE(value)};
        (node->prev ? node->prev->next : m_head) = node;
        (at ? at->prev : m_tail) = node;
        ++m_count;
        return node;
    }
    Node* LinkAfter(Node* at, ARG_TYPE value)
    {
        Node* node = new Node{at ? at->next : m_head, at, TYPE(value)};
        (node->next ? node->next->prev : m_tail) = node;
        (at ? at->next : m_head) = node;
        ++m_count;
        return node;
    }
    void Unlink(Node* node)
    {
        (node->prev ? node->prev->next : m_head) = node->next;
        (node->next ? node->next->prev : m_tail) = node->prev;
        --m_count;
        delete node;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

class CPtrList : public CList<void*, void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

class CObList : public CList<CObject*, CObject*> {
    DECLARE_DYNAMIC(CObList)
public:
    explicit CObList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

class CStringList : public CList<CString, const CString&> {
    DECLARE_DYNAMIC(CStringList)
public:
    explicit CStringList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

// Pointer lists typed for their elements; BASE is CPtrList or CObList.
template <class BASE, class TYPE>
class CTypedPtrList : public BASE {
public:
    explicit CTypedPtrList(INT_PTR blockSize = 10) : BASE(blockSize) {}

    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE::RemoveTail()); }
    POSITION AddHead(TYPE value) { return BASE::AddHead(value); }
    POSITION AddTail(TYPE value) { return BASE::AddTail(value); }
    TYPE& GetNext(POSITION& pos) { return reinterpret_cast<TYPE&>(BASE::GetNext(pos)); }
    TYPE GetNext(POSITION& pos) const { return static_cast<TYPE>(BASE::GetNext(pos)); }
    TYPE& GetPrev(POSITION& pos) { return reinterpret_cast<TYPE&>(BASE::GetPrev(pos)); }
    TYPE GetPrev(POSITION& pos) const { return static_cast<TYPE>(BASE::GetPrev(pos)); }
    TYPE& GetAt(POSITION pos) { return reinterpret_cast<TYPE&>(BASE::GetAt(pos)); }
    TYPE GetAt(POSITION pos) const { return static_cast<TYPE>(BASE::GetAt(pos)); }
    void SetAt(POSITION pos, TYPE value) { BASE::SetAt(pos, value); }
};

// ---------------------------------------------------------------------------
// Maps

// Hash of a map key. Integer, enumeration and pointer keys (HWND, HTREEITEM,
// CFont*, ...) hash their value; text keys (CString, LPCWSTR) their characters.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key)
{
    using K = typename std::decay<ARG_KEY>::type;
    static_assert(std::is_pointer<K>::value || std::is_integral<K>::value || std::is_enum<K>::value,
                  "no HashKey for this key type");
    UINT64 v;
    if constexpr (std::is_pointer<K>::value)
        v = static_cast<UINT64>(reinterpret_cast<UINT_PTR>(key));
    else
        v = static_cast<UINT64>(key);
    // Pointers are aligned and small integers are dense: mix the bits.
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    return static_cast<UINT>(v);
}
UINT FwHashText(const wchar_t* text);
template <>
inline UINT HashKey<LPCWSTR>(LPCWSTR key)
{
    return FwHashText(key);
}
template <>
inline UINT HashKey<const CString&>(const CString& key)
{
    return FwHashText(key);
}
template <>
inline UINT HashKey<CString>(CString key)
{
    return FwHashText(key);
}

// Hash map that iterates in insertion order: removing a key keeps the order of
// the others, and setting an existing key keeps its place. The hash-table size
// and block size are hints; the table grows as needed.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    struct Assoc {
        Assoc* nextInBucket;
        Assoc* prev;  // insertion order
        Assoc* next;
        UINT hash;
        KEY key;
        VALUE value;
    };

public:
    explicit CMap(INT_PTR blockSize = 10) { (void)blockSize; }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        const Assoc* a = Find(key, HashKey<ARG_KEY>(key));
        if (a == nullptr)
            return FALSE;
        value = a->value;
        return TRUE;
    }
    // The value of key, added (value-initialised, at the end of the order) when missing.
    VALUE& operator[](ARG_KEY key)
    {
        const UINT hash = HashKey<ARG_KEY>(key);
        Assoc* a = Find(key, hash);
        if (a == nullptr)
            a = Add(key, hash);
        return a->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        const UINT hash = HashKey<ARG_KEY>(key);
        Assoc** link = &m_buckets[hash % m_buckets.size()];
        for (; *link != nullptr; link = &(*link)->nextInBucket) {
            Assoc* a = *link;
            if (a->hash == hash && a->key == key) {
                *link = a->nextInBucket;
                (a->prev ? a->prev->next : m_first) = a->next;
                (a->next ? a->next->prev : m_last) = a->prev;
                --m_count;
                delete a;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        Assoc* a = m_first;
        while (a != nullptr) {
            Assoc* next = a->next;
            delete a;
            a = next;
        }
        m_first = m_last = nullptr;
        m_count = 0;
        for (Assoc*& b : m_buckets)
            b = nullptr;
    }

    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(m_first); }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        if (pos == nullptr)
            AfxThrowInvalidArgException();
        const Assoc* a = reinterpret_cast<const Assoc*>(pos);
        key = a->key;
        value = a->value;
        pos = reinterpret_cast<POSITION>(a->next);
    }

    UINT GetHashTableSize() const { return static_cast<UINT>(m_buckets.size()); }
    void InitHashTable(UINT size, BOOL allocNow = TRUE)
    {
        (void)allocNow;
        Rehash(size > 0 ? size : 17);
    }

private:
    const Assoc* Find(ARG_KEY key, UINT hash) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (const Assoc* a = m_buckets[hash % m_buckets.size()]; a != nullptr; a = a->nextInBucket)
            if (a->hash == hash && a->key == key)
                return a;
        return nullptr;
    }
    Assoc* Find(ARG_KEY key, UINT hash) { return const_cast<Assoc*>(static_cast<const CMap*>(this)->Find(key, hash)); }
    Assoc* Add(ARG_KEY key, UINT hash)
    {
        if (m_buckets.empty() || static_cast<size_t>(m_count) >= 2 * m_buckets.size())
            Rehash(m_buckets.empty() ? 17 : static_cast<UINT>(m_buckets.size() * 4 + 1));
        Assoc*& bucket = m_buckets[hash % m_buckets.size()];
        Assoc* a = new Assoc{bucket, m_last, nullptr, hash, KEY(key), VALUE()};
        bucket = a;
        (m_last ? m_last->next : m_first) = a;
        m_last = a;
        ++m_count;
        return a;
    }
    void Rehash(UINT size)
    {
        m_buckets.assign(size, nullptr);
        for (Assoc* a = m_first; a != nullptr; a = a->next) {
            Assoc*& bucket = m_buckets[a->hash % size];
            a->nextInBucket = bucket;
            bucket = a;
        }
    }

    std::vector<Assoc*> m_buckets;
    Assoc* m_first = nullptr;
    Assoc* m_last = nullptr;
    INT_PTR m_count = 0;
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
    DECLARE_DYNAMIC(CMapPtrToWord)
public:
    explicit CMapPtrToWord(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapStringToPtr : public CMap<CString, LPCWSTR, void*, void*> {
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapStringToString : public CMap<CString, LPCWSTR, CString, LPCWSTR> {
    DECLARE_DYNAMIC(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR blockSize = 10) : CMap(blockSize) {}
};
