#include "dvd/author/AplAuthor.h"

#include <cctype>
#include <cstring>
#include <new>

#include "dvd/author/AuthorFile.h"
#include "dvd/author/AuthorModel.h"
#include "dvd/author/DvdTables.h"
#include "dvd/author/IfoWriter.h"
#include "dvd/author/NavPackWriter.h"
#include "dvd/author/VmgWriter.h"
#include "dvd/author/CellMarker.h"
#include "dvd/author/VobScanner.h"
#include "dvd/author/VobSetWriter.h"

AuthorProgressFn g_pfnAuthorProgress = nullptr;

using namespace author;

namespace {

constexpr int kMaxTitles = 99;
constexpr int kMaxTitleSets = 99;
// A title of more than 99 chapters is refused later; this only bounds the
// cells a wild duration could make.
constexpr int kMaxDeclaredCells = 256;

int32_t Ticks(double seconds)
{
    return static_cast<int32_t>(seconds * 90000 + 0.5);
}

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
    if (stem.size() < 8 || stem.compare(0, 4, "VTS_") != 0 || !std::isdigit(static_cast<unsigned char>(stem[4])) ||
        !std::isdigit(static_cast<unsigned char>(stem[5])) || stem[6] != '_')
        return false;
    for (size_t i = 7; i < stem.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(stem[i])))
            return false;
    }
    return true;
}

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

// Checks the chains of a title group and gives every distinct source file a VOB.
void CollectTitles(AuthorContext& ctx, AuthorChainList& titles)
{
    AuthorVobSet& set = *titles.pVobs;
    for (size_t c = 0; c < titles.chains.size(); ++c) {
        AuthorChain& chain = *titles.chains[c];
        AuthorSource* pFirst = nullptr;
        AuthorSource* pLast = nullptr;
        for (const auto& source : chain.sources) {
            if (source->cells.empty()) {
                ctx.Warn("source %s of pgc %zu has no cells; skipped", source->strFile.c_str(), c + 1);
                continue;
            }
            if (!pFirst)
                pFirst = source.get();
            pLast = source.get();
        }
        if (chain.postCommands.empty() && pLast)
            pLast->cells.back().nPause = 255;
        if (pFirst && pFirst->cells.front().nKind != 1)
            pFirst->cells.front().nKind = 1;
        for (const auto& source : chain.sources) {
            if (source->cells.empty())
                continue;
            for (const auto& vob : set.vobs) {
                if (vob->strFile == source->strFile) {
                    source->pVob = vob.get();
                    break;
                }
            }
            if (!source->pVob) {
                set.vobs.push_back(std::make_unique<AuthorVob>());
                set.vobs.back()->strFile = source->strFile;
                set.vobs.back()->pChain = &chain;
                source->pVob = set.vobs.back().get();
            }
        }
        if (!chain.pColours) {
            // Chains that share a VOB share one (unset) colour table.
            for (size_t o = 0; o < c && !chain.pColours; ++o) {
                for (const auto& a : titles.chains[o]->sources)
                    for (const auto& b : chain.sources)
                        if (a->pVob && a->pVob == b->pVob)
                            chain.pColours = titles.chains[o]->pColours;
            }
            if (!chain.pColours) {
                chain.pColours = std::make_shared<AuthorColourTable>();
                chain.pColours->fill(kUnsetColour);
            }
        }
    }
}

void AuthorTitleSetFiles(AuthorContext& ctx, const std::string& base, AuthorChainList& titles)
{
    CollectTitles(ctx, titles);
    AuthorVobSet& set = *titles.pVobs;
    ScanVobs(ctx, base, set, 0);
    MarkCells(ctx, titles);
    SettleSetAttributes(ctx, set);
    WriteTitleSetIfo(ctx, base, titles);
    FixNavPacks(ctx, base, set, 0);
}

}  // namespace

AplAuthor::AplAuthor() : m_nPartSectors(kMaxVobPartSectors) {}

AplAuthor::~AplAuthor() = default;

int AplAuthor::SetOutputFolder(const char* pszFolder)
{
    if (!pszFolder || Utf8Length(pszFolder) > 255)
        return -1;
    m_strOutputFolder = pszFolder;
    return 0;
}

int AplAuthor::NewTitleSet()
{
    auto ts = std::make_unique<AuthorTitleSet>();
    ts->pMenus = std::make_unique<AuthorMenuSet>();
    m_titleSets.push_back(std::move(ts));
    ++m_nTitleSets;
    return 0;
}

int AplAuthor::AddVob(const char* pszFile, int nChapterSeconds, int nDurationSeconds, int nPostKind,
                      int nNextTitle)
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

    const int every = nChapterSeconds;
    const int total = nDurationSeconds;
    if (every <= 0 || 2LL * every >= total) {
        source->cells.push_back(AuthorCell{0, Ticks(-1.0), 1, 0, 0, 0});
    } else {
        int64_t k = 1;
        for (; (k + 1) * every < total; ++k) {
            if (k >= kMaxDeclaredCells) {
                if (m_strModelError.empty())
                    m_strModelError = Format("%s would get more than %d chapters", pszFile, kMaxDeclaredCells);
                return -1;
            }
            source->cells.push_back(AuthorCell{Ticks(static_cast<double>((k - 1) * every)),
                                               Ticks(static_cast<double>(k * every)), 1, 0, 0, 0});
        }
        source->cells.push_back(AuthorCell{Ticks(static_cast<double>((k - 1) * every)), Ticks(-1.0), 1, 0, 0, 0});
    }

    AuthorCommand post{};
    switch (nPostKind) {
    case 0: post = {0x30, 0x03, 0, 0, 0, static_cast<uint8_t>(nNextTitle ? nNextTitle : 1), 0, 0}; break;
    case 1: post = {0x30, 0x08, 0, 0, 0, 0xC0, 0, 0}; break;
    case 2: post = {0x30, 0x08, 0, 0, 0, 0x83, 0, 0}; break;
    default: break;
    }
    if (nPostKind == 0 && (nNextTitle < 0 || nNextTitle > 255) && m_strModelError.empty())
        m_strModelError = Format("%s jumps to title %d, which no DVD can hold", pszFile, nNextTitle);
    chain->postCommands.push_back(post);
    chain->sources.push_back(std::move(source));
    ts.pTitles->chains.push_back(std::move(chain));
    return 0;
}

int AplAuthor::FinishTitleSet()
{
    // Menu chains would be registered here under "en"; this facade never makes any.
    return 0;
}

int AplAuthor::SetSplit(int bSplit)
{
    m_bSplit = bSplit != 0;
    return 0;
}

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
    if (!pszFolder)
        return -1;
    return SetOutputFolder(AuthorUtf8FromWide(pszFolder).c_str());
}

int AplAuthor::AddVob(const wchar_t* pszFile, int nChapterSeconds, int nDurationSeconds, int nPostKind,
                      int nNextTitle)
{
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
                    if (cmd[0] == 0x30 && cmd[1] == 0x03 && cmd[5] > pTitles->chains.size())
                        Fail("Title %zu jumps to title %d, which title set %zu does not have", c + 1, cmd[5],
                             k + 1);
                }
            }
        }

        const std::string videoTs = AuthorJoinPath(m_strOutputFolder, "VIDEO_TS");
        MakeFolder(ctx, m_strOutputFolder);
        MakeFolder(ctx, videoTs);
        MakeFolder(ctx, AuthorJoinPath(m_strOutputFolder, "AUDIO_TS"));
        // Title sets are numbered from 1 in this run; an older set in the
        // folder would shift them and the video manager would describe it.
        RefuseLeftovers(videoTs);

        for (size_t k = 0; k < m_titleSets.size(); ++k) {
            const std::string base = AuthorJoinPath(videoTs, Format("VTS_%02zu", k + 1));
            AuthorTitleSetFiles(ctx, base, *m_titleSets[k]->pTitles);
            m_titleSets[k]->pTitles.reset();
            m_titleSets[k]->pMenus.reset();
        }
        if (!m_pVmgMenus)
            m_pVmgMenus = std::make_unique<AuthorMenuSet>();
        CreateVideoManager(ctx, videoTs, static_cast<int>(m_titleSets.size()));
    } catch (const AuthorError& e) {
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
