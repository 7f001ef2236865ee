// The headers nearly every unit of the mingw tree parses: Windows', the
// standard library's and the framework's. Parsed once into a precompiled
// header instead of by each unit, where they were most of its compile time.
// Only headers that every unit may see: nothing of a layer above the framework,
// and none that declares common names (the shell's headers declare `Folder`).
#pragma once

// Windows' socket header must come before windows.h, which would otherwise
// bring the old one that clashes with it.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <ole2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/framework.h"
