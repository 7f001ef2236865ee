// Folder trees for tests that lay out a program or output folder of their own.
#pragma once

#include <string>

namespace testsupport {

// Copies a folder with everything below it; false when anything was left out.
bool CopyTree(const std::wstring& from, const std::wstring& to);

// Removes a folder with everything below it, read-only files too; a trailing
// backslash is allowed. A drive root is never touched, and a linked folder
// is unlinked, not emptied.
void DeleteTree(const std::wstring& path);

}  // namespace testsupport
