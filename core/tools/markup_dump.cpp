// Writes what the XML reader makes of documents, for comparison with another
// XML processor: one line per element in document order (depth, name, and the
// non-empty values of the asked attributes), or the reader's error.
//
//   markup_dump <list file> <output file>
// Each line of the list file (UTF-8) is a document path, a tab, and the
// attribute names to read, separated by commas. The output is ASCII: other
// characters are written as \uXXXX, line ends and tabs as \n, \r and \t.
#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/AVOutputProfile.h"
#include "core/Markup.h"

namespace {

std::wstring FromUtf8(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

std::string Escape(const wchar_t* text)
{
    std::string out;
    for (const wchar_t* p = text; *p; ++p) {
        const unsigned ch = static_cast<unsigned>(*p);
        if (ch == L'\n') {
            out += "\\n";
        } else if (ch == L'\r') {
            out += "\\r";
        } else if (ch == L'\t') {
            out += "\\t";
        } else if (ch == L'\\') {
            out += "\\\\";
        } else if (ch < 0x20 || ch > 0x7E) {
            char code[8];
            snprintf(code, sizeof code, "\\u%04x", ch);
            out += code;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

void DumpLevel(CMarkup& xml, int depth, const std::vector<std::wstring>& names, std::string& out)
{
    while (xml.FindElement(nullptr)) {
        out += std::to_string(depth) + " " + Escape(xml.GetElementName());
        for (const std::wstring& name : names) {
            const CString value = xml.GetAttribute(name.c_str());
            if (!value.IsEmpty())
                out += " " + Escape(name.c_str()) + "=" + Escape(value);
        }
        out += "\n";
        xml.EnterElement();
        DumpLevel(xml, depth + 1, names, out);
        xml.LeaveElement();
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: markup_dump <list file> <output file>\n");
        return 2;
    }
    FILE* listFile = _wfopen(argv[1], L"rb");
    if (listFile == nullptr) {
        fprintf(stderr, "markup_dump: cannot read the list\n");
        return 2;
    }
    std::string listText;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, listFile)) > 0;)
        listText.append(chunk, n);
    fclose(listFile);
    std::stringstream list(listText);
    std::string out;
    std::string line;
    while (std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const size_t tab = line.find('\t');
        const std::wstring path = FromUtf8(line.substr(0, tab));
        std::vector<std::wstring> names;
        if (tab != std::string::npos) {
            std::stringstream rest(line.substr(tab + 1));
            std::string name;
            while (std::getline(rest, name, ','))
                if (!name.empty())
                    names.push_back(FromUtf8(name));
        }
        out += "== " + Escape(path.c_str()) + "\n";
        CString text;
        CMarkup xml;
        if (!ReadProfileText(path.c_str(), text))
            out += "!! unreadable\n";
        else if (!xml.SetDocument(text))
            out += "!! " + Escape(xml.GetError()) + "\n";
        else
            DumpLevel(xml, 0, names, out);
    }
    FILE* result = _wfopen(argv[2], L"wb");
    if (result == nullptr)
        return 2;
    const bool written = fwrite(out.data(), 1, out.size(), result) == out.size();
    return fclose(result) == 0 && written ? 0 : 2;
}
