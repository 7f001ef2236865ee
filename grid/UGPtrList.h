// CUGPtrList: an indexed pointer list. Indexes are handed out once and stay
// valid when other entries are freed; the list never owns what it points to.
#pragma once

#include "framework/coll.h"
#include "grid/UGDefs.h"

class CUGPtrList : public CObject {
public:
    CUGPtrList();
    virtual ~CUGPtrList();

    // The index of the first free entry, which becomes used; -1 when no entry
    // can be had. A full list first grows by 10 entries.
    int AddPointer(void* ptr, long value = 0, const long* params = nullptr);
    // The pointer of a used entry; null for a free entry or a bad index.
    void* GetPointer(int index) const;
    long GetValue(int index) const;
    // Frees an entry (the object pointed to is untouched).
    int DeletePointer(int index);
    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }

private:
    struct Entry {
        int used;
        void* ptr;
        long value;
        long params[4];
    };
    Entry* m_entries = nullptr;
    int m_capacity = 0;
    int m_count = 0;
};
