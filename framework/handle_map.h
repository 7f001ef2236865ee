// Internal to the framework: the permanent maps of windows and menus.
#pragma once

#include <windows.h>

#include <unordered_map>
#include <vector>

// A handle-to-object map shared by every thread. The table is allocated
// once and never freed: windows and static objects may still look things up
// while the process ends.
template <class Handle, class Object>
class SharedHandleMap {
public:
    Object* Find(Handle handle)
    {
        Object* found = nullptr;
        AcquireSRWLockShared(&m_lock);
        auto it = m_map->find(handle);
        if (it != m_map->end())
            found = it->second;
        ReleaseSRWLockShared(&m_lock);
        return found;
    }
    // False when the handle already has an object.
    bool Insert(Handle handle, Object* object)
    {
        AcquireSRWLockExclusive(&m_lock);
        const bool inserted = m_map->emplace(handle, object).second;
        ReleaseSRWLockExclusive(&m_lock);
        return inserted;
    }
    // Only while the handle still names `object`.
    void Remove(Handle handle, Object* object)
    {
        AcquireSRWLockExclusive(&m_lock);
        auto it = m_map->find(handle);
        if (it != m_map->end() && it->second == object)
            m_map->erase(it);
        ReleaseSRWLockExclusive(&m_lock);
    }
    std::vector<Handle> Handles()
    {
        std::vector<Handle> handles;
        AcquireSRWLockShared(&m_lock);
        for (const auto& entry : *m_map)
            handles.push_back(entry.first);
        ReleaseSRWLockShared(&m_lock);
        return handles;
    }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::unordered_map<Handle, Object*>* m_map = new std::unordered_map<Handle, Object*>();
};
