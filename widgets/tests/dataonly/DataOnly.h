// The library of DataOnly.cpp: its file name, its picture and its mark.
#pragma once

#define IDB_DATAONLY_PICTURE 7

#ifndef RC_INVOKED
#define kDataOnlyLibrary L"dataonly.dll"
#define kDataOnlyRanAtom L"MovaltoDataOnlyLibraryRan"
#endif
