/*
 * Collects title sets and their titles in memory, then checks them and writes them out as a
 * DVD-Video folder in one go. NewTitleSet must come before AddVob, which adds to the newest set,
 * and FinishTitleSet closes that set's menus. The first model error that these calls meet is kept
 * in m_strModelError, and Run reports it before it touches the disk. Run works once per object: it
 * hands each set to AuthorTitleSetFiles, then calls CreateVideoManager, and turns exceptions into
 * an AuthorResult.
 */
#include "dvd/author/AplAuthor.h"

#include <cctype>
#include <cstring>
#include <new>

#include "dvd/author/AuthorFile.h"
#include "dvd/author/AuthorModel.h"
#include "dvd/author/CellMarker.h"
#include "dvd/author/TitleSetAuthor.h"
#include "dvd/author/VmgWriter.h"

AuthorProgressFn g_pfnAuthorProgress = nullptr;

using namespace author;

namespace {

constexpr int kMaxTitles = 99;
constexpr int kMaxTitleSets = 99;
// A title of more than 99 chapters is refused later; this only bounds the
// cells a wild duration could make.
constexpr int kMaxDeclaredCells = 256;

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, whose top bits are 10.
// The two bytes C3 A9 count as one.
size_t Utf8Length(const char* psz)
{
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(psz); *p; ++p)
        n += (*p & 0xC0) != 0x80;
    return n;
}

// Whether a name is one of the files an authoring run writes into VIDEO_TS.
bool IsDvdVideoFile(const std::string& name)
{
    std::string u;
    for (char c : name)
        u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t dot = u.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string stem = u.substr(0, dot), ext = u.substr(dot + 1);
    if (ext != "IFO" && ext != "BUP" && ext != "VOB")
        return false;
    if (stem == "VIDEO_TS")
        return true;
    // The size test comes first because it makes the fixed indexes valid and demands at least one
    // digit after the second underscore. VTS_01_0 passes; VTS_01_ has seven characters and does
    // not.
    if (stem.size() < 8 || stem.compare(0, 4, "VTS_") != 0 || !std::isdigit(static_cast<unsigned char>(stem[4])) ||
        !std::isdigit(static_cast<unsigned char>(stem[5])) || stem[6] != '_')
        return false;
    for (size_t i = 7; i < stem.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(stem[i])))
            return false;
    }
    return true;
}

// Notes just the folders that were really new, so a failed run leaves the user's existing folders
// out of its clean-up.
void MakeFolder(AuthorContext& ctx, const std::string& path)
{
    bool created = false;
    std::string error;
    if (!AuthorMakeDirectory(path, &created, &error))
        Fail("Cannot create the folder %s: %s", path.c_str(), error.c_str());
    if (created)
        ctx.NoteCreatedDirectory(path);
}

void RefuseLeftovers(const std::string& videoTs)
{
    std::vector<std::string> names;
    if (!AuthorListDirectory(videoTs, &names))
        Fail("Cannot read the folder %s", videoTs.c_str());
    for (const std::string& name : names) {
        if (IsDvdVideoFile(name))
            Fail("The folder %s already holds DVD-Video files from an earlier run (%s); delete them first",
                 videoTs.c_str(), name.c_str());
    }
}

}  // namespace

AplAuthor::AplAuthor() : m_nPartSectors(kMaxVobPartSectors) {}

AplAuthor::~AplAuthor() = default;

// The limit is 255 characters, not bytes. A refused name leaves the earlier folder in place; if
// there was none, Run fails on the empty folder.
int AplAuthor::SetOutputFolder(const char* pszFolder)
{
    if (!pszFolder || Utf8Length(pszFolder) > 255)
        return -1;
    m_strOutputFolder = pszFolder;
    return 0;
}

// pTitles stays null until AddVob first needs it, so Run must test the pointer before it looks at
// the chains.
int AplAuthor::NewTitleSet()
{
    auto ts = std::make_unique<AuthorTitleSet>();
    ts->pMenus = std::make_unique<AuthorMenuSet>();
    m_titleSets.push_back(std::move(ts));
    ++m_nTitleSets;
    return 0;
}

// Adds one title as a chain with one source and one post command. The chain is attached at the
// very end, so a refused call leaves no half-built title in the set.
int AplAuthor::AddVob(const char* pszFile, int nChapterSeconds, int nDurationSeconds, int nPostKind, int nNextTitle)
{
    if (m_titleSets.empty()) {
        if (m_strModelError.empty())
            m_strModelError = "A title was added before a title set was started";
        return -1;
    }
    if (!pszFile || !*pszFile) {
        if (m_strModelError.empty())
            m_strModelError = "A title was added without a file name";
        return -1;
    }
    AuthorTitleSet& ts = *m_titleSets.back();
    if (!ts.pTitles)
        ts.pTitles = std::make_unique<AuthorChainList>();
    auto chain = std::make_unique<AuthorChain>();
    auto source = std::make_unique<AuthorSource>();
    source->strFile = pszFile;

    std::string error;
    if (!DeclareChapterCells(nChapterSeconds, nDurationSeconds, kMaxDeclaredCells, &source->cells, &error)) {
        if (m_strModelError.empty())
            m_strModelError = Format("%s %s", pszFile, error.c_str());
        return -1;
    }

    // For kind 0, byte 5 carries the title to jump to, with 0 taken as title 1; Run later checks
    // that byte against the set's title count. An unlisted kind leaves the command all zero, and
    // it is still added.
    AuthorCommand post{};
    switch (nPostKind) {
    case 0: post = {0x30, 0x03, 0, 0, 0, static_cast<uint8_t>(nNextTitle ? nNextTitle : 1), 0, 0}; break;
    case 1: post = {0x30, 0x08, 0, 0, 0, 0xC0, 0, 0}; break;
    case 2: post = {0x30, 0x08, 0, 0, 0, 0x83, 0, 0}; break;
    default: break;
    }
    // The range is tested on the original int because the cast above keeps the low byte: 257 would
    // become 1 and pass the check in Run. The title is still added and 0 returned, so this error
    // surfaces in Run.
    if (nPostKind == 0 && (nNextTitle < 0 || nNextTitle > 255) && m_strModelError.empty())
        m_strModelError = Format("%s jumps to title %d, which no DVD can hold", pszFile, nNextTitle);
    chain->postCommands.push_back(post);
    chain->sources.push_back(std::move(source));
    ts.pTitles->chains.push_back(std::move(chain));
    return 0;
}

int AplAuthor::FinishTitleSet()
{
    if (m_titleSets.empty())
        return 0;
    AuthorTitleSet& ts = *m_titleSets.back();
    if (!ts.pMenuChains)
        return 0;
    try {
        // An AuthorError must not escape to the caller here, so its text is kept for Run and the
        // call returns -1.
        RegisterMenuLanguage(*ts.pMenus, "en", std::move(ts.pMenuChains));
    } catch (const AuthorError& e) {
        if (m_strModelError.empty())
            m_strModelError = e.what();
        return -1;
    }
    return 0;
}

int AplAuthor::SetSplit(int bSplit)
{
    m_bSplit = bSplit != 0;
    return 0;
}

// Zero or a value above the maximum selects the maximum: 600,000 becomes 524,272, while 1,000
// stays 1,000.
void AplAuthor::SetVobPartLimit(uint32_t nSectors)
{
    m_nPartSectors = nSectors == 0 || nSectors > kMaxVobPartSectors ? kMaxVobPartSectors : nSectors;
}

void AplAuthor::SetMessageSink(AuthorMessageFn pfnSink, void* pUser)
{
    m_pfnSink = pfnSink;
    m_pSinkUser = pUser;
}

#ifdef _WIN32
int AplAuthor::SetOutputFolder(const wchar_t* pszFolder)
{
    // Null is refused before the conversion, which would turn it into an empty string that the
    // narrow overload accepts.
    if (!pszFolder)
        return -1;
    return SetOutputFolder(AuthorUtf8FromWide(pszFolder).c_str());
}

int AplAuthor::AddVob(const wchar_t* pszFile, int nChapterSeconds, int nDurationSeconds, int nPostKind, int nNextTitle)
{
    // The null is passed on so that the narrow overload records the missing file name; the cast
    // picks that overload.
    if (!pszFile)
        return AddVob(static_cast<const char*>(nullptr), nChapterSeconds, nDurationSeconds, nPostKind, nNextTitle);
    return AddVob(AuthorUtf8FromWide(pszFile).c_str(), nChapterSeconds, nDurationSeconds, nPostKind, nNextTitle);
}
#endif

AuthorResult AplAuthor::Run()
{
    AuthorResult result;
    AuthorContext ctx;
    ctx.bSplit = m_bSplit;
    ctx.nPartSectors = m_nPartSectors;
    ctx.pfnMessage = m_pfnSink;
    ctx.pMessageUser = m_pSinkUser;
    ctx.pfnProgress = g_pfnAuthorProgress;
    try {
        if (m_bRan)
            Fail("This authoring has already run");
        // Set before the other checks, so even a refused run uses up the object. A second call
        // fails with nothing noted in its own context, and so cannot delete what the first run
        // wrote.
        m_bRan = true;
        if (!m_strModelError.empty())
            Fail("%s", m_strModelError.c_str());
        if (m_strOutputFolder.empty())
            Fail("No output folder was set (the folder name may be too long)");
        if (m_titleSets.empty())
            Fail("no titles defined");
        if (m_titleSets.size() > static_cast<size_t>(kMaxTitleSets))
            Fail("%zu title sets: a DVD holds at most %d", m_titleSets.size(), kMaxTitleSets);
        size_t titles = 0;
        for (size_t k = 0; k < m_titleSets.size(); ++k) {
            const AuthorChainList* pTitles = m_titleSets[k]->pTitles.get();
            if (!pTitles || pTitles->chains.empty())
                Fail("no titles defined in title set %zu", k + 1);
            titles += pTitles->chains.size();
        }
        if (titles > static_cast<size_t>(kMaxTitles))
            Fail("%zu titles: a DVD holds at most %d titles", titles, kMaxTitles);
        for (size_t k = 0; k < m_titleSets.size(); ++k) {
            const AuthorChainList* pTitles = m_titleSets[k]->pTitles.get();
            for (size_t c = 0; c < pTitles->chains.size(); ++c) {
                for (const AuthorCommand& cmd : pTitles->chains[c]->postCommands) {
                    // Jump targets count from 1 within their own title set: with two titles in the
                    // set, 2 is accepted and 3 fails. This needs the complete set, so AddVob could
                    // not check it.
                    if (cmd[0] == 0x30 && cmd[1] == 0x03 && cmd[5] > pTitles->chains.size())
                        Fail("Title %zu jumps to title %d, which title set %zu does not have", c + 1, cmd[5], k + 1);
                }
            }
        }

        const std::string videoTs = AuthorJoinPath(m_strOutputFolder, "VIDEO_TS");
        // The order matters because AuthorMakeDirectory creates a single level: the output folder
        // has to exist before the two folders inside it.
        MakeFolder(ctx, m_strOutputFolder);
        MakeFolder(ctx, videoTs);
        MakeFolder(ctx, AuthorJoinPath(m_strOutputFolder, "AUDIO_TS"));
        // Title sets are numbered from 1 in this run; an older set in the
        // folder would shift them and the video manager would describe it.
        RefuseLeftovers(videoTs);

        for (size_t k = 0; k < m_titleSets.size(); ++k) {
            const std::string base = AuthorJoinPath(videoTs, Format("VTS_%02zu", k + 1));
            AuthorTitleSetFiles(ctx, base, *m_titleSets[k]);
            // Frees the set's model as soon as its files are written. The vector keeps its length,
            // so size() below still gives the number of sets.
            m_titleSets[k].reset();
        }
        if (!m_pVmgMenus)
            m_pVmgMenus = std::make_unique<AuthorMenuSet>();
        CreateVideoManager(ctx, videoTs, static_cast<int>(m_titleSets.size()));
    } catch (const AuthorError& e) {
        // AuthorError and bad_alloc are caught ahead of std::exception because both derive from
        // it; otherwise every failure would end up with code 3.
        result.nError = 1;
        result.strText = e.what();
    } catch (const std::bad_alloc&) {
        result.nError = 2;
        result.strText = "Out of memory while authoring the DVD";
    } catch (const std::exception& e) {
        result.nError = 3;
        result.strText = e.what();
    }
    if (!result.Ok())
        ctx.RemoveCreated();
    m_titleSets.clear();
    m_pVmgMenus.reset();
    return result;
}
