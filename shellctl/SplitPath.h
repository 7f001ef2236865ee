// A path cut into drive, directory, file name and extension.
#pragma once

#include "framework/str.h"

class CSplitPath {
public:
    CSplitPath() = default;
    explicit CSplitPath(const wchar_t* path) { Split(path); }
    virtual ~CSplitPath() = default;

    // Paths longer than MAX_PATH - 1 characters are cut to that length first.
    void Split(const wchar_t* path);

    CString GetPath() const { return m_path; }
    CString GetDrive() const { return m_drive; }
    CString GetDir() const { return m_dir; }
    CString GetFileName() const { return m_fname; }
    CString GetExtension() const { return m_ext; }  // with its '.'

private:
    wchar_t m_path[260] = {};
    wchar_t m_drive[3] = {};
    wchar_t m_dir[256] = {};
    wchar_t m_fname[256] = {};
    wchar_t m_ext[256] = {};
};
