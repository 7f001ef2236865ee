#include "shellctl/SplitPath.h"

#include <stdlib.h>
#include <wchar.h>

void CSplitPath::Split(const wchar_t* path)
{
    m_path[0] = m_drive[0] = m_dir[0] = m_fname[0] = m_ext[0] = L'\0';
    if (path == nullptr)
        return;
    wcsncpy(m_path, path, 259);
    m_path[259] = L'\0';
    // The bounded form: a part longer than its field gives empty parts
    // rather than an overrun.
    if (_wsplitpath_s(m_path, m_drive, 3, m_dir, 256, m_fname, 256, m_ext, 256) != 0)
        m_drive[0] = m_dir[0] = m_fname[0] = m_ext[0] = L'\0';
}
