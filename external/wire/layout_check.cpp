// Compiles the wire headers in a tree that builds nothing else from them, so
// their static_asserts also hold for a plain Linux compiler (32-bit wchar_t,
// 64-bit long).
#include "external/wire/LogRecord.h"
#include "external/wire/ProxyChannelKey.h"
#include "external/wire/ProxyCommand.h"
