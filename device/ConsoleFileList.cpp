/*
 * Swaps the shell's English column captions for the program's language, both in the default
 * headings at construction and whenever the list asks for its detail headings.
 */
#include "device/ConsoleFileList.h"

#include "core/LanguageFile.h"

namespace {

CString ShownCaption(const CString& caption)
{
    // The file system folder's captions, as the shell names them in English.
    const struct {
        const wchar_t* english;
        int key;
    } captions[] = {
        {L"Name", 11011}, {L"File", 11012},     {L"Size", 11013},
        {L"Type", 11014}, {L"Modified", 11015}, {L"Attributes", 11016},
    };
    for (const auto& known : captions)
        if (caption == known.english)
            return GetLanguageSectionString(L"PSP DOWNLOADER", known.key, known.english);
    return caption;
}

}  // namespace

CString ShownHeadings(const CString& headings)
{
    CString shown;
    int from = 0;
    for (;;) {
        // "Name|Size" gives bar 4 and the caption "Name", then from 5 and bar -1, which takes the
        // remaining four characters and ends the loop. Empty headings come back empty.
        const int bar = headings.Find(L'|', from);
        shown += ShownCaption(headings.Mid(from, bar < 0 ? headings.GetLength() - from : bar - from));
        if (bar < 0)
            return shown;
        shown += L"|";
        from = bar + 1;
    }
}

CConsoleFileList::CConsoleFileList()
{
    m_defaultHeadings = ShownHeadings(m_defaultHeadings);
}

void CConsoleFileList::GetDetailHeadings(CString& headings)
{
    // The base class fills in the headings first; the qualified call keeps this override from
    // calling itself.
    CIEShellListCtrl::GetDetailHeadings(headings);
    headings = ShownHeadings(headings);
}
