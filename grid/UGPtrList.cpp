#include "grid/UGPtrList.h"

#include <cstring>
#include <new>

CUGPtrList::CUGPtrList() {}

CUGPtrList::~CUGPtrList()
{
    delete[] m_entries;
}

int CUGPtrList::AddPointer(void* ptr, long value, const long* params)
{
    int index = -1;
    for (int i = 0; i < m_capacity; i++) {
        if (!m_entries[i].used) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        Entry* grown = new (std::nothrow) Entry[m_capacity + 10];
        if (!grown)
            return -1;
        memset(grown, 0, sizeof(Entry) * (m_capacity + 10));
        if (m_entries)
            memcpy(grown, m_entries, sizeof(Entry) * m_capacity);
        delete[] m_entries;
        m_entries = grown;
        index = m_capacity;
        m_capacity += 10;
    }
    Entry& e = m_entries[index];
    e.used = 1;
    e.ptr = ptr;
    e.value = value;
    if (params)
        memcpy(e.params, params, sizeof(e.params));
    else
        memset(e.params, 0, sizeof(e.params));
    m_count++;
    return index;
}

void* CUGPtrList::GetPointer(int index) const
{
    if (index < 0 || index >= m_capacity || !m_entries[index].used)
        return nullptr;
    return m_entries[index].ptr;
}

long CUGPtrList::GetValue(int index) const
{
    if (index < 0 || index >= m_capacity || !m_entries[index].used)
        return 0;
    return m_entries[index].value;
}

int CUGPtrList::DeletePointer(int index)
{
    if (index < 0 || index >= m_capacity || !m_entries[index].used)
        return UG_ERROR;
    m_entries[index].used = 0;
    m_entries[index].ptr = nullptr;
    m_count--;
    return UG_SUCCESS;
}
