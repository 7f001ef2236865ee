// Message boxes of the application. Most are bracketed by the skin library's calls:
// the dialog skin is removed for the box and "GenDialog" is set again afterwards, so
// the box shows unskinned and later dialogs are skinned again. A few boxes are shown
// without the bracket; they use PlainMessageBox. Both go through AfxMessageBox, whose
// hook lets tests answer every box.
#pragma once
#include "framework/framework.h"
#include "external/skinlib/SkinMagicApi.h"

int SkinMessageBox(LPCWSTR pszText, UINT nType = MB_OK, UINT nHelpId = 0);
int PlainMessageBox(LPCWSTR pszText, UINT nType = MB_OK, UINT nHelpId = 0);

// The skin bracket on its own, for the one modal dialog that takes it.
void SkinBracketBegin();
void SkinBracketEnd();
