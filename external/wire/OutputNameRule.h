// The names an output takes when its own is taken, for the program and the
// encoder process alike: the program picks the name it hands out and shows,
// and the encoder, which creates its files only where nothing is (a file may
// appear in between), goes on along the same row of names and says which one
// it wrote.
//
// The n-th name of "<folder>\<base>.<ext>" is the name itself for n 1 and
// "<folder>\<base> (n).<ext>" from n 2 on. The whole base is kept and the
// number stands apart from it: a second IMG_4711.mp4 is "IMG_4711 (2).mp4",
// never "IMG_4712.mp4", which would read as the copy of another clip.
#pragma once

#include <string>

// The n-th name of `path` (n >= 1).
inline std::wstring NumberedOutputName(const std::wstring& path, int n)
{
    if (n <= 1)
        return path;
    const size_t slash = path.find_last_of(L"\\/");
    const size_t nameAt = slash == std::wstring::npos ? 0 : slash + 1;
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || dot < nameAt)
        dot = path.size();
    return path.substr(0, dot) + L" (" + std::to_wstring(n) + L")" + path.substr(dot);
}

// What a look at one name found.
enum class OutputNameCheck {
    Free,   // the name is the output's (the encoder has created the file there)
    Taken,  // something has that name: the next one is looked at
    Stop,   // no name will do (the folder is gone): the search ends
};

// The first name of `path`'s row that `check` finds free; an empty text when
// it stops or none of the first `tries` names is free.
template <class Check>
std::wstring FirstFreeOutputName(const std::wstring& path, Check check, int tries = 100000)
{
    for (int n = 1; n <= tries; ++n) {
        std::wstring name = NumberedOutputName(path, n);
        const OutputNameCheck found = check(name);
        if (found == OutputNameCheck::Free)
            return name;
        if (found == OutputNameCheck::Stop)
            break;
    }
    return std::wstring();
}
