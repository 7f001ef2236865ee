/*
 * Turns ini text into the recorder's settings and converts the kept state of the medium to and
 * from the same text form. Both readers go through parseIni, which yields a map with upper-case
 * keys; parseRecorderConfig then lays the environment overrides over that map and converts one key
 * after another. A bad setting is reported in problems and the default stays, while
 * parseMediumState rejects the whole text instead. The medium kinds sit in one constant table that
 * the lookups by code and by name share.
 */
#include "RecorderConfig.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

namespace burnlib {

namespace {

// The lookups return pointers into this table, so callers must not free them and they stay valid
// as long as the program runs.
const MediumKind kKinds[] = {
    {1, "DVD-R", false, false},    {2, "DVD+R", false, false},    {7, "DVD-RAM", true, false},
    {8, "DVD-RW RO", true, false}, {9, "DVD-RW", true, false},    {10, "DVD+RW", true, false},
    {15, "DVD-R DL", false, true}, {16, "DVD+RW DL", true, true}, {17, "DVD+R DL", false, true},
};

std::string trim(const std::string& s)
{
    // A text of nothing but blanks has no first character to keep, so it must return before substr
    // is given npos.
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Base 0 lets the prefix choose the number system: 4096 and 0x1000 are equal, but 010 is 8. The
// minus sign needs its own test because strtoull accepts it and wraps the value around. out
// changes only on success.
bool parseUnsigned(const std::string& v, uint64_t& out)
{
    std::string s = trim(v);
    if (s.empty())
        return false;
    char* end = nullptr;
    // strtoull does not reset errno, so an older error would otherwise look like an overflow here.
    errno = 0;
    unsigned long long n = strtoull(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || s[0] == '-')
        return false;
    out = n;
    return true;
}

bool parseSigned(const std::string& v, int64_t& out)
{
    std::string s = trim(v);
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long long n = strtoll(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
        return false;
    out = n;
    return true;
}

bool parseBool(const std::string& v, bool& out)
{
    std::string s = upper(trim(v));
    if (s == "1" || s == "YES" || s == "TRUE" || s == "ON")
        return out = true, true;
    if (s == "0" || s == "NO" || s == "FALSE" || s == "OFF")
        return out = false, true;
    return false;
}

// Section headers are skipped, not remembered, so a key means the same in any section and the last
// duplicate wins.
std::map<std::string, std::string> parseIni(const std::string& text, std::vector<std::string>& problems)
{
    std::map<std::string, std::string> kv;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // A UTF-8 byte order mark would otherwise stick to the first key or hide the '[' or ';'
        // that starts the line.
        if (n == 1 && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line = line.substr(3);
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[')
            continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            problems.push_back("line " + std::to_string(n) + ": no '=' in \"" + t + "\"");
            continue;
        }
        // The split is at the first '=', so a value may contain more of them: a=b=c stores b=c
        // under A.
        kv[upper(trim(t.substr(0, eq)))] = trim(t.substr(eq + 1));
    }
    return kv;
}

}  // namespace

const MediumKind* mediumKindByCode(uint16_t code)
{
    for (const MediumKind& k : kKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

const MediumKind* mediumKindByName(const std::string& name)
{
    std::string n = upper(trim(name));
    for (const MediumKind& k : kKinds)
        if (upper(k.name) == n)
            return &k;
    return nullptr;
}

std::string MediumSpec::signature() const
{
    // With the default settings this gives 1/10/0/4700372992/0. The name and the speeds are not
    // part of it, so changing those does not count as another disc.
    std::ostringstream s;
    s << (present ? 1 : 0) << '/' << type << '/' << status << '/' << capacity << '/' << used;
    return s.str();
}

RecorderConfig parseRecorderConfig(const std::string& iniText,
                                   const std::function<bool(const std::string&, std::string&)>& env)
{
    RecorderConfig c;
    std::map<std::string, std::string> kv = parseIni(iniText, c.problems);
    static const char* const kKeys[] = {
        "PRESENT",   "DRIVELETTER",  "VENDOR",       "PRODUCT",       "REVISION",  "MAXREADSPEEDKB", "CAPABILITIES",
        "MEDIUM",    "MEDIUMNAME",   "STATUS",       "CAPACITYBYTES", "USEDBYTES", "SPEEDSKB",       "IMAGEPATH",
        "STATEFILE", "CALLLOG",      "PACEKBPERSEC", "ERASEMS",       "FAILCALL",  "FAILCODE",       "FAILATPERCENT",
        "FAILTEXT",  "VERIFYERRORS", "SLOWABORTMS",  "HOLDATPERCENT", "HOLDMAXMS", "HOLDINVERIFY"};
    // This runs before the overrides are added, so it reports keys of the ini text only; env is
    // asked for known keys alone.
    for (const auto& e : kv) {
        bool known = false;
        for (const char* k : kKeys)
            known = known || e.first == k;
        if (!known)
            c.problems.push_back("unknown key " + e.first);
    }
    // An override replaces the ini value even when it is empty. An empty number is then a bad
    // value, an empty text simply clears the field.
    for (const char* k : kKeys) {
        std::string v;
        if (env && env(k, v))
            kv[k] = trim(v);
    }
    auto has = [&](const char* k) { return kv.count(k) != 0; };
    auto bad = [&](const char* k) { c.problems.push_back(std::string("bad value for ") + k + ": \"" + kv[k] + "\""); };
    // The field's own type is taken from the argument, so maxValue has to fit it or the cast would
    // cut the number.
    auto getU = [&](const char* k, uint64_t maxValue, auto& field) {
        if (!has(k))
            return;
        uint64_t v;
        if (parseUnsigned(kv[k], v) && v <= maxValue)
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
        else
            bad(k);
    };
    auto getS = [&](const char* k, int64_t lo, int64_t hi, int32_t& field) {
        if (!has(k))
            return;
        int64_t v;
        if (parseSigned(kv[k], v) && v >= lo && v <= hi)
            field = int32_t(v);
        else
            bad(k);
    };
    // The length is counted in UTF-8 bytes, not in characters.
    auto getText = [&](const char* k, size_t maxLen, std::string& field) {
        if (!has(k))
            return;
        if (kv[k].size() <= maxLen)
            field = kv[k];
        else
            bad(k);
    };

    if (has("PRESENT") && !parseBool(kv["PRESENT"], c.devicePresent))
        bad("PRESENT");
    if (has("DRIVELETTER")) {
        std::string v = upper(kv["DRIVELETTER"]);
        if (v.size() == 1 && v[0] >= 'A' && v[0] <= 'Z')
            c.driveLetter = char16_t(v[0]);
        else
            bad("DRIVELETTER");
    }
    getText("VENDOR", 8, c.vendor);
    getText("PRODUCT", 16, c.product);
    getText("REVISION", 4, c.revision);
    getS("MAXREADSPEEDKB", 1, 1000000, c.maxReadKB);
    if (has("CAPABILITIES")) {
        // A list of medium kinds the drive writes, or "all".
        std::string v = upper(kv["CAPABILITIES"]);
        // ALL keeps the default bits. A list starts from zero, so "DVD-R, DVD+RW" gives 0x200000 |
        // 0x2000000 = 0x2200000, and an empty value leaves no capability.
        if (v != "ALL") {
            c.capsLow = c.capsHigh = 0;
            std::istringstream in(v);
            std::string item;
            while (std::getline(in, item, ',')) {
                item = trim(item);
                if (item.empty())
                    continue;
                if (item == "DVD-R")
                    c.capsLow |= 0x200000;
                else if (item == "DVD-RW")
                    c.capsLow |= 0x400000;
                else if (item == "DVD-R DL")
                    c.capsLow |= 0x4000000;
                else if (item == "DVD+R")
                    c.capsLow |= 0x1000000;
                else if (item == "DVD+RW")
                    c.capsLow |= 0x2000000;
                else if (item == "DVD+R DL")
                    c.capsHigh |= 0x2000;
                else
                    c.problems.push_back("unknown capability " + item);
            }
        }
    }

    MediumSpec& m = c.medium;
    if (has("MEDIUM")) {
        std::string v = trim(kv["MEDIUM"]);
        uint64_t code;
        // NONE is tried first, then a name, then a number. Code 0 is refused because type 0 means
        // "no medium" to the exported functions.
        const MediumKind* k = nullptr;
        if (upper(v) == "NONE")
            m.present = false;
        else if ((k = mediumKindByName(v)) != nullptr)
            m.type = k->code;
        else if (parseUnsigned(v, code) && code <= 0xFFFF && code != 0)
            m.type = uint16_t(code);
        else
            bad("MEDIUM");
        // Looked up again because a numeric code leaves k null: 15 is no name, but as a code it
        // finds DVD-R DL and raises the capacity. This has to come before CAPACITYBYTES, so that
        // an explicit size wins.
        if (m.present && (k = mediumKindByCode(m.type)) != nullptr && k->dualLayer)
            m.capacity = 8547991552ull;
    }
    getText("MEDIUMNAME", 24, m.name);
    getS("STATUS", 0, 2, m.status);
    getU("CAPACITYBYTES", (1ull << 46), m.capacity);
    getU("USEDBYTES", (1ull << 46), m.used);
    // Checked after both values are in, since either may come from a default. Clamping keeps
    // capacity minus used from going below zero.
    if (m.used > m.capacity) {
        c.problems.push_back("UsedBytes is larger than CapacityBytes");
        m.used = m.capacity;
    }
    if (has("SPEEDSKB")) {
        std::vector<int32_t> speeds;
        std::istringstream in(kv["SPEEDSKB"]);
        std::string item;
        bool ok = true;
        while (std::getline(in, item, ',')) {
            int64_t v;
            if (trim(item).empty())
                continue;
            // A single bad entry rejects the whole list and the default speeds stay; blank entries
            // between commas are skipped.
            if (parseSigned(item, v) && v > 0 && v <= 1000000)
                speeds.push_back(int32_t(v));
            else
                ok = false;
        }
        if (ok && speeds.size() <= 32) {
            // Callers take the last entry as the fastest.
            std::sort(speeds.begin(), speeds.end());
            m.speedsKB = speeds;
        } else {
            bad("SPEEDSKB");
        }
    }

    getText("IMAGEPATH", 1024, c.imagePath);
    getText("STATEFILE", 1024, c.stateFile);
    if (has("CALLLOG")) {
        c.callLog = kv["CALLLOG"];
        // An empty value or OFF turns the log off. A missing key is different: callLog is empty
        // too, but callLogOff stays false.
        c.callLogOff = c.callLog.empty() || upper(c.callLog) == "OFF";
    }
    getU("PACEKBPERSEC", 10000000, c.paceKBps);
    getU("ERASEMS", 600000, c.eraseMs);

    getText("FAILCALL", 64, c.failCall);
    // The lower limit is 1 because 0 would make an injected failure look like success.
    getS("FAILCODE", 1, 0x7FFFFFFF, c.failCode);
    getS("FAILATPERCENT", -1, 100, c.failAtPercent);
    getText("FAILTEXT", 500, c.failText);
    getS("VERIFYERRORS", 0, 1000000, c.verifyErrors);
    getU("SLOWABORTMS", 600000, c.slowAbortMs);
    getS("HOLDATPERCENT", -1, 100, c.holdAtPercent);
    getU("HOLDMAXMS", 600000, c.holdMaxMs);
    // Read as a number, so only 0 and 1 work here, not YES or ON as for PRESENT.
    getU("HOLDINVERIFY", 1, c.holdInVerify);
    return c;
}

bool parseMediumState(const std::string& text, MediumState& out)
{
    std::vector<std::string> problems;
    std::map<std::string, std::string> kv = parseIni(text, problems);
    uint64_t type, capacity, used;
    int64_t status;
    // A missing key reads as an empty string, which the number parsers refuse. The tests run left
    // to right, so each number is parsed before its range is checked, and out is untouched when
    // the text is rejected.
    if (!kv.count("SIGNATURE") || !parseUnsigned(kv["TYPE"], type) || type > 0xFFFF ||
        !parseSigned(kv["STATUS"], status) || status < 0 || status > 2 || !parseUnsigned(kv["CAPACITY"], capacity) ||
        !parseUnsigned(kv["USED"], used) || used > capacity)
        return false;
    out.signature = kv["SIGNATURE"];
    out.type = uint16_t(type);
    out.status = int32_t(status);
    out.capacity = capacity;
    out.used = used;
    out.label = kv["LABEL"];
    return true;
}

std::string formatMediumState(const MediumState& s)
{
    // The keys match those parseMediumState looks for once parseIni has made them upper-case.
    // Blanks around the label are lost on the way back, because parseIni trims values.
    std::ostringstream o;
    o << "[Medium]\r\nSignature=" << s.signature << "\r\nType=" << s.type << "\r\nStatus=" << s.status
      << "\r\nCapacity=" << s.capacity << "\r\nUsed=" << s.used << "\r\nLabel=" << s.label << "\r\n";
    return o.str();
}

}  // namespace burnlib
