// The library of DataOnly.cpp: its file name, its picture, its cursor and its mark.
#pragma once

#define IDB_DATAONLY_PICTURE 7
#define IDC_DATAONLY_HAND 106  // the id of the help program's hand cursor

#ifndef RC_INVOKED
#define kDataOnlyLibrary L"dataonly.dll"
#define kDataOnlyRanAtom L"MovaltoDataOnlyLibraryRan"
#endif
