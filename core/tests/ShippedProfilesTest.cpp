// The profile files shipped in data/profile: they load completely, in the
// same order everywhere, keep the ids other parts of the program rely on, and
// hold only values the encoder process serves.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/AVOutputProfileManager.h"
#include "core/tests/LogCapture.h"
#include "core/tests/TestFiles.h"

#ifdef CORE_TESTS_ENCODER_TABLE
#include "external/encoderproxy/CodecTable.h"
#include "external/encoderproxy/ProfileValues.h"
#endif

using namespace coretest;

namespace {

// The result ends in a backslash, as callers append names directly. LoadProfiles is given this
// folder and finds the profile folder inside it.
std::wstring DataFolder()
{
    return SourceFolder() + L"data\\";
}

// Lists the ids in load order, so comparing two of these vectors checks the order as well as the
// set.
std::vector<int> LoadedIds(const AVOutputProfileManager& manager)
{
    std::vector<int> ids;
    for (int i = 0; i < manager.GetProfileCount(); ++i)
        ids.push_back(manager.GetProfileAt(i)->list_index);
    return ids;
}

// The shipped files are loaded once for the whole suite and shared by its tests, which only read
// from the manager. A test that needs another load builds a manager of its own.
class ShippedProfiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m_manager = new AVOutputProfileManager;
        // Captures only this load. The text is copied to m_loadLog because the capture ends with
        // this function, long before a test looks at it.
        LogCapture log;
        m_manager->LoadProfiles(DataFolder().c_str());
        m_loadLog = new std::string(log.Dump());
    }
    static void TearDownTestSuite()
    {
        delete m_manager;
        delete m_loadLog;
    }
    // Searches in load order and returns null for an unknown id, so callers assert on the result
    // before using it. The profile still belongs to the manager.
    static const AVOutputProfile* ById(int id)
    {
        for (int i = 0; i < m_manager->GetProfileCount(); ++i) {
            if (m_manager->GetProfileAt(i)->list_index == id)
                return m_manager->GetProfileAt(i);
        }
        return nullptr;
    }

    static AVOutputProfileManager* m_manager;
    static std::string* m_loadLog;
};

AVOutputProfileManager* ShippedProfiles::m_manager = nullptr;
std::string* ShippedProfiles::m_loadLog = nullptr;

TEST_F(ShippedProfiles, LoadWithoutAnErrorAndLetTheProgramStart)
{
    // An empty dump means that the load logged nothing at all.
    EXPECT_EQ("", *m_loadLog);
    EXPECT_STREQ(L"", m_manager->GetLoadProblem());
    // Lower bounds let new profiles be added without touching the test. Eighteen categories are
    // the least that makes index 17, read by another test, valid.
    EXPECT_GE(m_manager->GetCategoryCount(), 18);
    EXPECT_GE(m_manager->GetProfileCount(), 40);
}

TEST_F(ShippedProfiles, IdsAreUniqueAndKeepTheirMeanings)
{
    std::set<int> ids;
    for (int id : LoadedIds(*m_manager))
        EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << id;

    // Video below 300, audio only from 300 on.
    for (int i = 0; i < m_manager->GetProfileCount(); ++i) {
        const AVOutputProfile* p = m_manager->GetProfileAt(i);
        const bool audioOnly = p->video_codec.GetCount() == 0;
        // Comparing the two conditions checks both directions: an id from 300 on must have no
        // video codec, and a lower one must have at least one.
        EXPECT_EQ(p->list_index >= 300, audioOnly) << p->list_index;
        if (audioOnly) {
            EXPECT_STREQ(L"", p->video_codec.current.value) << p->list_index;
            EXPECT_EQ(0, p->aspectrate.GetCount()) << p->list_index;
        }
    }
    const AVOutputProfile* dvd = ById(10);
    ASSERT_NE(nullptr, dvd);
    EXPECT_STREQ(L"dvd", dvd->format);
    EXPECT_STREQ(L"MPEG-2", dvd->video_codec.current.value);
    // The output settings dialog switches NTSC to size 0 and frame rate 1, PAL
    // to size 1 and frame rate 0.
    ASSERT_EQ(2, dvd->tvmode.GetCount());
    EXPECT_STREQ(L"NTSC", dvd->tvmode.GetItem(0)->value);
    EXPECT_STREQ(L"PAL", dvd->tvmode.GetItem(1)->value);
    // The positions are crossed: NTSC takes size 0 and rate 1, 720x480 at 29.97, and PAL takes
    // size 1 and rate 0, 720x576 at 25. Reordering either list in the profile file would pair a
    // size with the wrong rate.
    EXPECT_STREQ(L"720x480", dvd->video_size.GetItem(0)->value);
    EXPECT_STREQ(L"720x576", dvd->video_size.GetItem(1)->value);
    EXPECT_STREQ(L"25", dvd->framerate.GetItem(0)->value);
    EXPECT_STREQ(L"29.97", dvd->framerate.GetItem(1)->value);

    const AVOutputProfile* aspect = ById(6);
    ASSERT_NE(nullptr, aspect);
    EXPECT_EQ(3, aspect->aspectrate.GetCount());
    EXPECT_EQ(5, aspect->aspectrate.style);
    ASSERT_NE(nullptr, ById(302));
    EXPECT_STREQ(L"mp3", ById(302)->format);  // the one that carries the ID3 metadata
    for (int id : {307, 308}) {
        ASSERT_NE(nullptr, ById(id)) << id;
        EXPECT_EQ(0, ById(id)->audio_bitrate.GetCount()) << id << " is sized at a fixed rate";
    }
}

TEST_F(ShippedProfiles, CategoriesFollowTheirRules)
{
    for (int c = 0; c < m_manager->GetCategoryCount(); ++c) {
        const AVOutputProfileTypeData* category = m_manager->GetCategoryAt(c);
        // A category's id equals its position, so an id can be passed straight to GetCategoryAt.
        EXPECT_EQ(c, category->id);
        EXPECT_LE(category->profileIconIndex, 17) << "the picker shows icons 0 to 17";
        // These two are exempt from the rule that a category must hold profiles. The flags of
        // categories 0 and 17 are checked one by one after the loop.
        if (c != AVOutputProfileManager::kRecentCategoryId && c != AVOutputProfileManager::kAllProfilesCategoryId) {
            EXPECT_EQ(1, category->bHasProfiles) << "empty category " << c;
        }
    }
    EXPECT_EQ(1, m_manager->GetCategoryAt(0)->bHasProfiles);
    EXPECT_EQ(0, m_manager->GetCategoryAt(17)->bHasProfiles);
    // The handheld console comes first: the first shown category after the
    // recent list, and profile id 0.
    AVOutputProfileArray first;
    m_manager->GetCategoryProfiles(1, &first);
    // Stops the test on an empty list, since first[0] is read next.
    ASSERT_GT(first.GetSize(), 0);
    EXPECT_STREQ(L"PSP", first[0]->ProfileType);
    EXPECT_EQ(0, first[0]->list_index);
    EXPECT_STREQ(L"psp", first[0]->format);
}

TEST_F(ShippedProfiles, PresetsAndChoicesPointInsideTheirLists)
{
    for (int i = 0; i < m_manager->GetProfileCount(); ++i) {
        const AVOutputProfile* p = m_manager->GetProfileAt(i);
        const int id = p->list_index;
        ASSERT_GT(p->quicksettings.GetCount(), 0) << id;
        for (int q = 0; q < p->quicksettings.GetCount(); ++q) {
            const struQuickSettingItem* preset = p->quicksettings.GetItem(q);
            EXPECT_EQ(q, preset->id) << id << ": a preset's id is its position";
            // A preset holds positions in the bitrate lists, not bitrates. Where a list is empty,
            // as the video list of an audio profile or the audio list of 307 and 308, there is
            // nothing to point to and the check is skipped.
            if (p->video_bitrate.GetCount() > 0) {
                EXPECT_NE(nullptr, p->video_bitrate.GetItem(preset->vb)) << id;
            }
            if (p->audio_bitrate.GetCount() > 0) {
                EXPECT_NE(nullptr, p->audio_bitrate.GetItem(preset->ab)) << id;
            }
        }
        const struValueList* lists[] = {&p->video_codec, &p->video_size,  &p->video_bitrate, &p->framerate,
                                        &p->tvmode,      &p->audio_codec, &p->audio_bitrate, &p->samplerate,
                                        &p->channel,     &p->aspectrate};
        for (const struValueList* list : lists) {
            // The count stored in the list must agree with the number of items it really holds.
            EXPECT_EQ(list->value_list_count, list->GetCount()) << id;
            if (list->GetCount() > 0) {
                // The current choice is kept twice, as a position and as a copy of the text. Both
                // must name the same item, or what is shown and what is used could differ.
                ASSERT_NE(nullptr, list->GetItem(list->current.list_index)) << id;
                EXPECT_STREQ(list->GetItem(list->current.list_index)->value, list->current.value) << id;
            }
        }
        EXPECT_FALSE(p->desc_s.IsEmpty()) << id;
        EXPECT_FALSE(p->desc_l.IsEmpty()) << id;
        EXPECT_FALSE(p->ext.IsEmpty()) << id;
        // Icon numbers run up to 71.
        EXPECT_LT(p->ProfileIcon, 72) << id;
    }
}

TEST_F(ShippedProfiles, LoadTheSameWayFromACopyMadeInAnotherOrder)
{
    // Copy the folders in reverse order: on file systems that list entries in
    // creation order, this changes the enumeration; the result must not change.
    TempFolder copy;
    MakeFolder(copy + L"profile");
    // Copied on its own, because the loop below collects only folders.
    CopyFileW((DataFolder() + L"profile\\ProfileConfig.xml").c_str(), (copy + L"profile\\ProfileConfig.xml").c_str(),
              FALSE);
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((DataFolder() + L"profile\\*").c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    do {
        // Leaves out the entries "." and "..", without which the copy would take in the folder
        // itself and its parent.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.cFileName[0] != L'.')
            folders.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // Walks the names backwards, so the folder found last is created first.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        CopyFolderTree(DataFolder() + L"profile\\" + *it, copy + L"profile\\" + *it);

    AVOutputProfileManager again;
    again.LoadProfiles(copy.Path().c_str());
    EXPECT_EQ(LoadedIds(*m_manager), LoadedIds(again));
    // Bounded by both counts, because a failed EXPECT_EQ above does not end the test and the lists
    // may then differ in length.
    for (int i = 0; i < again.GetProfileCount() && i < m_manager->GetProfileCount(); ++i)
        EXPECT_STREQ(m_manager->GetProfileAt(i)->desc_s, again.GetProfileAt(i)->desc_s);
}

TEST_F(ShippedProfiles, ALoadAheadGivesWhatALoadGivesAndAnotherFolderIsLoadedItself)
{
    AVOutputProfileManager ahead;
    ahead.LoadProfilesAhead(DataFolder().c_str());
    // The same folder is asked for again, so this call may take over the load already begun. The
    // result must match an ordinary load in ids, order and texts.
    ahead.LoadProfiles(DataFolder().c_str());
    EXPECT_EQ(LoadedIds(*m_manager), LoadedIds(ahead));
    ASSERT_EQ(m_manager->GetCategoryCount(), ahead.GetCategoryCount());
    for (int i = 0; i < ahead.GetProfileCount() && i < m_manager->GetProfileCount(); ++i)
        EXPECT_STREQ(m_manager->GetProfileAt(i)->desc_s, ahead.GetProfileAt(i)->desc_s);
    EXPECT_TRUE(ahead.GetLoadProblem().IsEmpty());

    // A load of another folder does not take the load ahead, which the end frees.
    TempFolder empty;
    AVOutputProfileManager other;
    other.LoadProfilesAhead(DataFolder().c_str());
    // The folder differs from the one loaded ahead and holds no profiles, so any profile found
    // here would have come from the wrong load.
    other.LoadProfiles(empty.Path().c_str());
    EXPECT_EQ(0, other.GetProfileCount());
    // Ending the load ahead must drop its profiles and not add them to the manager, so the count
    // stays 0.
    other.EndLoadAhead();
    EXPECT_EQ(0, other.GetProfileCount());
}

#ifdef CORE_TESTS_ENCODER_TABLE
// Built only when the encoder's tables are compiled into the tests. It runs the profile texts
// through the encoder's own lookup and parsing functions, so a value the encoder cannot read is
// caught here and not during a conversion.
TEST_F(ShippedProfiles, HoldOnlyValuesTheEncoderServes)
{
    for (int i = 0; i < m_manager->GetProfileCount(); ++i) {
        const AVOutputProfile* p = m_manager->GetProfileAt(i);
        const int id = p->list_index;
        EXPECT_NE(nullptr, FindContainer(Narrow((LPCWSTR)p->format))) << id << " format " << Narrow((LPCWSTR)p->format);
        // Hands each value of a list to the check as narrow text. An empty list passes, which
        // suits profiles without video.
        auto each = [](const struValueList& list, auto check) {
            for (int v = 0; v < list.GetCount(); ++v)
                check(Narrow((LPCWSTR)list.GetItem(v)->value));
        };
        each(p->video_codec, [&](const std::string& v) {
            // The name must be known, and it must not be the entry that stands for having no
            // stream.
            const CodecFormat* codec = FindCodec(MediaKind::Video, v);
            EXPECT_TRUE(codec != nullptr && !IsNoStream(*codec)) << id << " video codec " << v;
        });
        each(p->audio_codec, [&](const std::string& v) {
            const CodecFormat* codec = FindCodec(MediaKind::Audio, v);
            EXPECT_TRUE(codec != nullptr && !IsNoStream(*codec)) << id << " audio codec " << v;
        });
        each(p->video_size, [&](const std::string& v) {
            int w = 0, h = 0;
            // The width and height are tested only after ParseSize has filled them. Both must be
            // even: 720x480 passes, 721x480 does not.
            EXPECT_TRUE(v == "Original" || (ParseSize(v, &w, &h) && w % 2 == 0 && h % 2 == 0)) << id << " size " << v;
        });
        each(p->video_bitrate, [&](const std::string& v) { EXPECT_GT(ParseBitrate(v), 0) << id << " " << v; });
        each(p->audio_bitrate, [&](const std::string& v) { EXPECT_GT(ParseBitrate(v), 0) << id << " " << v; });
        each(p->framerate, [&](const std::string& v) {
            int num = 0, den = 0;
            EXPECT_TRUE(v == "Original" || ParseFrameRate(v, &num, &den)) << id << " frame rate " << v;
        });
        each(p->samplerate, [&](const std::string& v) { EXPECT_GT(ParseSampleRate(v), 0) << id << " " << v; });
        each(p->channel, [&](const std::string& v) { EXPECT_GT(ParseChannels(v), 0) << id << " " << v; });
        each(p->aspectrate, [&](const std::string& v) {
            // The phrase is compared letter for letter, so it must be spelled here as in the
            // profile files. Other values must parse to a ratio above 0.
            EXPECT_TRUE(v == "Keep original aspect rate" || ParseAspect(v) > 0) << id << " aspect " << v;
        });
    }
}
#endif

}  // namespace
