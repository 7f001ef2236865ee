// One output profile read from its file.
#include <gtest/gtest.h>

#include "core/AVOutputProfile.h"
#include "core/Markup.h"
#include "core/tests/LogCapture.h"
#include "core/tests/ProfileFixtures.h"
#include "core/tests/TestFiles.h"

using namespace coretest;

namespace {

// Each test writes a profile text to a fresh folder and hands the path to the AVOutputProfile
// constructor, which does the whole reading and throws an int when it refuses the file.
class ProfileFile : public ::testing::Test {
protected:
    // Calls with the default name overwrite the same file, so a profile is constructed from the
    // returned path before the next Write. Tests that need two files at once pass names.
    std::wstring Write(const std::wstring& text, bool utf16 = false, const wchar_t* name = L"p.xml")
    {
        const std::wstring path = m_folder + name;
        if (utf16)
            WriteUtf16(path, text);
        else
            WriteAnsi(path, text);
        return path;
    }
    // Whether the file is refused (the constructor throws 1).
    bool Refused(const std::wstring& text)
    {
        // Only an int counts as a refusal; an exception of another type leaves this method and
        // fails the test. An int other than 1 also fails the test, but is still returned as a
        // refusal.
        try {
            AVOutputProfile profile(Write(text).c_str());
            return false;
        } catch (int code) {
            EXPECT_EQ(1, code);
            return true;
        }
    }

    TempFolder m_folder;
    LogCapture m_log;
};

TEST_F(ProfileFile, Utf16AndAnsiFilesGiveEqualProfiles)
{
    // The name holds an accented letter and an XML entity, so both the decoding of the file and
    // the unescaping of the text are checked.
    const std::wstring text = ProfileXml(4, L"MP4", L"Caf\u00e9 &amp; more");
    // The accent is replaced for the ANSI file, because whether that letter can be stored there
    // depends on the system's code page.
    AVOutputProfile ansi(Write(Replace(text, L"\u00e9", L"e"), false, L"a.xml").c_str());
    AVOutputProfile wide(Write(text, true, L"w.xml").c_str());
    EXPECT_STREQ(L"Cafe & more", ansi.desc_s);
    EXPECT_STREQ(L"Caf\u00e9 & more", wide.desc_s);
    for (const AVOutputProfile* p : {&ansi, &wide}) {
        EXPECT_STREQ(L"mp4", p->format);
        EXPECT_STREQ(L"mp4", p->ext);
        EXPECT_EQ(4, p->list_index);
        EXPECT_STREQ(L"MP4", p->ProfileType);
        EXPECT_EQ(3, p->ProfileIcon);
        // The profile text holds no volume, so 100 is the value a profile starts with.
        EXPECT_FLOAT_EQ(100.0f, p->volume);
        EXPECT_EQ(2, p->quicksettings.GetCount());
        EXPECT_EQ(1, p->quicksettings.current.id);
        EXPECT_STREQ(L"High", p->quicksettings.current.name);
        EXPECT_EQ(2, p->video_size.GetCount());
        // The current choice carries its index as well as its text: index 1 is 320x240, and index
        // 0 is Original.
        EXPECT_EQ(1, p->video_size.current.list_index);
        EXPECT_STREQ(L"320x240", p->video_size.current.value);
        EXPECT_STREQ(L"Original", p->video_size.GetItem(0)->value);
        // An empty list is valid as long as its current index is 0.
        EXPECT_EQ(0, p->tvmode.GetCount());
        EXPECT_STREQ(L"128", p->audio_bitrate.current.value);
        EXPECT_EQ(3, p->aspectrate.GetCount());
        EXPECT_EQ(5, p->aspectrate.style);
    }
}

TEST_F(ProfileFile, ValueListsTakeAtMostTheAnnouncedCount)
{
    // Announced 3, two children: two items.
    AVOutputProfile fewer(Write(Replace(ProfileXml(0, L"T"), L"value=\"512\" value_list_count=\"2\"",
                                        L"value=\"512\" value_list_count=\"3\""))
                              .c_str());
    EXPECT_EQ(2, fewer.video_bitrate.GetCount());
    // The announced count is stored as it stands in the file, while GetCount gives the items
    // really read. Code that walks the list must use GetCount, or it would run past the end here.
    EXPECT_EQ(3, fewer.video_bitrate.value_list_count);
    // An item gets its index from its place in the list; the file gives none for it.
    EXPECT_EQ(1, fewer.video_bitrate.GetItem(1)->list_index);
    // Announced 1, two children: one item.
    AVOutputProfile one(Write(Replace(ProfileXml(0, L"T"), L"value=\"512\" value_list_count=\"2\"",
                                      L"value=\"512\" value_list_count=\"1\""))
                            .c_str());
    EXPECT_EQ(1, one.video_bitrate.GetCount());
    // An absurd count with few children stops at the children.
    AVOutputProfile absurd(Write(Replace(ProfileXml(0, L"T"), L"value=\"512\" value_list_count=\"2\"",
                                         L"value=\"512\" value_list_count=\"2147483647\""))
                               .c_str());
    // The count is the largest 32-bit int, so the reader must not size anything by it; the two
    // children set the limit.
    EXPECT_EQ(2, absurd.video_bitrate.GetCount());
}

TEST_F(ProfileFile, RefusesFilesThatBreakTheLayout)
{
    const std::wstring good = ProfileXml(0, L"T");
    // The unchanged text has to load first, otherwise the refusals below would prove nothing about
    // the single change in each case.
    EXPECT_FALSE(Refused(good));
    struct Case {
        const char* what;
        std::wstring text;
    };
    // This and the codec line must equal the fixture's text character for character, or the swap
    // below would find nothing to move.
    const std::wstring sizeLine =
        L"   <size list_index=\"1\" value=\"320x240\" value_list_count=\"2\" style=\"5\"><value_list "
        L"value=\"Original\"/><value_list value=\"320x240\"/></size>\r\n";
    const std::wstring codecLine =
        L"   <codec list_index=\"0\" value=\"H.264\" value_list_count=\"1\" style=\"1\"><value_list "
        L"value=\"H.264\"/></codec>\r\n";
    // Each case breaks one rule and leaves the rest valid. The swap first removes the size line
    // and then puts it back in front of the codec line. The bad choices sit right at the edges: 2
    // in a list of two, -1, and 1 in an empty list.
    const Case cases[] = {
        {"size before codec", Replace(Replace(good, sizeLine, L""), codecLine, sizeLine + codecLine)},
        {"no quicksettings", Replace(Replace(good, L"<quicksettings>", L"<qs>"), L"</quicksettings>", L"</qs>")},
        {"negative count", Replace(good, L"value_list_count=\"2\" style=\"5\"><value_list value=\"512\"",
                                   L"value_list_count=\"-1\" style=\"5\"><value_list value=\"512\"")},
        {"no audio", Replace(Replace(good, L"<audio>", L"<sound>"), L"</audio>", L"</sound>")},
        {"no format", Replace(good, L"<format ", L"<formats ")},
        {"not a profile", L"<profile_config/>"},
        {"unbalanced", Replace(good, L"</parameters>", L"")},
        {"current choice outside its list",
         Replace(good, L"list_index=\"1\" value=\"320x240\"", L"list_index=\"2\" value=\"320x240\"")},
        {"negative current choice",
         Replace(good, L"list_index=\"1\" value=\"128\"", L"list_index=\"-1\" value=\"128\"")},
        {"choice in an empty list", Replace(good, L"<tvmode list_index=\"0\"", L"<tvmode list_index=\"1\"")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Refused(c.text)) << c.what;
    // The log collects the output of all cases, so these checks show that each message was written
    // at least once, not by which case.
    EXPECT_TRUE(m_log.Contains(L"Invalid profile file")) << m_log.Dump();
    EXPECT_TRUE(m_log.Contains(L"Set Doc error, file name:")) << m_log.Dump();
}

TEST_F(ProfileFile, PresetsAreOptionalAndAnOutOfRangeDefaultDropsThem)
{
    const std::wstring good = ProfileXml(0, L"T");
    // The trailing space keeps the search from stopping at the enclosing quicksettings element.
    const size_t begin = good.find(L"<quicksetting ");
    // The closing tag is 15 characters long, so the end lies just behind it. Cutting out this
    // range leaves an empty quicksettings element, which a profile must still have.
    const size_t end = good.find(L"</quicksetting>") + 15;
    AVOutputProfile none(Write(good.substr(0, begin) + good.substr(end)).c_str());
    EXPECT_EQ(0, none.quicksettings.GetCount());
    EXPECT_EQ(2, none.video_bitrate.GetCount());  // the rest still loads

    // Index 7 of two presets drops the presets and logs it, but the profile loads. In the value
    // lists, an index outside the list refuses the whole file.
    AVOutputProfile outside(Write(Replace(good, L"style=\"5\" list_index=\"1\" value_list_count=\"2\"",
                                          L"style=\"5\" list_index=\"7\" value_list_count=\"2\""))
                                .c_str());
    EXPECT_EQ(0, outside.quicksettings.GetCount());
    EXPECT_TRUE(m_log.Contains(L"Quick setting list_index 7 is outside its 2 presets")) << m_log.Dump();
}

TEST_F(ProfileFile, UnreadableAndBinaryFilesAreRefusedWithTheirName)
{
    try {
        AVOutputProfile missing((m_folder + L"missing.xml").c_str());
        // This line is reached only if the constructor returned, so a file that loads by mistake
        // fails the test.
        ADD_FAILURE() << "a missing file loaded";
    } catch (int) {}
    EXPECT_TRUE(m_log.Contains(L"Cannot open file:" + m_folder.Path() + L"missing.xml")) << m_log.Dump();

    // The length covers two control bytes and the 16 characters of the tag. The zero bytes follow
    // as a counted string, because a literal without a length would end at the first of them.
    std::string binary("\x01\x02<output_profile>", 18);
    binary += std::string(200, '\0');
    WriteBytes(m_folder + L"bin.xml", binary);
    try {
        AVOutputProfile bin((m_folder + L"bin.xml").c_str());
        ADD_FAILURE() << "binary data loaded";
    } catch (int) {}
    EXPECT_TRUE(m_log.Contains(L"Error converting file to string (may contain binary data) file name:"))
        << m_log.Dump();
}

TEST_F(ProfileFile, SetSelectionsStoresWhatLiesInsideEachList)
{
    AVOutputProfile p(Write(ProfileXml(0, L"T")).c_str());
    // Arguments: video codec, size, video bit rate, frame rate, audio bit rate,
    // audio codec, sample rate, channel, aspect, volume, TV mode.
    p.SetSelections(0, 0, 1, 1, 0, 0, 1, 1, 2, 150.0f, 0);
    // The size moved from index 1 to 0, which shows that 0 is a real choice and does not mean
    // "leave as it is".
    EXPECT_STREQ(L"Original", p.video_size.current.value);
    EXPECT_STREQ(L"1000", p.video_bitrate.current.value);
    EXPECT_STREQ(L"29.97", p.framerate.current.value);
    EXPECT_STREQ(L"96", p.audio_bitrate.current.value);
    EXPECT_STREQ(L"48000", p.samplerate.current.value);
    EXPECT_STREQ(L"Mono", p.channel.current.value);
    EXPECT_STREQ(L"4:3", p.aspectrate.current.value);
    EXPECT_EQ(2, p.aspectrate.current.list_index);
    // The volume is no list index and may go above 100.
    EXPECT_FLOAT_EQ(150.0f, p.volume);

    // Each argument is judged by itself: -1 and the frame rate index 5, outside its list of two,
    // leave the old choices, while the volume in the same call is stored.
    p.SetSelections(-1, -1, -1, 5, -1, -1, -1, -1, -1, 80.0f, -1);
    EXPECT_STREQ(L"Original", p.video_size.current.value);
    EXPECT_STREQ(L"29.97", p.framerate.current.value);
    EXPECT_STREQ(L"4:3", p.aspectrate.current.value);
    EXPECT_FLOAT_EQ(80.0f, p.volume);
}

TEST(ProfileNames, IsXmlFileLooksAtTheLastExtension)
{
    struct Case {
        const wchar_t* path;
        BOOL expected;
    };
    // The comparison ignores case and uses the text after the last dot, so c.xml.bak is refused. A
    // name without a dot is compared as a whole, which is why plain "xml" counts and "noext" does
    // not.
    const Case cases[] = {
        {L"a.XML", TRUE}, {L"C:\\p\\b.xml", TRUE}, {L"c.xml.bak", FALSE}, {L"d.xm", FALSE},
        {L"xml", TRUE},   {L"noext", FALSE},       {L"e.", FALSE},
    };
    // None of these files is created: the answer comes from the name alone.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsXmlFile(c.path)) << c.path;
}

}  // namespace
