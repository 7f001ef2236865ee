// The crash reporter's pieces that need no crash: exception names and the
// logical address of a code address. The crash itself is tested with its own
// program (tests/crash).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/CrashReporter.h"

namespace {

TEST(CrashReporter, ExceptionNamesComeFromTheTableOrNtdllOrAreEmpty)
{
    const struct {
        DWORD code;
        const wchar_t* name;
    } cases[] = {
        {0xC0000094, L"INT_DIVIDE_BY_ZERO"},
        {0xC00000FD, L"STACK_OVERFLOW"},
        {0x80000001, L"GUARD_PAGE"},
        {0xC0000005, L"ACCESS_VIOLATION"},
        {0xC0000096, L"PRIV_INSTRUCTION"},
        // No message of NTDLL's has this number.
        {0xE0ABC123, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(GetExceptionName(c.code)), c.name) << std::hex << c.code;

    // A code outside the table: NTDLL's text, if it has one, without its line end.
    const std::wstring message = GetExceptionName(0xC0000017);
    if (!message.empty()) {
        EXPECT_NE(message.back(), L'\n');
    }
}

TEST(CrashReporter, LogicalAddressNamesTheModuleAndSectionOrFails)
{
    wchar_t module[MAX_PATH];
    DWORD section = 99;
    DWORD offset = 99;
    ASSERT_TRUE(GetLogicalAddress(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(&GetLogicalAddress)),
                                  module, MAX_PATH, section, offset));
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(NULL, self, MAX_PATH);
    EXPECT_STREQ(module, self);
    // Code lies in the first section of a program the toolchain links.
    EXPECT_EQ(section, 1u);
    EXPECT_GT(offset, 0u);

    // A heap block is in no module.
    void* block = malloc(64);
    EXPECT_FALSE(GetLogicalAddress(block, module, MAX_PATH, section, offset));
    free(block);
    EXPECT_EQ(section, 0u);
    EXPECT_EQ(offset, 0u);
    EXPECT_STREQ(module, L"");
}

}  // namespace
