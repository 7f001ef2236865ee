/*
 * Reads the value texts of a conversion profile into the numbers the encoders take, with a failure
 * result for text that names no usable value. Rates and channel counts go through LeadingNumber,
 * which splits a text into its number and a lower-cased, trimmed remainder that the caller reads
 * as a unit or a divisor. Sizes, crops and colours use strtol directly and check where it stopped.
 * The functions share no state, so they can be called in any order.
 */
#include "external/encoderproxy/ProfileValues.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

std::string Trim(const std::string& text)
{
    // The kept text is the half-open range a to b; a text of blanks alone brings a up to b and
    // gives an empty string.
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    return text.substr(a, b - a);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The leading decimal number of a text and what follows it.
bool LeadingNumber(const std::string& text, double* value, std::string* rest)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    // end stays at begin when there is no number, as for "Auto". The finite test is needed because
    // strtod also accepts "inf" and "nan".
    if (end == begin || !std::isfinite(v))
        return false;
    *value = v;
    *rest = Lower(Trim(std::string(end)));
    return true;
}

// Bits per second rounded, or 0 past what the encoders' integer fields carry
// (and before the conversion could overflow).
int64_t RoundBits(double bits)
{
    // The range test is made on the double, before the cast: 3000M is 3,000,000,000, past INT_MAX,
    // and gives 0.
    const double rounded = std::floor(bits + 0.5);
    return rounded <= INT_MAX ? int64_t(rounded) : 0;
}

}  // namespace

int64_t ParseBitrate(const std::string& text)
{
    double value;
    std::string unit;
    if (!LeadingNumber(Trim(text), &value, &unit) || value <= 0)
        return 0;
    // The border is sharp: "9999" means 9,999,000 bit/s, while "10000" means 10,000.
    if (unit.empty())
        return RoundBits(value < 10000 ? value * 1000 : value);
    // Only the first letter of the unit counts, so "k", "kbps" and "kbit/s" are the same.
    if (unit[0] == 'k')
        return RoundBits(value * 1000);
    if (unit[0] == 'm')
        return RoundBits(value * 1000000);
    if (unit[0] == 'b')
        return RoundBits(value);
    return 0;
}

bool ParseFrameRate(const std::string& text, int* num, int* den)
{
    std::string t = Trim(text);
    double value;
    std::string rest;
    if (!LeadingNumber(t, &value, &rest) || value <= 0)
        return false;
    // For "30000/1001" the number stops at the slash and the rest is "/1001". A missing divisor
    // reads as 0 and is refused, and both terms must be whole because they become ints.
    if (!rest.empty() && rest[0] == '/') {
        double divisor = std::strtod(rest.c_str() + 1, nullptr);
        if (divisor <= 0 || value != std::floor(value) || divisor != std::floor(divisor) || value > INT_MAX ||
            divisor > INT_MAX)
            return false;
        *num = int(value);
        *den = int(divisor);
        // num and den are already written here even when the rate is above 240, so a caller may
        // use them only after true.
        return value / divisor <= 240;
    }
    if (value > 240)
        return false;
    static const struct {
        double rate;
        int num;
    } ntsc[] = {{23.976, 24000}, {29.97, 30000}, {59.94, 60000}, {14.985, 15000}, {47.952, 48000}, {119.88, 120000}};
    for (const auto& n : ntsc) {
        // The tolerance takes in rounded spellings: "23.98" is 0.004 off 23.976 and becomes
        // 24000/1001, while "24" is 0.024 off and falls through to 24/1.
        if (std::fabs(value - n.rate) < 0.01) {
            *num = n.num;
            *den = 1001;
            return true;
        }
    }
    // Other fractional rates are kept in thousandths, unreduced: 12.5 becomes 12500/1000. 0.0004
    // rounds to 0 and is refused by the last test.
    if (value == std::floor(value)) {
        *num = int(value);
        *den = 1;
    } else {
        // A rate too small for thousandths is no rate.
        *num = int(value * 1000 + 0.5);
        *den = 1000;
    }
    return *num > 0;
}

int ParseSampleRate(const std::string& text)
{
    double value;
    std::string unit;
    if (!LeadingNumber(Trim(text), &value, &unit) || value <= 0)
        return 0;
    if (!unit.empty() && unit[0] == 'k')
        value *= 1000;
    else if (value < 1000)
        value *= 1000;  // "44.1" means kHz
    // Tested after scaling, so a bare "500" has become 500,000 and is refused.
    if (value < 1000 || value > 384000)
        return 0;
    return int(value + 0.5);
}

int ParseChannels(const std::string& text)
{
    std::string t = Lower(Trim(text));
    // The names must be tried before the number: "5.1" would otherwise read as a channel count
    // that is not whole and give 0.
    if (t == "mono")
        return 1;
    if (t == "stereo" || t == "joint stereo")
        return 2;
    if (t == "5.1" || t == "5.1 surround")
        return 6;
    double value;
    std::string rest;
    if (!LeadingNumber(t, &value, &rest) || value < 1 || value > 8 || value != std::floor(value))
        return 0;
    return int(value);
}

bool ParseSize(const std::string& text, int* width, int* height)
{
    std::string t = Lower(Trim(text));
    size_t x = t.find('x');
    if (x == std::string::npos)
        return false;
    char* end = nullptr;
    long w = std::strtol(t.c_str(), &end, 10);
    // The width must run right up to the x, so "720 x480" is refused. "x480" passes this test with
    // a width of 0 and is caught by the sign test below.
    if (end != t.c_str() + x)
        return false;
    const char* h0 = t.c_str() + x + 1;
    long h = std::strtol(h0, &end, 10);
    if (end == h0 || *end != 0 || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return false;
    *width = int(w);
    *height = int(h);
    return true;
}

bool ParseCrop(const std::string& text, int* width, int* height, int* left, int* top)
{
    long v[4];
    const char* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        v[i] = std::strtol(p, &end, 10);
        if (end == p)
            return false;
        if (i < 3) {
            if (*end != ':')
                return false;
            // The next number starts after the colon; the fourth must end the text, so
            // "640:480:0:0 " with a trailing blank fails.
            p = end + 1;
        } else if (*end != 0) {
            return false;
        }
    }
    if (v[0] <= 0 || v[1] <= 0 || v[2] < 0 || v[3] < 0 || v[0] > 16384 || v[1] > 16384 || v[2] > 16384 || v[3] > 16384)
        return false;
    *width = int(v[0]);
    *height = int(v[1]);
    *left = int(v[2]);
    *top = int(v[3]);
    return true;
}

double ParseAspect(const std::string& text)
{
    std::string t = Trim(text);
    if (t == "16:9")
        return 16.0 / 9.0;
    if (t == "4:3")
        return 4.0 / 3.0;
    return 0;
}

bool ParseSubtitleColor(const std::string& text, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    std::string t = Trim(text);
    if (t.size() < 6)
        return false;
    uint8_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        // The terminated pair holds strtol to two digits, where it would otherwise run on into the
        // next colour. "ff800000" gives 255, 128 and 0; characters past the sixth are ignored.
        char pair[3] = {t[2 * i], t[2 * i + 1], 0};
        char* end = nullptr;
        long v = std::strtol(pair, &end, 16);
        if (end != pair + 2)
            return false;
        bytes[i] = uint8_t(v);
    }
    *red = bytes[0];
    *green = bytes[1];
    *blue = bytes[2];
    return true;
}
