# Winelib: Linux objects that call Win32 through Wine (16-bit WCHAR).
set(CMAKE_C_COMPILER   winegcc)
set(CMAKE_CXX_COMPILER wineg++)
set(CMAKE_C_FLAGS_INIT   "-m64")
set(CMAKE_CXX_FLAGS_INIT "-m64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m64")
