/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, builds messages, and handles paths
 * as text. Conversions that return a string size it to fit, while those that fill a caller's array
 * cut the text and terminate it. Both printf-style functions go through VFormat, and FormatWide
 * then widens its result with Utf8ToWide.
 */
#include "external/encoderproxy/Text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

int64_t EnvironmentNumber(const char* name, int64_t fallback)
{
    char value[32];
    if (GetEnvironmentVariableA(name, value, sizeof value) > 0) {
        const long long v = std::strtoll(value, nullptr, 10);
        // Text that is no number parses as 0 and so takes the fallback, as zero and negative
        // numbers do.
        if (v > 0)
            return v;
    }
    return fallback;
}

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string WideToUtf8(const WCHAR* text, int maxChars)
{
    if (!text)
        return std::string();
    int length = 0;
    // The bound is tested before the unit is read, so an array without a terminator is not read
    // past maxChars.
    while ((maxChars < 0 || length < maxChars) && text[length])
        ++length;
    if (length == 0)
        return std::string();
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], bytes, nullptr, nullptr);
    return out;
}

std::string AnsiToUtf8(const char* text, int maxBytes)
{
    int length = 0;
    while (length < maxBytes && text[length])
        ++length;
    if (length == 0)
        return std::string();
    std::vector<WCHAR> wide(length + 1);
    int chars = MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), length);
    // The count passed in leaves out the terminator, so it is set here, in the one unit kept
    // spare.
    wide[chars] = 0;
    return WideToUtf8(wide.data());
}

void Utf8ToWide(const char* text, WCHAR* out, int chars)
{
    if (chars <= 0)
        return;
    out[0] = 0;
    if (!text || !*text)
        return;
    int need = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    // `need` counts the terminator, so text of exactly chars - 1 units still fits.
    if (need <= chars) {
        MultiByteToWideChar(CP_UTF8, 0, text, -1, out, chars);
        return;
    }
    // The conversion fails rather than cuts when its buffer is too small, so the whole text is
    // converted aside: with chars 4, "abcdef" leaves "abc".
    std::vector<WCHAR> all(need);
    MultiByteToWideChar(CP_UTF8, 0, text, -1, all.data(), need);
    CopyMemory(out, all.data(), (chars - 1) * sizeof(WCHAR));
    out[chars - 1] = 0;
}

static std::string VFormat(const char* format, va_list args)
{
    char fixedBuffer[512];
    // The first vsnprintf uses up the list it is given; the copy keeps `args` fresh for the second
    // pass.
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(fixedBuffer, sizeof fixedBuffer, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // n leaves out the terminator: 511 bytes fit here, 512 need the larger buffer.
    if (n < (int)sizeof fixedBuffer)
        return std::string(fixedBuffer, n);
    std::string big(n + 1, '\0');
    vsnprintf(&big[0], n + 1, format, args);
    big.resize(n);
    return big;
}

void FormatWide(WCHAR* out, int chars, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    Utf8ToWide(text.c_str(), out, chars);
}

std::string FormatUtf8(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    return text;
}

std::string Reason(EncoderReason reason, std::initializer_list<std::string> parts)
{
    const char* form = nullptr;
    for (const EncoderReasonForm& f : kEncoderReasonForms)
        if (f.key == reason)
            form = f.english;
    if (!form)
        return FormatUtf8("reason %d", int(reason));
    std::string text;
    for (const char* p = form; *p; ++p) {
        // "%2" gives index 1; a "%" without a digit, or with one past the parts given, is copied
        // as it stands.
        const size_t part = p[0] == '%' && p[1] >= '1' && p[1] <= '9' ? size_t(p[1] - '1') : parts.size();
        if (part < parts.size()) {
            text += parts.begin()[part];
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

void CopyFixedWide(WCHAR* out, int outChars, const WCHAR* in, int inChars)
{
    int i = 0;
    // Stopping at outChars - 1 leaves room for the zero, so outChars must be at least 1.
    for (; i < inChars && i < outChars - 1 && in[i]; ++i)
        out[i] = in[i];
    out[i] = 0;
}

std::string FfmpegPath(const WCHAR* windowsPath)
{
    return WideToUtf8(windowsPath);
}

std::string FolderOfUtf8(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // Only A to Z are folded, whatever the locale; other bytes must match exactly.
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
