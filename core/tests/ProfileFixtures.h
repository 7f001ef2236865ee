// Profile files made by the tests: a valid profile text that a test can
// change, and a category file.
#pragma once

#include <string>
#include <vector>

namespace coretest {

// A valid profile of the given category and position. Its quick settings hold
// two presets (default 1); its video bit-rate list holds 512 and 1000, its
// audio bit-rate list 96 and 128.
inline std::wstring ProfileXml(int listIndex, const std::wstring& type, const std::wstring& name = L"P")
{
    // The index is a position inside the category, not the final id. After loading, the manager's
    // tests see it with the category's start added, so 2 in a category that starts at 100 becomes
    // 102.
    const std::wstring index = std::to_wstring(listIndex);
    // The tests edit this text by exact match, so attribute order, spacing and line ends are part
    // of its contract. A change here must be carried into the search strings of the tests. The
    // name goes in unescaped, so a caller that wants an ampersand passes it as an XML entity.
    return L"<?xml version=\"1.0\"?>\r\n"
           L"<output_profile>\r\n"
           L" <format format=\"mp4\" ext=\"mp4\" desc_s=\"" +
           name + L"\" desc_l=\"" + name + L" long\" list_index=\"" + index + L"\" ProfileType=\"" + type +
           L"\" ProfileIcon=\"3\"/>\r\n"
           L" <parameters>\r\n"
           L"  <quicksettings><quicksetting style=\"5\" list_index=\"1\" value_list_count=\"2\">"
           L"<item id=\"0\" name=\"Low\" vb=\"0\" ab=\"0\"/><item id=\"1\" name=\"High\" vb=\"1\" ab=\"1\"/>"
           L"</quicksetting></quicksettings>\r\n"
           L"  <video>\r\n"
           L"   <codec list_index=\"0\" value=\"H.264\" value_list_count=\"1\" style=\"1\"><value_list "
           L"value=\"H.264\"/></codec>\r\n"
           L"   <size list_index=\"1\" value=\"320x240\" value_list_count=\"2\" style=\"5\"><value_list "
           L"value=\"Original\"/><value_list value=\"320x240\"/></size>\r\n"
           L"   <bitrate list_index=\"0\" value=\"512\" value_list_count=\"2\" style=\"5\"><value_list "
           L"value=\"512\"/><value_list value=\"1000\"/></bitrate>\r\n"
           L"   <framerate list_index=\"0\" value=\"25\" value_list_count=\"2\" style=\"5\"><value_list "
           L"value=\"25\"/><value_list value=\"29.97\"/></framerate>\r\n"
           L"   <tvmode list_index=\"0\" value=\"\" value_list_count=\"0\" style=\"1\"/>\r\n"
           L"  </video>\r\n"
           L"  <audio>\r\n"
           L"   <codec list_index=\"0\" value=\"AAC\" value_list_count=\"1\" style=\"1\"><value_list "
           L"value=\"AAC\"/></codec>\r\n"
           L"   <bitrate list_index=\"1\" value=\"128\" value_list_count=\"2\" style=\"5\"><value_list "
           L"value=\"96\"/><value_list value=\"128\"/></bitrate>\r\n"
           L"   <samplerate list_index=\"0\" value=\"44100\" value_list_count=\"2\" style=\"5\"><value_list "
           L"value=\"44100\"/><value_list value=\"48000\"/></samplerate>\r\n"
           L"   <channel list_index=\"0\" value=\"Stereo\" value_list_count=\"2\" style=\"5\"><value_list "
           L"value=\"Stereo\"/><value_list value=\"Mono\"/></channel>\r\n"
           L"   <aspectrate list_index=\"0\" value=\"Keep original aspect rate\" value_list_count=\"3\" "
           L"style=\"5\"><value_list value=\"Keep original aspect rate\"/><value_list value=\"16:9\"/><value_list "
           L"value=\"4:3\"/></aspectrate>\r\n"
           L"  </audio>\r\n"
           L" </parameters>\r\n"
           L"</output_profile>\r\n";
}

// Replaces the first occurrence of `from`; the text must hold it.
inline std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    // The search runs from the start, so a string that occurs more than once needs its neighbours
    // to select the right place. For example, value_list_count="2" alone would hit the quick
    // settings, while value="512" value_list_count="2" hits the video bit rate.
    const size_t at = text.find(from);
    if (at != std::wstring::npos)
        text.replace(at, from.size(), to);
    // Without a match the text comes back unchanged, and a test would then run on the unmodified
    // profile. The parameter is a copy, so the caller's string keeps its content and can serve for
    // several variants.
    return text;
}

// Categories named "C0", "C1", ... with the given starts (id = position).
inline std::wstring CategoryXml(const std::vector<int>& starts, int icon = 1)
{
    // An empty list of starts still gives a well-formed file, with a root element and no
    // categories.
    std::wstring text = L"<?xml version=\"1.0\"?>\r\n<profile_config>\r\n";
    for (size_t i = 0; i < starts.size(); ++i) {
        // Id, name and start all come from the same loop position. Starts of 0 and 100 give C0
        // with id 0 and start 0, then C1 with id 1 and start 100. The icon is the same for each
        // category.
        text += L" <profile_item id=\"" + std::to_wstring(i) + L"\" name=\"C" + std::to_wstring(i) +
                L"\" profileIDStart=\"" + std::to_wstring(starts[i]) + L"\" profileIconIndex=\"" +
                std::to_wstring(icon) + L"\"/>\r\n";
    }
    return text + L"</profile_config>\r\n";
}

}  // namespace coretest
