// CVelmAbout: the about box: the program icon, the version line, and links
// to the home page and to technical support (addresses from link.ini).
#pragma once

#include "framework/framework.h"

#include "widgets/HyperLink.h"
#include "widgets/Label.h"

class CVelmAbout : public CDialog {
public:
    enum { IDD = 100 };
    enum { IDC_VERSION = 1076, IDC_SUPPORT = 1078, IDC_HOMEPAGE = 1080 };

    explicit CVelmAbout(CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    CLabel m_version;
    CHyperLink m_homePage;
    CHyperLink m_support;
};
