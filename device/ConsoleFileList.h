// The file lists of the console dialog. Their columns are the shell's, which
// names them in the system's language; the captions the language file knows
// are shown in the program's language instead.
#pragma once

#include "shellctl/IEShellListCtrl.h"

// "File|Size|Type" in the current language; a caption the language file does
// not name stays as the shell gave it.
CString ShownHeadings(const CString& headings);

class CConsoleFileList : public CIEShellListCtrl {
public:
    CConsoleFileList();

    void GetDetailHeadings(CString& headings) override;
};
