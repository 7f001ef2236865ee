/*
 * Wraps AfxMessageBox, with or without the skin calls around it.
 */
#include "core/SkinBox.h"

void SkinBracketBegin()
{
    SkinRemoveDialogSkin();
}

void SkinBracketEnd()
{
    SkinSetDialogSkin("GenDialog");
}

int SkinMessageBox(LPCWSTR pszText, UINT nType, UINT nHelpId)
{
    SkinBracketBegin();
    // Returns once the box is answered, so the skin stays off until then.
    int result = AfxMessageBox(pszText, nType, nHelpId);
    SkinBracketEnd();
    return result;
}

int PlainMessageBox(LPCWSTR pszText, UINT nType, UINT nHelpId)
{
    return AfxMessageBox(pszText, nType, nHelpId);
}
