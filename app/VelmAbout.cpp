/*
 * Fills the about dialog as it opens: the captions are looked up in the language texts with
 * English defaults passed along, and the version and both link addresses come from link.ini.
 */
#include "app/VelmAbout.h"

#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "external/skinlib/SkinMagicApi.h"

namespace {

// The value of link.ini's key, empty when it cannot be read (the reader has
// told the user already).
CString LinkValue(const wchar_t* key)
{
    wchar_t value[256] = {};
    if (ReadLinkIni(key, value) != 0)
        return CString();
    return CString(value);
}

}  // namespace

CVelmAbout::CVelmAbout(CWnd* parent) : CDialog(IDD, parent) {}

void CVelmAbout::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_VERSION, m_version);
    DDX_Control(dx, IDC_HOMEPAGE, m_homePage);
    DDX_Control(dx, IDC_SUPPORT, m_support);
}

BOOL CVelmAbout::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the three members to their controls; the
    // calls on them below need those windows.
    CDialog::OnInitDialog();
    SetWindowText(GetLanguageValue(L"AboutDialog", L"Caption", L"Movalto"));

    CString version;
    // The casts are needed because Format takes variable arguments and %s expects a plain pointer.
    // An unreadable version leaves just the label and a space.
    version.Format(L"%s %s", (LPCWSTR)GetLanguageSectionString(L"AboutDialog", kAboutVersion, L"Version"),
                   (LPCWSTR)LinkValue(L"Version"));
    m_version.SetWindowText(version);

    m_homePage.SetWindowText(GetLanguageSectionString(L"AboutDialog", kAboutHomePage, L"Home page"));
    m_support.SetWindowText(GetLanguageSectionString(L"AboutDialog", kAboutSupport, L"Technical support"));
    SetDlgItemText(IDOK, GetLanguageString(kStrOk, L"OK"));

    m_homePage.SetURL(LinkValue(L"Home page"));
    m_homePage.SetUnderline(1);
    SkinWindow(m_homePage.GetSafeHwnd());
    m_support.SetURL(LinkValue(L"Support"));
    m_support.SetUnderline(1);
    SkinWindow(m_support.GetSafeHwnd());
    return TRUE;
}
