// The profile manager: every output profile and category for the life of the
// program, the current profile and the ten most recently chosen ones.
#pragma once

#include <windows.h>

#include "core/AVOutputProfile.h"
#include "framework/coll.h"
#include "framework/str.h"

typedef CTypedPtrArray<CPtrArray, AVOutputProfile*> AVOutputProfileArray;
typedef CTypedPtrArray<CPtrArray, AVOutputProfileTypeData*> AVOutputProfileTypeArray;

class AVOutputProfileManager {
public:
    static const int kRecentCount = 10;
    // Categories the program needs: 0 is the recent list, 17 lists every profile.
    static const int kRequiredCategories = 18;
    static const int kRecentCategoryId = 0;
    static const int kAllProfilesCategoryId = 17;

    AVOutputProfileManager();
    ~AVOutputProfileManager();
    AVOutputProfileManager(const AVOutputProfileManager&) = delete;
    AVOutputProfileManager& operator=(const AVOutputProfileManager&) = delete;

    // Loads every profile of the subfolders of <exe folder>profile (in name
    // order, so that the result is the same on every file system; a bad file
    // is skipped with a log line), then the categories, links and sorts.
    void LoadProfiles(const CString& exeFolder);
    // Starts LoadProfiles(exeFolder) on a thread of its own, into a manager
    // of its own, so that the load runs while the main window is made; the
    // next LoadProfiles of the same folder takes that result (waiting for the
    // thread, within a limit) instead of loading again. EndLoadAhead waits for
    // a load that was not taken and frees it. One load ahead at a time, started,
    // taken and ended by the same thread.
    void LoadProfilesAhead(const CString& exeFolder);
    void EndLoadAhead();
    void LoadProfileTypes(const CString& path);
    void LinkProfileTypes(AVOutputProfileArray& profiles);
    void SortProfiles();

    // Empty when what was loaded lets the program work (at least 18
    // categories whose ids equal their positions, and one profile); otherwise
    // one sentence for the user saying what is wrong.
    CString GetLoadProblem() const;
    // Shows GetLoadProblem to the user (one message box) and returns FALSE
    // when there is a problem; TRUE when the program can go on. The main
    // dialog calls it after the settings load and ends when it is FALSE.
    BOOL ReportLoadProblem() const;

    int GetCurrentIndex() const { return m_nCurrentIndex; }
    AVOutputProfile* GetProfileAt(int position) const;
    AVOutputProfile* GetCurrentProfile() const { return GetProfileAt(m_nCurrentIndex); }
    int GetCurrentProfileId() const;
    int GetCurrentQuickSettingId() const;
    int GetCategoryIconIndex(int position) const;
    int GetProfileCount() const { return static_cast<int>(m_arrProfiles.GetSize()); }
    int GetCategoryCount() const { return static_cast<int>(m_arrCategories.GetSize()); }
    AVOutputProfileTypeData* GetCategoryAt(int position) const;

    void SelectByListIndex(int id);
    // Appends the profiles of a shown category (or the recent list, which may
    // hold NULL entries for ids that no profile has). A NULL list does nothing.
    void GetCategoryProfiles(int shownIndex, AVOutputProfileArray* list) const;
    void LocateCurrentProfile(int* shownIndex, int* position) const;
    void SelectProfile(int shownIndex, int position);
    void AddRecent(int id);
    int GetRecentId(int slot) const;
    void SetRecentId(int slot, int id);

    // Changes of the current profile's choices. A position outside its list is
    // ignored, as is a call without a current profile.
    void ApplyQuickSetting(int position);
    void SetVideoBitrateIndex(int position);
    void SetAudioBitrateIndex(int position);

    // Deletes every profile and category and resets the choices.
    void RemoveAll();

private:
    // Takes every profile and category of another manager, which is left empty.
    void TakeProfilesOf(AVOutputProfileManager& other);
    static unsigned __stdcall LoadAheadEntry(void* self);

    int m_nRecentIds[kRecentCount];
    // A load ahead: its thread, its folder, its manager (NULL when none).
    HANDLE m_hAheadThread = nullptr;
    CString m_strAheadFolder;
    AVOutputProfileManager* m_pAhead = nullptr;
    volatile LONG m_bAheadFailed = 0;
    AVOutputProfileTypeArray m_arrCategories;
    int m_nCurrentIndex = 0;
    AVOutputProfileArray m_arrProfiles;
};

extern AVOutputProfileManager g_ProfileManager;
