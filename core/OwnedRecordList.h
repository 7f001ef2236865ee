// A list that owns its overlay records: RemoveAt, RemoveAll and the destructor
// delete them. A bad index throws CInvalidArgException (from CArray).
#pragma once

#include "framework/framework.h"

template <class T>
class COwnedRecordList {
public:
    COwnedRecordList() = default;
    ~COwnedRecordList() { RemoveAll(); }
    COwnedRecordList(const COwnedRecordList&) = delete;
    COwnedRecordList& operator=(const COwnedRecordList&) = delete;

    INT_PTR GetSize() const { return m_records.GetSize(); }
    INT_PTR GetCount() const { return m_records.GetSize(); }
    T* GetAt(INT_PTR index) const { return m_records.GetAt(index); }
    T* operator[](INT_PTR index) const { return m_records.GetAt(index); }
    // Takes ownership; returns the record's index.
    INT_PTR Add(T* record) { return m_records.Add(record); }

    void RemoveAt(INT_PTR index)
    {
        T* record = m_records.GetAt(index);  // throws on a bad index
        m_records.RemoveAt(index);
        delete record;
    }

    void RemoveAll()
    {
        for (INT_PTR i = 0; i < m_records.GetSize(); ++i)
            delete m_records.GetAt(i);
        m_records.RemoveAll();
    }

protected:
    // Replaces the records with copies of other's, each made by the record
    // type's own copy rule.
    template <class Copy>
    void CopyFrom(const COwnedRecordList& other, Copy copy)
    {
        if (&other == this)
            return;
        RemoveAll();
        for (INT_PTR i = 0; i < other.GetSize(); ++i)
            m_records.Add(copy(*other.GetAt(i)));
    }

private:
    CArray<T*, T*> m_records;
};
