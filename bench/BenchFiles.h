// The clip names the benchmark drivers give their copies of one clip.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

// `n` names f0000.mp4, f0001.mp4, ... in `folder`.
inline std::vector<std::wstring> BenchNumberedFiles(std::wstring folder, int n)
{
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    std::vector<std::wstring> paths;
    for (int i = 0; i < n; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"f%04d.mp4", i);
        paths.push_back(folder + name);
    }
    return paths;
}
