/*
 * Loads the profiles and categories below the program folder and answers lookups by category and
 * position. A load reads the files, then the categories, links the two and sorts: linking turns
 * each profile's list_index into its final id, which the sort then uses. A second manager may do
 * this ahead on a thread, and LoadProfiles then takes over its objects. The current profile is
 * kept as a position in the sorted array, the recent ones as ids that are searched for when
 * needed. GetLoadProblem checks the rules on categories that the lookups rely on.
 */
#include "core/AVOutputProfileManager.h"

#include <process.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "core/Constants.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/Markup.h"
#include "core/SkinBox.h"
#include "framework/file.h"

AVOutputProfileManager g_ProfileManager;

namespace {

// The entries of a folder, folders or files, sorted by name. Enumeration order
// is the file system's and differs between machines; loading in name order
// makes the load order, and so the order among profiles of equal id, the
// same everywhere.
std::vector<CString> ListFolder(const CString& folder, bool wantFolders)
{
    std::vector<CString> names;
    CFileFind finder;
    BOOL more = finder.FindFile(folder + L"\\*.*");
    while (more) {
        // FindNextFile moves to an entry and tells whether another follows, so the last entry is
        // handled with more already FALSE.
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        if (wantFolders ? finder.IsDirectory() : IsXmlFile(finder.GetFileName()))
            names.push_back(finder.GetFileName());
    }
    finder.Close();
    // Names that differ only in case are ordered by an exact comparison, so the result never
    // depends on the order in which they were found.
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) {
        const int folded = a.CompareNoCase(b);
        return folded != 0 ? folded < 0 : a.Compare(b) < 0;
    });
    return names;
}

// The longest LoadProfiles waits for a load ahead before it loads itself, and
// EndLoadAhead for its thread.
const DWORD kLoadAheadWaitMs = 30000;

// A number outside the range becomes 0, not the nearest limit: 19 in the range 0 to 18 gives 0.
int ClampedNumber(const CMarkup& xml, const wchar_t* name, int low, int high)
{
    const int value = _wtoi(xml.GetAttribute(name));
    return (value < low || value > high) ? 0 : value;
}

}  // namespace

AVOutputProfileManager::AVOutputProfileManager()
{
    // -1 marks a free slot, so 0 remains usable as a profile id.
    for (int& id : m_nRecentIds)
        id = -1;
}

AVOutputProfileManager::~AVOutputProfileManager()
{
    // A thread that still loads owns its manager: it is left.
    if (m_hAheadThread != nullptr && WaitForSingleObject(m_hAheadThread, 0) == WAIT_OBJECT_0)
        EndLoadAhead();
    RemoveAll();
}

void AVOutputProfileManager::LoadProfilesAhead(const CString& exeFolder)
{
    // A handle means a load is already under way or waiting to be taken; starting another would
    // overwrite the members its thread uses.
    if (m_hAheadThread != nullptr)
        return;
    // The folder, the manager and the flag are set before the thread starts, because the thread
    // uses them without a lock.
    m_strAheadFolder = exeFolder;
    m_pAhead = new AVOutputProfileManager();
    m_bAheadFailed = 0;
    // On failure _beginthreadex returns 0. The handle then stays null, and LoadProfiles reads the
    // files itself.
    m_hAheadThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &LoadAheadEntry, this, 0, nullptr));
    if (m_hAheadThread == nullptr) {
        delete m_pAhead;
        m_pAhead = nullptr;
    }
}

unsigned __stdcall AVOutputProfileManager::LoadAheadEntry(void* self)
{
    AVOutputProfileManager* manager = static_cast<AVOutputProfileManager*>(self);
    // No exception leaves a thread's entry point: a load that fails here is
    // done again by LoadProfiles.
    try {
        // The inner manager has no load ahead of its own, so its LoadProfiles goes straight to the
        // files. Its arrays belong to this thread until the thread ends.
        manager->m_pAhead->LoadProfiles(manager->m_strAheadFolder);
    } catch (...) {
        // LoadProfiles looks at this flag only after its wait has shown that the thread ended.
        InterlockedExchange(&manager->m_bAheadFailed, 1);
    }
    return 0;
}

void AVOutputProfileManager::EndLoadAhead()
{
    if (m_hAheadThread == nullptr)
        return;
    // The inner manager may be deleted only once the thread has ended. After a timeout the thread
    // still fills it, so the object is left alone and only the pointer is dropped.
    if (WaitForSingleObject(m_hAheadThread, kLoadAheadWaitMs) == WAIT_OBJECT_0)
        delete m_pAhead;
    else
        Log(1, L"The profile load ahead has not ended after %u ms\n", static_cast<unsigned>(kLoadAheadWaitMs));
    m_pAhead = nullptr;
    // Closing the handle does not stop a thread that still runs; it only gives up the means to
    // wait for it.
    CloseHandle(m_hAheadThread);
    m_hAheadThread = nullptr;
}

// Moves ownership without copying any profile. The other manager must no longer be loading.
void AVOutputProfileManager::TakeProfilesOf(AVOutputProfileManager& other)
{
    RemoveAll();
    for (INT_PTR i = 0; i < other.m_arrProfiles.GetSize(); ++i)
        m_arrProfiles.Add(other.m_arrProfiles[i]);
    // This empties the array only. The other manager's own RemoveAll would delete the objects that
    // now belong here.
    other.m_arrProfiles.RemoveAll();
    for (INT_PTR i = 0; i < other.m_arrCategories.GetSize(); ++i)
        m_arrCategories.Add(other.m_arrCategories[i]);
    other.m_arrCategories.RemoveAll();
    m_nCurrentIndex = other.m_nCurrentIndex;
    for (int slot = 0; slot < kRecentCount; ++slot)
        m_nRecentIds[slot] = other.m_nRecentIds[slot];
}

// Also forgets the current profile and the recent ids. Since every load passes through here, ids
// set with SetRecentId must be set after LoadProfiles.
void AVOutputProfileManager::RemoveAll()
{
    for (INT_PTR i = 0; i < m_arrProfiles.GetSize(); ++i)
        delete m_arrProfiles[i];
    m_arrProfiles.RemoveAll();
    for (INT_PTR i = 0; i < m_arrCategories.GetSize(); ++i)
        delete m_arrCategories[i];
    m_arrCategories.RemoveAll();
    m_nCurrentIndex = 0;
    for (int& id : m_nRecentIds)
        id = -1;
}

void AVOutputProfileManager::LoadProfiles(const CString& exeFolder)
{
    // The folder is compared first, so a load of another folder costs no waiting, and the failure
    // flag is read last, once the thread has ended.
    if (m_hAheadThread != nullptr && m_strAheadFolder.CompareNoCase(exeFolder) == 0 &&
        WaitForSingleObject(m_hAheadThread, kLoadAheadWaitMs) == WAIT_OBJECT_0 && m_bAheadFailed == 0) {
        // The objects must be taken first, as EndLoadAhead deletes the inner manager. It also
        // clears the handle, so the next call reads the files again.
        TakeProfilesOf(*m_pAhead);
        EndLoadAhead();
        return;
    }
    // The folder must come with its closing backslash: "C:\App\" gives "C:\App\profile".
    const CString profileFolder = exeFolder + L"profile";
    const CString categoryFile = profileFolder + L"\\ProfileConfig.xml";
    // A second load replaces the first rather than adding to it.
    RemoveAll();

    // Only files one folder down count as profiles, which keeps ProfileConfig.xml, lying beside
    // those folders, out of the list.
    for (const CString& folderName : ListFolder(profileFolder, true)) {
        CString folder;
        folder.Format(L"%s\\%s", (LPCWSTR)profileFolder, (LPCWSTR)folderName);
        for (const CString& fileName : ListFolder(folder, false)) {
            CString path;
            path.Format(L"%s\\%s", (LPCWSTR)folder, (LPCWSTR)fileName);
            try {
                // When the constructor throws, the new expression releases the memory itself and
                // Add is never reached, so the array holds complete profiles only.
                m_arrProfiles.Add(new AVOutputProfile(path));
            } catch (int) {
                // One bad file costs only itself: the others still load.
                Log(1, L"Profile skipped: %s\n", (LPCWSTR)path);
            }
        }
    }
    LoadProfileTypes(categoryFile);
    // Linking needs the categories, and sorting needs the ids that linking completes, so these
    // three calls cannot change places.
    LinkProfileTypes(m_arrProfiles);
    SortProfiles();
}

// A failure is only logged and leaves the category list empty; GetLoadProblem reports that
// afterwards.
void AVOutputProfileManager::LoadProfileTypes(const CString& path)
{
    CString text;
    if (!ReadProfileText(path, text))
        return;
    CMarkup xml;
    if (!xml.SetDocument(text)) {
        Log(1, L"Set Doc error, file name:%s (%s)\n", (LPCWSTR)path, (LPCWSTR)xml.GetError());
        return;
    }
    if (!xml.FindElement(g_strProfileConfigElem)) {
        Log(1, L"Invalid profile category file (no %s): %s\n", g_strProfileConfigElem, (LPCWSTR)path);
        return;
    }
    xml.EnterElement();
    while (xml.FindElement(g_strProfileItemElem)) {
        AVOutputProfileTypeData* category = new AVOutputProfileTypeData;
        category->id = _wtoi(xml.GetAttribute(g_strIdAttr));
        // A negative id becomes 0. GetLoadProblem wants each id to equal its position, so this
        // passes only in the first category.
        if (category->id < 0)
            category->id = 0;
        category->name = xml.GetAttribute(g_strNameAttr);
        category->profileIDStart = _wtoi(xml.GetAttribute(g_strProfileIDStartAttr));
        if (category->profileIDStart < 0)
            category->profileIDStart = 0;
        category->profileIconIndex = ClampedNumber(xml, g_strProfileIconIndexAttr, 0, 18);
        category->bHasProfiles = 0;
        m_arrCategories.Add(category);
    }
    xml.LeaveElement();
}

// Makes each list_index absolute: 3 in a category whose profileIDStart is 100 becomes 103. The
// start is added to the present value, so this must run once per load. A profile whose type
// matches no category keeps its number and the category_id -1.
void AVOutputProfileManager::LinkProfileTypes(AVOutputProfileArray& profiles)
{
    for (INT_PTR p = 0; p < profiles.GetSize() && profiles[p] != nullptr; ++p) {
        AVOutputProfile* profile = profiles[p];
        for (INT_PTR c = 0; c < m_arrCategories.GetSize() && m_arrCategories[c] != nullptr; ++c) {
            AVOutputProfileTypeData* category = m_arrCategories[c];
            if (profile->ProfileType == category->name) {
                category->bHasProfiles = 1;
                profile->category_id = category->id;
                profile->list_index += category->profileIDStart;
            }
        }
    }
    // GetCategoryProfiles passes over a category whose flag is 0, so this one is not counted among
    // the shown ones. The recent category below is shown even while it is empty. Both constants
    // serve as positions here and as ids elsewhere.
    if (m_arrCategories.GetSize() > kAllProfilesCategoryId)
        m_arrCategories[kAllProfilesCategoryId]->bHasProfiles = 0;
    if (m_arrCategories.GetSize() > kRecentCategoryId)
        m_arrCategories[kRecentCategoryId]->bHasProfiles = 1;
}

void AVOutputProfileManager::SortProfiles()
{
    std::vector<AVOutputProfile*> sorted;
    for (INT_PTR i = 0; i < m_arrProfiles.GetSize(); ++i)
        sorted.push_back(m_arrProfiles[i]);
    // A stable sort keeps profiles of equal id in load order, and SelectByListIndex then finds the
    // first of them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AVOutputProfile* a, const AVOutputProfile* b) { return a->list_index < b->list_index; });
    // Positions change here while m_nCurrentIndex does not, so sorting has to come before any
    // selection.
    for (size_t i = 0; i < sorted.size(); ++i)
        m_arrProfiles[static_cast<INT_PTR>(i)] = sorted[i];
}

namespace {

// A text of the language file with each "%d" replaced by the next number in
// turn: a translator's text never reaches Format, so a wrong placeholder
// shows as written instead of reading past the arguments.
CString WithNumbers(CString text, std::initializer_list<int> numbers)
{
    // With 3 and 12, "%d of %d" first becomes "3 of %d" and the search goes on at 1, behind the
    // inserted digit; the next hit at 5 gives "3 of 12". Placeholders left over stay as written,
    // and numbers left over are dropped.
    int from = 0;
    for (int number : numbers) {
        const int at = text.Find(L"%d", from);
        if (at < 0)
            break;
        CString digits;
        digits.Format(L"%d", number);
        text = text.Left(at) + digits + text.Mid(at + 2);
        from = at + digits.GetLength();
    }
    return text;
}

}  // namespace

// Returns the first problem found, or an empty string when there is none. The count is checked
// first, then the ids, then the content.
CString AVOutputProfileManager::GetLoadProblem() const
{
    if (GetCategoryCount() < kRequiredCategories) {
        return WithNumbers(GetLanguageString(kStrProfileCategoriesMissing,
                                             L"The profile category file profile\\ProfileConfig.xml is missing or "
                                             L"damaged: it defines %d of the %d categories the program needs. Please "
                                             L"reinstall the software."),
                           {GetCategoryCount(), kRequiredCategories});
    }
    // LocateCurrentProfile uses a profile's category_id as an array position, which holds only
    // while each id equals its place in the list.
    for (int i = 0; i < GetCategoryCount(); ++i) {
        if (m_arrCategories[i]->id != i) {
            return WithNumbers(GetLanguageString(kStrProfileCategoryWrongId,
                                                 L"The profile category file profile\\ProfileConfig.xml is damaged: "
                                                 L"category %d has the id %d. Please reinstall the software."),
                               {i, m_arrCategories[i]->id});
        }
    }
    if (GetProfileCount() == 0) {
        return GetLanguageString(
            kStrNoProfileLoaded,
            L"No output profile could be loaded from the profile folder. Please reinstall the software.");
    }
    // Categories that all came out empty (names that no profile carries) leave
    // nothing to choose from: the file is as good as missing.
    bool anyFilled = false;
    // The recent category is left out because linking sets its flag in any case; it would make a
    // file of empty categories look filled.
    for (int i = 0; i < GetCategoryCount(); ++i) {
        if (i != kRecentCategoryId && i != kAllProfilesCategoryId && m_arrCategories[i]->bHasProfiles)
            anyFilled = true;
    }
    if (!anyFilled) {
        return GetLanguageString(kStrProfileCategoriesEmpty,
                                 L"The profile category file profile\\ProfileConfig.xml is missing or damaged: none "
                                 L"of its categories holds a profile. Please reinstall the software.");
    }
    return CString();
}

// TRUE means the load can be used. Otherwise the user has already seen the reason, and the caller
// need not show it again.
BOOL AVOutputProfileManager::ReportLoadProblem() const
{
    const CString problem = GetLoadProblem();
    if (problem.IsEmpty())
        return TRUE;
    Log(1, L"%s\n", (LPCWSTR)problem);
    SkinMessageBox(problem, MB_OK | MB_ICONSTOP);
    return FALSE;
}

// The profile stays the manager's property: the next load deletes it, so the pointer must not be
// kept beyond that.
AVOutputProfile* AVOutputProfileManager::GetProfileAt(int position) const
{
    if (position < 0 || position >= m_arrProfiles.GetSize())
        return nullptr;
    return m_arrProfiles[position];
}

AVOutputProfileTypeData* AVOutputProfileManager::GetCategoryAt(int position) const
{
    if (position < 0 || position >= m_arrCategories.GetSize())
        return nullptr;
    return m_arrCategories[position];
}

int AVOutputProfileManager::GetCurrentProfileId() const
{
    const AVOutputProfile* profile = GetCurrentProfile();
    return profile != nullptr ? profile->list_index : 0;
}

// Gives the preset's id rather than its position, or -1 without a current profile.
int AVOutputProfileManager::GetCurrentQuickSettingId() const
{
    const AVOutputProfile* profile = GetCurrentProfile();
    return profile != nullptr ? profile->quicksettings.current.id : -1;
}

int AVOutputProfileManager::GetCategoryIconIndex(int position) const
{
    const AVOutputProfileTypeData* category = GetCategoryAt(position);
    return category != nullptr ? category->profileIconIndex : 0;
}

void AVOutputProfileManager::SelectByListIndex(int id)
{
    // An id that no profile carries selects the first profile instead of keeping the old choice.
    m_nCurrentIndex = 0;
    for (int i = 0; i < GetProfileCount(); ++i) {
        if (m_arrProfiles[i]->list_index == id) {
            m_nCurrentIndex = i;
            return;
        }
    }
}

// Counts only the categories whose flag is set. With the flags 1, 0, 1 the shown index 1 means the
// third category. The profiles are appended, so the caller passes an empty list to get just this
// category.
void AVOutputProfileManager::GetCategoryProfiles(int shownIndex, AVOutputProfileArray* list) const
{
    if (list == nullptr)
        return;
    int shown = 0;
    for (int c = 0; c < GetCategoryCount(); ++c) {
        const AVOutputProfileTypeData* category = m_arrCategories[c];
        if (!category->bHasProfiles)
            continue;
        if (shown++ != shownIndex)
            continue;
        // Leaves the loop for the recent list below; any other category returns from inside the
        // loop.
        if (category->id == kRecentCategoryId)
            break;
        for (int p = 0; p < GetProfileCount(); ++p) {
            if (category->id == kAllProfilesCategoryId || m_arrProfiles[p]->category_id == category->id)
                list->Add(m_arrProfiles[p]);
        }
        return;
    }
    // The recent list, also for a shown index past the last shown category.
    for (int id : m_nRecentIds) {
        if (id == -1)
            continue;
        AVOutputProfile* found = nullptr;
        for (int p = 0; p < GetProfileCount(); ++p) {
            if (m_arrProfiles[p]->list_index == id)
                found = m_arrProfiles[p];
        }
        // An id that no longer has a profile still takes its place, as nullptr, so callers must
        // test each entry as SelectProfile does.
        list->Add(found);
    }
}

// The outputs are written only when an answer is found, so the caller has to give both a value
// beforehand.
void AVOutputProfileManager::LocateCurrentProfile(int* shownIndex, int* position) const
{
    if (shownIndex == nullptr || position == nullptr)
        return;
    const AVOutputProfile* current = GetCurrentProfile();
    if (current == nullptr)
        return;
    // A profile without a category has the category_id -1, which gives nullptr here.
    const AVOutputProfileTypeData* category = GetCategoryAt(current->category_id);
    if (category == nullptr)
        return;
    if (category->bHasProfiles) {
        int shown = 0;
        // The reverse of the count in GetCategoryProfiles: with the flags 1, 0, 1 and category_id
        // 2, one flagged category lies before it and the shown index is 1.
        for (int c = 0; c < current->category_id; ++c) {
            if (m_arrCategories[c]->bHasProfiles)
                ++shown;
        }
        *shownIndex = shown;
    }
    AVOutputProfileArray list;
    GetCategoryProfiles(*shownIndex, &list);
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        if (list[i] == current) {
            *position = static_cast<int>(i);
            return;
        }
    }
}

// Builds the category's list anew, so the position must come from the same shown index and an
// unchanged recent list. The recent list is not updated here; that is AddRecent's task.
void AVOutputProfileManager::SelectProfile(int shownIndex, int position)
{
    AVOutputProfileArray list;
    GetCategoryProfiles(shownIndex, &list);
    if (position >= 0 && position < list.GetSize() && list[position] != nullptr)
        SelectByListIndex(list[position]->list_index);
}

void AVOutputProfileManager::AddRecent(int id)
{
    // An id already present keeps its slot and is not moved to the front.
    for (int slot : m_nRecentIds) {
        if (slot == id)
            return;
    }
    // Moving from the end copies each slot before it is overwritten, and the oldest id drops out.
    // Slots that begin 7, 4, -1 begin 9, 7, 4 after adding 9.
    for (int i = kRecentCount - 1; i > 0; --i)
        m_nRecentIds[i] = m_nRecentIds[i - 1];
    m_nRecentIds[0] = id;
}

int AVOutputProfileManager::GetRecentId(int slot) const
{
    return (slot >= 0 && slot < kRecentCount) ? m_nRecentIds[slot] : -1;
}

// Writes the slot as it is, without AddRecent's shifting or its test for duplicates. A slot out of
// range is ignored.
void AVOutputProfileManager::SetRecentId(int slot, int id)
{
    if (slot >= 0 && slot < kRecentCount)
        m_nRecentIds[slot] = id;
}

// Only marks the preset as current. The bit-rate lists keep their own choices until
// SetVideoBitrateIndex and SetAudioBitrateIndex are called.
void AVOutputProfileManager::ApplyQuickSetting(int position)
{
    AVOutputProfile* profile = GetCurrentProfile();
    if (profile == nullptr)
        return;
    if (const struQuickSettingItem* preset = profile->quicksettings.GetItem(position))
        profile->quicksettings.current = *preset;
}

// Changes the current profile's list alone; the current preset stays marked even if its bit rate
// now differs.
void AVOutputProfileManager::SetVideoBitrateIndex(int position)
{
    if (AVOutputProfile* profile = GetCurrentProfile())
        profile->video_bitrate.Select(position);
}

// Like the video bit rate, a position outside the list leaves the choice as it was.
void AVOutputProfileManager::SetAudioBitrateIndex(int position)
{
    if (AVOutputProfile* profile = GetCurrentProfile())
        profile->audio_bitrate.Select(position);
}
