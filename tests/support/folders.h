// Folder trees and files for tests that lay out a program or output folder of
// their own.
#pragma once

#include <string>

namespace testsupport {

// Copies a folder with everything below it; false when anything was left out.
bool CopyTree(const std::wstring& from, const std::wstring& to);

// Removes a folder with everything below it, read-only files too; a trailing
// backslash is allowed. A drive root is never touched, and a linked folder
// is unlinked, not emptied.
void DeleteTree(const std::wstring& path);

// The bytes of a file, read while others may still write it; empty when it
// cannot be opened.
std::string ReadFileBytes(const std::wstring& path);

}  // namespace testsupport
