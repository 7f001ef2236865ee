/*
 * Checks a DVD-Video folder by reading it back through libdvdread and comparing what its tables
 * say with what the VOB files hold. CheckDvdFolder tests the video manager, then walks the title
 * sets in number order, carrying the expected start sector from one to the next. For a title set,
 * TitleSetChecker indexes the NAV packs of the menus, then of the titles; the cell, chain and time
 * map checks look sectors up in that index, so it must be filled before they run. Findings collect
 * in a DvdCheckReport, and the work goes on after them where it can.
 */
#include "dvd/author/tests/DvdFolderCheck.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>

#include "dvd/author/DvdLayout.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

namespace {

// Stands in a search field when there is no VOBU to point at: the 30 offset bits are all set and
// the two flag bits above them are clear.
constexpr uint32_t kEndOfCell = 0x3FFFFFFF;
// Search distances in half seconds, shortest first: 1 is 0.5 s, 240 is two minutes.
const int kSteps[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 60, 120, 240};

// Callback for libdvdread; p is the report whose address CheckDvdFolder gave to DVDOpen2. Messages
// land in complaints, apart from the failures found by the checks here.
void Log(void* p, dvd_logger_level_t level, const char* fmt, va_list args)
{
    if (level == DVD_LOGGER_LEVEL_DEBUG)
        return;
    char line[1024];
    std::vsnprintf(line, sizeof line, fmt, args);
    // Notes about the missing decryption library and a folder that is no
    // device say nothing about the folder's contents.
    for (const char* benign : {"Encrypted DVD support unavailable", "No css library", "Couldn't find device name"}) {
        if (std::strstr(line, benign))
            return;
    }
    static_cast<DvdCheckReport*>(p)->complaints.push_back(line);
}

// printf into a string. Text beyond 1023 characters is cut off, not an error.
std::string F(const char* fmt, ...)
{
    char line[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    return line;
}

// Two decimal digits packed in one byte: 0x59 gives 5 * 10 + 9 = 59.
int Bcd(uint8_t v)
{
    return (v >> 4) * 10 + (v & 15);
}

// Ticks (90 kHz) of a BCD time code; -1 when the code is malformed.
long long TimeTicks(const dvd_time_t& t)
{
    // The top two bits of the frame byte give the rate and the lower six the BCD frame number.
    const int flags = t.frame_u >> 6;
    if (flags != 1 && flags != 3)
        return -1;
    const int fps = flags == 1 ? 25 : 30;
    // With 30 frames to the time code second, a frame lasts 3003 ticks, so that second takes 90090
    // ticks and not 90000. One second and 15 frames is then 90090 + 45045 = 135135; at 25 fps, one
    // second and 10 frames is 90000 + 36000 = 126000.
    const long long rate = flags == 1 ? 90000 : 90090;
    const long long seconds = Bcd(t.hour) * 3600LL + Bcd(t.minute) * 60 + Bcd(t.second);
    return seconds * rate + Bcd(t.frame_u & 0x3F) * rate / fps;
}

// Opens at the end, so the position is the size. A file that cannot be opened gives -1, which
// keeps it apart from an empty one (0).
long long FileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<long long>(in.tellg()) : -1;
}

// A missing file reads as an empty vector. Two missing files therefore compare equal, and callers
// test the size before they compare an IFO with its BUP.
std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Recognises a NAV pack by its start codes: pack header at 0, system header at 14, and the two
// private stream 2 packets at 38 (PCI) and 1024 (DSI). Needs at least 1028 readable bytes at b.
bool IsNavPack(const unsigned char* b)
{
    return b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA && b[14] == 0 && b[15] == 0 && b[16] == 1 &&
           b[17] == 0xBB && b[38] == 0 && b[39] == 0 && b[40] == 1 && b[41] == 0xBF && b[1024] == 0 && b[1025] == 0 &&
           b[1026] == 1 && b[1027] == 0xBF;
}

// One NAV pack, parsed. The sector counts from the start of the VOBs of its domain, not from the
// start of the disc or the title set.
struct Nav {
    uint32_t sector;
    pci_t pci;
    dsi_t dsi;
};

// Checks one title set. Run opens the IFO and points m_d at the menus or the titles; the other
// methods work on whichever domain m_d selects, so m_d, its tables and m_ifo have to be set before
// they are called.
class TitleSetChecker {
public:
    TitleSetChecker(DvdCheckReport& r, dvd_reader_t* dvd, const std::string& videoTs, int n)
        : m_r(r), m_dvd(dvd), m_videoTs(videoTs), m_n(n)
    {}

    void Run(const tt_srpt_t* tt, uint32_t expectedStart, uint32_t* pSize);

private:
    // The title VOBs or the menu VOBs, with their own tables and sector numbers.
    struct Domain {
        const char* pszName;
        dvd_read_domain_t kind;
        // The two table pointers belong to m_ifo and are dead once it is closed.
        const c_adt_t* cadt = nullptr;
        const vobu_admap_t* admap = nullptr;
        // In ascending sector order, so the entry at index + 1 is the VOBU that follows.
        std::vector<Nav> navs;
        // From the sector of a NAV pack to its index in navs.
        std::map<uint32_t, size_t> bySector;
    };

    // The prefix names the domain m_d selects at that moment. The message is appended after
    // formatting, so a percent sign in it does no harm.
    void Fail(const std::string& s) { m_r.failures.push_back(F("VTS %d %s: ", m_n, m_d->pszName) + s); }
    void CheckDomain(uint32_t blocks, uint32_t chunk);
    void ReadNavPacks(uint32_t blocks, uint32_t chunk);
    void CheckNav(size_t i);
    void CheckChains(const tt_srpt_t* tt);
    void CheckMenus(DvdTitleSetCheck& ts);
    long long CheckCells(const pgc_t* pgc, const std::string& chain);
    const cell_adr_t* CellOf(uint32_t sector) const;

    DvdCheckReport& m_r;
    dvd_reader_t* m_dvd;
    std::string m_videoTs;
    int m_n;
    ifo_handle_t* m_ifo = nullptr;
    Domain m_titles{"titles", DVD_READ_TITLE_VOBS, nullptr, nullptr, {}, {}};
    Domain m_menus{"menus", DVD_READ_MENU_VOBS, nullptr, nullptr, {}, {}};
    // Set from the start because Run can report a failure before it has chosen a domain.
    Domain* m_d = &m_titles;
};

// Finds the C_ADT entry whose sector range holds the sector, or null when none does. The ranges
// include both ends, and the first match wins.
const cell_adr_t* TitleSetChecker::CellOf(uint32_t sector) const
{
    const c_adt_t* c = m_d->cadt;
    // last_byte is the offset of the table's last byte, hence the + 1. With an 8-byte header and
    // 12-byte entries, a last_byte of 31 means (32 - 8) / 12 = 2 entries.
    const size_t n = (c->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
    for (size_t i = 0; i < n; ++i) {
        if (c->cell_adr_table[i].start_sector <= sector && sector <= c->cell_adr_table[i].last_sector)
            return &c->cell_adr_table[i];
    }
    return nullptr;
}

// Reads the domain from sector 0 to blocks and indexes its NAV packs. After a failure to open or a
// short read, navs holds just what was found until then, and the later checks run on that.
void TitleSetChecker::ReadNavPacks(uint32_t blocks, uint32_t chunk)
{
    dvd_file_t* f = DVDOpenFile(m_dvd, m_n, m_d->kind);
    if (!f) {
        Fail("the VOBs cannot be opened");
        return;
    }
    // libdvdread joins the parts of the title VOBs, but one read may cross
    // only one part boundary: reads are kept within the smallest part.
    chunk = std::max<uint32_t>(1, std::min<uint32_t>(chunk, 512));
    std::vector<unsigned char> buf(2048 * static_cast<size_t>(chunk));
    for (uint32_t at = 0; at < blocks;) {
        const uint32_t want = std::min<uint32_t>(chunk, blocks - at);
        ssize_t got = DVDReadBlocks(f, static_cast<int>(at), want, buf.data());
        if (got != static_cast<ssize_t>(want)) {
            Fail(F("short read at sector %u", at));
            break;
        }
        for (uint32_t i = 0; i < want; ++i) {
            unsigned char* b = buf.data() + 2048 * i;
            // A bad sector is reported and skipped; the sectors after it are still examined.
            if (b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0xBA) {
                Fail(F("sector %u is not an MPEG pack", at + i));
                continue;
            }
            if (!IsNavPack(b))
                continue;
            Nav nav;
            nav.sector = at + i;
            // The PCI data starts 7 bytes into the packet at 38: start code, two length bytes and
            // the substream number. 38 + 7 is 0x2D, and likewise 1024 + 7 is 0x407 for the DSI.
            navRead_PCI(&nav.pci, b + 0x2D);
            navRead_DSI(&nav.dsi, b + 0x407);
            // The size before the push is the index the new entry gets, so this has to come first.
            m_d->bySector[nav.sector] = m_d->navs.size();
            m_d->navs.push_back(nav);
        }
        at += want;
    }
    DVDCloseFile(f);
}

// Checks one VOBU against its neighbours, its cell in C_ADT and its own search table. It looks
// both ahead and back in navs, so the whole domain must have been read.
void TitleSetChecker::CheckNav(size_t i)
{
    const Nav& v = m_d->navs[i];
    const uint32_t s = v.sector;
    const uint32_t next = i + 1 < m_d->navs.size() ? m_d->navs[i + 1].sector : 0;
    if (v.pci.pci_gi.nv_pck_lbn != s || v.dsi.dsi_gi.nv_pck_lbn != s)
        Fail(F("NAV pack at %u says it is at %u/%u", s, v.pci.pci_gi.nv_pck_lbn, v.dsi.dsi_gi.nv_pck_lbn));
    // vobu_ea counts from the NAV pack. A VOBU at 100 with a vobu_ea of 49 ends at 149, and the
    // next one must start at 150.
    const uint32_t end = s + v.dsi.dsi_gi.vobu_ea;
    const uint32_t expectedEnd = i + 1 < m_d->navs.size() ? next - 1 : m_ifo->vtsi_mat->vts_last_sector;
    if (i + 1 < m_d->navs.size() ? end != expectedEnd : false)
        Fail(F("VOBU at %u ends at %u, next VOBU at %u", s, end, next));
    // These ends also count from the NAV pack, so they compare directly with vobu_ea.
    for (uint32_t ref : {v.dsi.dsi_gi.vobu_1stref_ea, v.dsi.dsi_gi.vobu_2ndref_ea, v.dsi.dsi_gi.vobu_3rdref_ea}) {
        if (ref > v.dsi.dsi_gi.vobu_ea)
            Fail(F("VOBU at %u has a reference picture end beyond the VOBU", s));
    }
    // The checks from here on need the bounds of the cell, so without a cell there is nothing more
    // to test.
    const cell_adr_t* cell = CellOf(s);
    if (!cell) {
        Fail(F("VOBU at %u lies in no cell of C_ADT", s));
        return;
    }
    if (cell->vob_id != v.dsi.dsi_gi.vobu_vob_idn || cell->cell_id != v.dsi.dsi_gi.vobu_c_idn)
        Fail(F("VOBU at %u says VOB %u cell %u, C_ADT says VOB %u cell %u", s, v.dsi.dsi_gi.vobu_vob_idn,
               v.dsi.dsi_gi.vobu_c_idn, cell->vob_id, cell->cell_id));
    // Both packets carry the time elapsed in the cell as the same BCD code, so the raw bytes are
    // compared.
    if (std::memcmp(&v.pci.pci_gi.e_eltm, &v.dsi.dsi_gi.c_eltm, sizeof(dvd_time_t)) != 0)
        Fail(F("VOBU at %u: PCI and DSI cell times differ", s));
    if (v.pci.pci_gi.vobu_e_ptm <= v.pci.pci_gi.vobu_s_ptm)
        Fail(F("VOBU at %u: end time %u not after start %u", s, v.pci.pci_gi.vobu_e_ptm, v.pci.pci_gi.vobu_s_ptm));

    // The first VOBU of its cell.
    auto cellStart = m_d->bySector.find(cell->start_sector);
    if (cellStart == m_d->bySector.end()) {
        Fail(F("cell at %u does not start at a VOBU", cell->start_sector));
        return;
    }
    const Nav& first = m_d->navs[cellStart->second];
    const long long eltm = TimeTicks(v.dsi.dsi_gi.c_eltm);
    // Presentation time passed since the cell began; 0 for the VOBU that opens the cell.
    const long long since = static_cast<long long>(v.pci.pci_gi.vobu_s_ptm) - first.pci.pci_gi.vobu_s_ptm;
    const long long rate = (v.dsi.dsi_gi.c_eltm.frame_u >> 6) == 3 ? 90090 : 90000;
    // A time code counts whole frames, so one frame of difference is allowed either way. At 25
    // fps, a VOBU 45000 ticks into its cell may say 12 frames, which is 43200 ticks.
    const long long frame = rate == 90090 ? 3003 : 3600;
    if (eltm < 0 || eltm > since + frame || eltm < since - frame)
        Fail(F("VOBU at %u: cell time %lld ticks, %lld since the cell start", s, eltm, since));

    // Search information: next/previous within the cell, and the time steps.
    const bool lastInCell = i + 1 == m_d->navs.size() || m_d->navs[i + 1].sector > cell->last_sector;
    const bool firstInCell = s == cell->start_sector;
    const vobu_sri_t& sri = v.dsi.vobu_sri;
    // Bit 31 goes with an offset that leads to a VOBU. From 100 to 150 the expected value is
    // 0x80000032.
    const uint32_t expNext = lastInCell ? kEndOfCell : ((next - s) | 0x80000000u);
    // Inside a cell just the 30 offset bits have to agree, so other flag bits pass. In the last
    // VOBU of the cell the whole value must be the end mark.
    if (sri.next_vobu != expNext && !(expNext != kEndOfCell && (sri.next_vobu & 0x3FFFFFFF) == next - s))
        Fail(F("VOBU at %u: next VOBU %08x, expected %08x", s, sri.next_vobu, expNext));
    // Index i - 1 exists here: the cell's start was found in the index above, so the VOBU at index
    // 0 can only be one that starts its cell.
    if (firstInCell ? sri.prev_vobu != kEndOfCell : (sri.prev_vobu & 0x3FFFFFFF) != s - m_d->navs[i - 1].sector)
        Fail(F("VOBU at %u: previous VOBU %08x", s, sri.prev_vobu));
    for (int k = 0; k < 19; ++k) {
        for (int dir = 0; dir < 2; ++dir) {
            // The forward table is stored from the longest step to the shortest and the backward
            // table the other way round. Step k = 18, two minutes, is fwda[0] and bwda[18].
            const uint32_t value = dir == 0 ? sri.fwda[18 - k] : sri.bwda[k];
            // An entry that says no VOBU lies that far away is taken as it stands.
            if (value == kEndOfCell)
                continue;
            const uint32_t offset = value & 0x3FFFFFFF;
            // A backward offset larger than s wraps to a huge sector number, which the lookup
            // below then fails to find.
            const uint32_t target = dir == 0 ? s + offset : s - offset;
            auto t = m_d->bySector.find(target);
            if (t == m_d->bySector.end() || target < cell->start_sector || target > cell->last_sector) {
                Fail(F("VOBU at %u: search step %d (%s) points at %u, no VOBU of its cell", s, kSteps[k],
                       dir ? "back" : "forward", target));
                continue;
            }
            // Half a second is 45000 ticks. From a VOBU starting at 900000, the step of 4 wants
            // 1080000 forward and 720000 back.
            const long long want =
                static_cast<long long>(v.pci.pci_gi.vobu_s_ptm) + (dir == 0 ? 1 : -1) * 45000LL * kSteps[k];
            const Nav& tn = m_d->navs[t->second];
            // The target starts by the wanted time, and the VOBU after it does not
            // (nearer than its own start), unless it is the cell's last.
            if (static_cast<long long>(tn.pci.pci_gi.vobu_s_ptm) > want)
                Fail(F("VOBU at %u: step %d (%s) target starts after the wanted time", s, kSteps[k],
                       dir ? "back" : "forward"));
            if (t->second + 1 < m_d->navs.size() && m_d->navs[t->second + 1].sector <= cell->last_sector &&
                static_cast<long long>(m_d->navs[t->second + 1].pci.pci_gi.vobu_s_ptm) <= want)
                Fail(F("VOBU at %u: step %d (%s) target is not the last VOBU by the wanted time", s, kSteps[k],
                       dir ? "back" : "forward"));
        }
    }
}

// Checks the cells of a chain against the VOBUs they name and returns their total length in ticks,
// measured from the VOBU times and not from the cells' own time codes. Callers hold that sum
// against the chain's time. A cell with unknown sectors adds nothing to it.
long long TitleSetChecker::CheckCells(const pgc_t* pgc, const std::string& chain)
{
    long long sum = 0;
    for (int c = 0; c < pgc->nr_of_cells; ++c) {
        const cell_playback_t& cp = pgc->cell_playback[c];
        const char* name = chain.c_str();
        auto first = m_d->bySector.find(cp.first_sector);
        auto last = m_d->bySector.find(cp.last_vobu_start_sector);
        if (first == m_d->bySector.end() || last == m_d->bySector.end()) {
            Fail(F("%s cell %d: sectors %u/%u are no VOBUs", name, c + 1, cp.first_sector, cp.last_vobu_start_sector));
            continue;
        }
        // The cell must end where its last VOBU ends: a last VOBU at 400 with a vobu_ea of 30 asks
        // for a last_sector of 430.
        const uint32_t lastEnd = cp.last_vobu_start_sector + m_d->navs[last->second].dsi.dsi_gi.vobu_ea;
        if (lastEnd != cp.last_sector)
            Fail(F("%s cell %d: last sector %u, its last VOBU ends at %u", name, c + 1, cp.last_sector, lastEnd));
        // From the start of the first VOBU to the end of the last. This is the playing time as
        // long as the clock runs on without a jump between them, which CheckDomain tests within a
        // VOB.
        const long long span = static_cast<long long>(m_d->navs[last->second].pci.pci_gi.vobu_e_ptm) -
                               m_d->navs[first->second].pci.pci_gi.vobu_s_ptm;
        const long long told = TimeTicks(cp.playback_time);
        // The allowance is 3600 ticks, one frame at 25 fps, for either frame rate.
        if (told < 0 || told > span + 3600 || told < span - 3600)
            Fail(F("%s cell %d: playback time %lld ticks, VOBUs span %lld", name, c + 1, told, span));
        sum += span;
        const cell_position_t& pos = pgc->cell_position[c];
        // The position gives the VOB and cell number for the same index as the playback entry.
        // Both must lead to one C_ADT entry, and the cell must begin exactly where that entry
        // does.
        const cell_adr_t* a = CellOf(cp.first_sector);
        if (!a || a->vob_id != pos.vob_id_nr || a->cell_id != pos.cell_nr || a->start_sector != cp.first_sector)
            Fail(
                F("%s cell %d: position VOB %u cell %u does not match C_ADT", name, c + 1, pos.vob_id_nr, pos.cell_nr));
    }
    return sum;
}

// Goes through the menu chains language by language, noting languages and entry ids in ts.
// CheckCells needs the menu NAV packs, so CheckDomain has to run first.
void TitleSetChecker::CheckMenus(DvdTitleSetCheck& ts)
{
    const pgci_ut_t* ut = m_ifo->pgci_ut;
    if (!ut) {
        Fail("the menu VOBs have no VTSM_PGCI_UT");
        return;
    }
    for (int l = 0; l < ut->nr_of_lus; ++l) {
        const pgci_lu_t& lu = ut->lu[l];
        // The code packs two letters, the first in the high byte: 0x656E becomes "en".
        ts.menuLanguages.push_back(std::string{static_cast<char>(lu.lang_code >> 8), static_cast<char>(lu.lang_code)});
        const pgcit_t* pgcit = lu.pgcit;
        if (!pgcit) {
            Fail(F("menu language %d has no chain table", l + 1));
            continue;
        }
        for (int c = 0; c < pgcit->nr_of_pgci_srp; ++c) {
            const pgc_t* pgc = pgcit->pgci_srp[c].pgc;
            ts.menuEntries.push_back(pgcit->pgci_srp[c].entry_id);
            const long long sum = CheckCells(pgc, F("menu %d of language %d", c + 1, l + 1));
            const long long chainTime = TimeTicks(pgc->playback_time);
            if (chainTime < 0 || chainTime > sum + 3600 || chainTime < sum - 3600)
                Fail(F("menu %d: chain time %lld ticks, cells add up to %lld", c + 1, chainTime, sum));
        }
    }
}

// Takes chain t of the title set as its title t + 1 and adds one DvdTitleCheck for it to the
// report, even when some of its checks fail.
void TitleSetChecker::CheckChains(const tt_srpt_t* tt)
{
    const pgcit_t* pgcit = m_ifo->vts_pgcit;
    const vts_ptt_srpt_t* ptt = m_ifo->vts_ptt_srpt;
    if (!pgcit || !ptt) {
        Fail("no PGCIT or PTT_SRPT");
        return;
    }
    for (int t = 0; t < pgcit->nr_of_pgci_srp; ++t) {
        const pgc_t* pgc = pgcit->pgci_srp[t].pgc;
        DvdTitleCheck title;
        title.nTitleSet = m_n;
        title.nVtsTitle = t + 1;
        title.nCells = pgc->nr_of_cells;
        title.nChapters = t < ptt->nr_of_srpts ? ptt->title[t].nr_of_ptts : 0;
        // Divided by the ticks of a time code second, so this is the time the code shows: one
        // minute gives 60.0 at either frame rate.
        title.dSeconds = TimeTicks(pgc->playback_time) / ((pgc->playback_time.frame_u >> 6) == 3 ? 90090.0 : 90000.0);
        // A navigation command is 8 bytes long; the first post command is kept raw.
        if (pgc->command_tbl && pgc->command_tbl->nr_of_post > 0)
            title.postCommand.assign(pgc->command_tbl->post_cmds[0].bytes, pgc->command_tbl->post_cmds[0].bytes + 8);
        bool listed = false;
        for (int i = 0; i < tt->nr_of_srpts; ++i)
            listed |= tt->title[i].title_set_nr == m_n && tt->title[i].vts_ttn == t + 1 &&
                      tt->title[i].nr_of_ptts == title.nChapters;
        if (!listed)
            Fail(F("title %d with %d chapters is not in TT_SRPT as such", t + 1, title.nChapters));

        const long long sum = CheckCells(pgc, F("title %d", t + 1));
        const long long chainTime = TimeTicks(pgc->playback_time);
        if (chainTime < 0 || chainTime > sum + 3600 || chainTime < sum - 3600)
            Fail(F("title %d: chain time %lld ticks, cells add up to %lld", t + 1, chainTime, sum));
        const double rate = (pgc->playback_time.frame_u >> 6) == 3 ? 90090.0 : 90000.0;
        for (int p = 0; p < title.nChapters; ++p) {
            const ptt_info_t& info = ptt->title[t].ptt[p];
            // The program number is tested before it is used as an index. A chapter that fails is
            // left out of chapterStarts, which can then be shorter than nChapters.
            if (info.pgcn != t + 1 || info.pgn < 1 || info.pgn > pgc->nr_of_programs) {
                Fail(F("title %d chapter %d: pgc %u program %u", t + 1, p + 1, info.pgcn, info.pgn));
                continue;
            }
            // The program map holds cell numbers from 1, so the cells before that number are added
            // up. If a chapter starts in cell 3 and the first two cells last 10 and 20 seconds, it
            // starts at 30.
            const int cell = pgc->program_map[info.pgn - 1];
            long long at = 0;
            for (int c = 0; c + 1 < cell && c < pgc->nr_of_cells; ++c)
                at += TimeTicks(pgc->cell_playback[c].playback_time);
            title.chapterStarts.push_back(at / rate);
        }

        // The time map: every entry is a VOBU of the chain at or before its time.
        if (m_ifo->vts_tmapt && t < m_ifo->vts_tmapt->nr_of_tmaps) {
            const vts_tmap_t& map = m_ifo->vts_tmapt->tmap[t];
            if (map.nr_of_entries > 2040 || (sum > 0 && map.tmu == 0))
                Fail(F("title %d: time map unit %u with %u entries", t + 1, map.tmu, map.nr_of_entries));
            const cell_playback_t& c0 = pgc->cell_playback[0];
            const long long rate = (pgc->playback_time.frame_u >> 6) == 3 ? 90090 : 90000;
            const long long frame = rate == 90090 ? 3003 : 3600;
            auto start = m_d->bySector.find(c0.first_sector);
            // Chain time is VOBU time when the chain plays one VOB straight through.
            bool oneVob = true;
            // A change of VOB or a gap in the sectors breaks the link between the two clocks, and
            // the entries are then not compared.
            for (int c = 1; c < pgc->nr_of_cells; ++c)
                oneVob &= pgc->cell_position[c].vob_id_nr == pgc->cell_position[0].vob_id_nr &&
                          pgc->cell_playback[c].first_sector == pgc->cell_playback[c - 1].last_sector + 1;
            const uint32_t chainEnd = pgc->cell_playback[pgc->nr_of_cells - 1].last_sector;
            for (int e = 0; e < map.nr_of_entries && start != m_d->bySector.end() && oneVob; ++e) {
                // Bit 31 is a flag and no part of the sector number.
                const uint32_t sector = map.map_ent[e] & 0x7FFFFFFF;
                auto it = m_d->bySector.find(sector);
                if (it == m_d->bySector.end()) {
                    Fail(F("title %d: time map entry %d at %u is no VOBU", t + 1, e + 1, sector));
                    continue;
                }
                // The entry is the VOBU playing one frame before the entry's time.
                const long long origin = m_d->navs[start->second].pci.pci_gi.vobu_s_ptm;
                const long long at = static_cast<long long>(m_d->navs[it->second].pci.pci_gi.vobu_s_ptm) - origin;
                // Entry e stands for the time (e + 1) * tmu seconds. With a tmu of 4 at 25 fps,
                // the first entry wants 360000 - 3600 = 356400 ticks from the start of the chain.
                const long long want = (e + 1LL) * map.tmu * rate - frame;
                // The entry must be the last VOBU of the chain to start by that time. The VOBU
                // after it has to start later, lie past the chain's end, or not exist.
                const bool nextStartsLater =
                    it->second + 1 >= m_d->navs.size() ||
                    static_cast<long long>(m_d->navs[it->second + 1].pci.pci_gi.vobu_s_ptm) - origin > want ||
                    m_d->navs[it->second + 1].sector > chainEnd;
                if (at > want || !nextStartsLater)
                    Fail(F("title %d: time map entry %d points %lld ticks in, wanted %lld", t + 1, e + 1, at, want));
            }
        } else {
            Fail(F("title %d has no time map", t + 1));
        }
        m_r.titles.push_back(title);
    }
}

// Fills navs and checks it against the address map before looking at the VOBUs one by one. Expects
// m_d to point at a domain with cadt and admap set.
void TitleSetChecker::CheckDomain(uint32_t blocks, uint32_t chunk)
{
    ReadNavPacks(blocks, chunk);
    const vobu_admap_t* admap = m_d->admap;
    // The entries are 4 bytes each after a 4-byte header, so a last_byte of 43 means 10 VOBUs.
    const size_t entries = (admap->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
    if (entries != m_d->navs.size())
        Fail(F("VOBU_ADMAP lists %zu VOBUs, the VOBs hold %zu NAV packs", entries, m_d->navs.size()));
    for (size_t i = 0; i < entries && i < m_d->navs.size(); ++i) {
        if (admap->vobu_start_sectors[i] != m_d->navs[i].sector) {
            Fail(F("VOBU_ADMAP entry %zu is %u, NAV pack at %u", i, admap->vobu_start_sectors[i], m_d->navs[i].sector));
            // One missing or extra entry shifts those behind it, so the first difference is
            // enough.
            break;
        }
    }
    for (size_t i = 0; i < m_d->navs.size(); ++i)
        CheckNav(i);
    // Within a VOB the VOBUs follow one another without gaps in time.
    for (size_t i = 0; i + 1 < m_d->navs.size(); ++i) {
        const Nav& a = m_d->navs[i];
        const Nav& b = m_d->navs[i + 1];
        // A new VOB may start its clock afresh, so pairs across a VOB border are not compared.
        if (a.dsi.dsi_gi.vobu_vob_idn == b.dsi.dsi_gi.vobu_vob_idn &&
            a.pci.pci_gi.vobu_e_ptm != b.pci.pci_gi.vobu_s_ptm)
            Fail(F("VOBU at %u ends at %u, the next starts at %u", a.sector, a.pci.pci_gi.vobu_e_ptm,
                   b.pci.pci_gi.vobu_s_ptm));
    }
}

// Runs the checks of one title set in their required order. expectedStart is the sector where the
// files before it end. *pSize is written only once the IFO has opened; on an earlier return it
// keeps the caller's value.
void TitleSetChecker::Run(const tt_srpt_t* tt, uint32_t expectedStart, uint32_t* pSize)
{
    const std::string base = m_videoTs + F("/VTS_%02d_", m_n);
    const std::vector<char> ifoBytes = ReadFile(base + "0.IFO");
    // The size test also protects the LoadRecord call further down, which reads a whole VtsiMat
    // from these bytes.
    if (ifoBytes.size() < sizeof(author::VtsiMat) || ifoBytes != ReadFile(base + "0.BUP")) {
        Fail("the IFO is too short or the BUP is not the IFO");
        return;
    }
    m_ifo = ifoOpen(m_dvd, m_n);
    if (!m_ifo || !m_ifo->vtsi_mat || !m_ifo->vts_c_adt || !m_ifo->vts_vobu_admap) {
        Fail("libdvdread cannot open the title-set IFO");
        if (m_ifo)
            ifoClose(m_ifo);
        return;
    }
    DvdTitleSetCheck ts;
    const vtsi_mat_t* mat = m_ifo->vtsi_mat;
    long long vobBytes = 0;
    // Starts at 512 sectors, so a larger part does not raise the read size derived from it.
    long long smallest = 512 * 2048;
    // Parts are numbered without gaps: the first missing one ends the count.
    for (int part = 1; part <= 9; ++part) {
        long long size = FileSize(base + F("%d.VOB", part));
        if (size < 0)
            break;
        vobBytes += size;
        smallest = std::min(smallest, size);
        ++ts.nVobFiles;
    }
    // Without a menu file the size is -1, which counts as 0 here.
    const long long menuBytes = std::max(0LL, FileSize(base + "0.VOB"));
    const uint32_t menuBlocks = static_cast<uint32_t>(menuBytes / 2048);
    const uint32_t vobBlocks = static_cast<uint32_t>(vobBytes / 2048);
    const uint32_t ifoBlocks = static_cast<uint32_t>(ifoBytes.size() / 2048);
    if (mat->vtsi_last_sector + 1 != ifoBlocks)
        Fail(F("VTSI_MAT says %u IFO sectors, the file has %u", mat->vtsi_last_sector + 1, ifoBlocks));
    // The title set is laid out as IFO, menu VOB, title VOBs and BUP. With 10 IFO, 100 menu and
    // 5000 title sectors the total is 5120, the menus start at 10 and the titles at 110.
    const uint32_t total = 2 * ifoBlocks + menuBlocks + vobBlocks;
    if (mat->vts_last_sector + 1 != total)
        Fail(F("VTSI_MAT says %u sectors, the files have %u", mat->vts_last_sector + 1, total));
    if (mat->vtsm_vobs != (menuBlocks ? ifoBlocks : 0))
        Fail(F("menu VOBs said to start at %u", mat->vtsm_vobs));
    if (mat->vtstt_vobs != ifoBlocks + menuBlocks)
        Fail(F("title VOBs said to start at %u", mat->vtstt_vobs));
    *pSize = total;
    for (int i = 0; i < tt->nr_of_srpts; ++i) {
        if (tt->title[i].title_set_nr == m_n && tt->title[i].title_set_sector != expectedStart)
            Fail(F("TT_SRPT puts the title set at %u, the files at %u", tt->title[i].title_set_sector, expectedStart));
    }
    const author::VtsiMat raw = author::LoadRecord<author::VtsiMat>(reinterpret_cast<const uint8_t*>(ifoBytes.data()));
    ts.nVideoAttributes = raw.titleAttributes.nVideo.Get();
    ts.nMenuVideoAttributes = raw.menuAttributes.nVideo.Get();
    // The count comes from the file, so it is capped at 8 whatever it says.
    for (int a = 0; a < raw.titleAttributes.nAudio && a < 8; ++a) {
        const author::AudioAttributes& attr = raw.titleAttributes.audio[a];
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&attr);
        ts.audio.emplace_back(bytes, bytes + sizeof attr);
    }

    if (menuBlocks) {
        // Switched before the checks, so that they read the menu tables and failures carry the
        // menu prefix.
        m_d = &m_menus;
        m_menus.cadt = m_ifo->menu_c_adt;
        m_menus.admap = m_ifo->menu_vobu_admap;
        if (!m_menus.cadt || !m_menus.admap) {
            Fail("the menu VOBs have no VTSM_C_ADT or VTSM_VOBU_ADMAP");
        } else {
            // The menus are a single file with no part boundary to cross, so the chunk may be as
            // large as the whole.
            CheckDomain(menuBlocks, menuBlocks);
            ts.nMenuVobus = static_cast<int>(m_menus.navs.size());
            CheckMenus(ts);
        }
    } else if (mat->vtsm_pgci_ut || mat->vtsm_c_adt || mat->vtsm_vobu_admap) {
        Fail("menu tables without menu VOBs");
    }
    // Sector numbers start again at 0 for the titles, which is why they have an index of their
    // own.
    m_d = &m_titles;
    m_titles.cadt = m_ifo->vts_c_adt;
    m_titles.admap = m_ifo->vts_vobu_admap;
    CheckDomain(vobBlocks, static_cast<uint32_t>(smallest / 2048));
    ts.nVobus = static_cast<int>(m_titles.navs.size());
    CheckChains(tt);
    m_r.titleSets.push_back(ts);
    // The tables of both domains go with it, so this comes after the last check.
    ifoClose(m_ifo);
}

}  // namespace

// One line per finding, failures first; empty when there are neither failures nor complaints.
std::string DvdCheckReport::Text() const
{
    std::string s;
    for (const std::string& f : failures)
        s += "failure: " + f + "\n";
    for (const std::string& c : complaints)
        s += "libdvdread: " + c + "\n";
    return s;
}

// Returns the report in any case: when the disc or the video manager cannot be read, it holds the
// reason and the title sets are not visited.
DvdCheckReport CheckDvdFolder(const std::string& folder)
{
    DvdCheckReport r;
    const std::string videoTs = folder + "/VIDEO_TS";
    dvd_logger_cb logger = {Log};
    // The logger keeps the address of r, so the reader is closed before r is returned.
    dvd_reader_t* dvd = DVDOpen2(&r, &logger, folder.c_str());
    if (!dvd) {
        r.failures.push_back("libdvdread cannot open the folder");
        return r;
    }
    const std::vector<char> vmgBytes = ReadFile(videoTs + "/VIDEO_TS.IFO");
    if (vmgBytes.size() < sizeof(author::VmgiMat) || vmgBytes != ReadFile(videoTs + "/VIDEO_TS.BUP")) {
        r.failures.push_back("VIDEO_TS.IFO is too short or VIDEO_TS.BUP is not VIDEO_TS.IFO");
        DVDClose(dvd);
        return r;
    }
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    if (!vmg || !vmg->vmgi_mat || !vmg->tt_srpt || !vmg->vts_atrt) {
        r.failures.push_back("libdvdread cannot open VIDEO_TS.IFO");
        if (vmg)
            ifoClose(vmg);
        DVDClose(dvd);
        return r;
    }
    // The field is 32 bytes wide and may be filled without a closing zero, so the length is
    // bounded.
    r.provider.assign(reinterpret_cast<const char*>(vmg->vmgi_mat->provider_identifier),
                      strnlen(reinterpret_cast<const char*>(vmg->vmgi_mat->provider_identifier), 32));
    if (vmg->first_play_pgc && vmg->first_play_pgc->command_tbl && vmg->first_play_pgc->command_tbl->nr_of_pre)
        r.firstPlay.assign(vmg->first_play_pgc->command_tbl->pre_cmds[0].bytes,
                           vmg->first_play_pgc->command_tbl->pre_cmds[0].bytes + 8);
    const int sets = vmg->vmgi_mat->vmg_nr_of_title_sets;
    if (vmg->vts_atrt->nr_of_vtss != sets)
        r.failures.push_back(F("VTS_ATRT holds %d title sets, VMGI_MAT says %d", vmg->vts_atrt->nr_of_vtss, sets));
    // The first sector after the video manager, where title set 1 must begin. From here on it
    // moves forward by the size of each title set: 20 sectors of manager and a first set of 5120
    // put the second at 5140.
    uint32_t start = (vmg->vmgi_mat->vmg_last_sector + 1);
    // The manager is counted as its IFO and the equally long BUP: 20480 bytes each make 20
    // sectors.
    if (start != 2 * vmgBytes.size() / 2048)
        r.failures.push_back(F("the video manager says it takes %u sectors", start));
    for (int n = 1; n <= sets; ++n) {
        uint32_t size = 0;
        TitleSetChecker(r, dvd, videoTs, n).Run(vmg->tt_srpt, start, &size);
        // The attribute record of the title set is a copy of its IFO's attribute areas.
        using namespace author;
        const std::vector<char> vts = ReadFile(videoTs + F("/VTS_%02d_0.IFO", n));
        const uint8_t* m = reinterpret_cast<const uint8_t*>(vmgBytes.data());
        const size_t atrt = 2048 * static_cast<size_t>(LoadRecord<VmgiMat>(m).nVtsAtrtSector.Get());
        // The table header is followed by one offset per title set, so set n has n - 1 of them
        // before its own.
        const size_t at = sizeof(TableHeader) + sizeof(Be32) * static_cast<size_t>(n - 1);
        if (atrt + at + sizeof(Be32) <= vmgBytes.size() && vts.size() >= sizeof(VtsiMat)) {
            // The offset counts from the start of the table, not of the file.
            const size_t record = atrt + LoadRecord<Be32>(m + atrt + at).Get();
            const VtsiMat mat = LoadRecord<VtsiMat>(reinterpret_cast<const uint8_t*>(vts.data()));
            // The record's end is tested before it is loaded, since its offset was read from the
            // file.
            if (record + sizeof(TitleSetAttributes) > vmgBytes.size())
                r.failures.push_back(F("VTS_ATRT record %d lies past the end of VIDEO_TS.IFO", n));
            else if (const TitleSetAttributes a = LoadRecord<TitleSetAttributes>(m + record);
                     std::memcmp(&a.menuAttributes, &mat.menuAttributes, sizeof a.menuAttributes) != 0 ||
                     std::memcmp(&a.titleAttributes, &mat.titleAttributes, sizeof a.titleAttributes) != 0)
                r.failures.push_back(F("VTS_ATRT record %d differs from VTS_%02d_0.IFO", n, n));
        } else {
            r.failures.push_back(F("VTS_ATRT record %d is missing", n));
        }
        start += size;
    }
    // Holds the manager's list against the chains gathered from the title sets, one title to a
    // chain.
    if (static_cast<int>(r.titles.size()) != vmg->tt_srpt->nr_of_srpts)
        r.failures.push_back(
            F("TT_SRPT lists %d titles, the title sets hold %zu", vmg->tt_srpt->nr_of_srpts, r.titles.size()));
    // Closed after the loop because Run reads its title table for each set.
    ifoClose(vmg);
    DVDClose(dvd);
    return r;
}
