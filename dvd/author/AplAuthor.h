// The DVD-Video authoring facade. The caller declares title sets and, in each,
// one title per MPEG program stream with chapter points every N seconds; Run
// writes VIDEO_TS (title VOBs, IFO and BUP files, the video manager) and an
// empty AUDIO_TS. Every failure comes back from Run as a result with a text;
// a failed run removes what it wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvd/author/AuthorContext.h"

// Progress of the running authoring: stage 0 reading sources, 1 writing
// navigation packs, 2 done (percent 100). Set by the caller before Run.
extern AuthorProgressFn g_pfnAuthorProgress;

namespace author {
struct AuthorTitleSet;
struct AuthorMenuSet;
struct AuthorChain;
}  // namespace author

struct AuthorResult {
    int nError = 0;       // 0 when the folder was written
    std::string strText;  // what went wrong (UTF-8), empty on success
    bool Ok() const { return nError == 0; }
};

class AplAuthor {
public:
    AplAuthor();
    virtual ~AplAuthor();
    AplAuthor(const AplAuthor&) = delete;
    AplAuthor& operator=(const AplAuthor&) = delete;

    // Paths are UTF-8 (a path in the ANSI code page is still read as such on Windows).
    int SetOutputFolder(const char* pszFolder);
    int NewTitleSet();
    int AddVob(const char* pszFile, int nChapterSeconds, int nDurationSeconds, int nPostKind, int nNextTitle);
    int FinishTitleSet();
    int SetSplit(int bSplit);
    AuthorResult Run();

#ifdef _WIN32
    int SetOutputFolder(const wchar_t* pszFolder);
    int AddVob(const wchar_t* pszFile, int nChapterSeconds, int nDurationSeconds, int nPostKind, int nNextTitle);
#endif

    // Seams for tests and the benchmark driver: the VOB part size in sectors
    // (at most, and by default, 524,272) and a receiver of the engine's notes.
    void SetVobPartLimit(uint32_t nSectors);
    void SetMessageSink(AuthorMessageFn pfnSink, void* pUser);

private:
    int m_nTitleSets = 0;
    std::vector<std::unique_ptr<author::AuthorTitleSet>> m_titleSets;
    std::unique_ptr<author::AuthorMenuSet> m_pVmgMenus;
    std::unique_ptr<author::AuthorChain> m_pFirstPlay;
    std::string m_strOutputFolder;

    bool m_bSplit = false;
    bool m_bRan = false;
    uint32_t m_nPartSectors;
    AuthorMessageFn m_pfnSink = nullptr;
    void* m_pSinkUser = nullptr;
    std::string m_strModelError;  // a call the model refused, reported by Run
};
