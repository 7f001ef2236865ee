// Must not compile: a CString object passed through "..." is not the
// character pointer the format expects. The framework_base_variadic_rejected
// test builds this file and expects the compiler to refuse it.
#include "framework/str.h"

void ProbeVariadicCString()
{
    CString name(L"name");
    CString line;
    line.Format(L"%s", (LPCWSTR)name);    // the right way compiles
    line.Format(L"%s", name);             // the wrong way must not
}
