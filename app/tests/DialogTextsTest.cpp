// The small dialogs in every shipped language: each of their texts shows
// whole in its control. Screenshots of each dialog in each language are left
// for review.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DecoderNotices.h"
#include "app/DialogGeneralSetting.h"
#include "app/DialogMediaInfo.h"
#include "common/LoadingDlg.h"
#include "app/VelmAbout.h"
#include "common/SourceInfo.h"
#include "app/tests/AppTestSupport.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "tests/support/support.h"

namespace {

// Shows the window, then checks and photographs it.
void CheckTexts(HWND window, const std::string& name, const std::wstring& language)
{
    // Messages still queued for the window are handled first and UpdateWindow then paints what is
    // still invalid, so neither the picture nor the text check meets a half-drawn window.
    testsupport::PumpPending();
    ::UpdateWindow(window);
    // The extension is dropped for the picture's name: "about_box" in "Deutsch.ini" becomes
    // "about_box_Deutsch". A name without a dot stays whole, because rfind then gives npos. The
    // name is widened char by char, which is right for ASCII names only.
    const std::wstring base = language.substr(0, language.rfind(L'.'));
    testsupport::SaveWindowPng(window, std::wstring(name.begin(), name.end()) + L"_" + base);
    // ADD_FAILURE does not end the test, so one run reports the cut texts of all dialogs and
    // languages.
    for (const std::string& cut : apptest::TextsThatDoNotFit(window))
        ADD_FAILURE() << name << " in " << apptest::Utf8(language) << ": " << cut;
}

class DialogTexts : public ::testing::Test {
protected:
    // These texts are globals that outlive the fixture. Setting them to fixed English words after
    // each test, also after a failed one, keeps the language used last from reaching later tests.
    void TearDown() override
    {
        g_strSplitOptionTexts[0] = L"Infinite";
        g_strVideoAspectTexts[0] = L"Keep Original Aspect";
        g_strVideoAspectTexts[1] = L"Zoom To Full Screen";
    }
    apptest::ShippedDataFolder m_data;
};

// An item as the encoder's probe describes a short clip, in its English forms.
void DescribeClip(struCSourceInfo& item, const CString& file)
{
    // The field comes in as a reference to its array, so sizeof gives the real number of elements;
    // passed as a pointer it would give a wrong room.
    auto set = [](auto& field, const wchar_t* text) {
        const size_t room = sizeof field / sizeof field[0];
        size_t i = 0;
        // The last element is kept for the terminator, so a longer text is cut: a field of 4
        // elements would take "h264" as "h26".
        for (; text[i] != 0 && i + 1 < room; ++i)
            field[i] = static_cast<WireChar>(text[i]);
        field[i] = 0;
    };
    item.strSourceFile = file;
    ProxyMediaDetail& info = item.mediaInfo;
    set(info.szType, L"QuickTime / MOV");
    set(info.szSize, L"1.23 MiB (1290240 bytes)");
    set(info.szLength, L"00:00:10.000");
    set(info.szBitRate, L"1032 kb/s");
    // Only video[0] is filled here, and the count has to agree with that; the same holds for the
    // audio entry below.
    info.nVideoEntries = 1;
    ProxyVideoDetail& v = info.video[0];
    set(v.szIndex, L"0");
    set(v.szId, L"0");
    set(v.szFormat, L"h264");
    set(v.szProfile, L"High");
    set(v.szBitRate, L"800 kb/s");
    set(v.szWidth, L"320 pixels");
    set(v.szHeight, L"240 pixels");
    set(v.szAspect, L"4:3");
    set(v.szFrameRate, L"25.000 fps");
    set(v.szScanType, L"Interlaced");
    set(v.szScanOrder, L"Top field first");
    info.nAudioEntries = 1;
    ProxyAudioDetail& a = info.audio[0];
    set(a.szIndex, L"0");
    set(a.szId, L"1");
    set(a.szFormat, L"aac");
    set(a.szFormatInfo, L"AAC (Advanced Audio Coding)");
    set(a.szBitRate, L"128 kb/s");
    set(a.szChannels, L"2 channels");
    set(a.szChannelPositions, L"stereo");
    set(a.szSampleRate, L"48000 Hz");
    set(a.szDelay, L"0 ms");
}

TEST_F(DialogTexts, EveryTextShowsWholeInEveryShippedLanguage)
{
    // A long path, so that the file's edit holds more than it shows (it scrolls).
    const CString file = L"C:\\Clips\\Holidays\\A rather long name of a recording that was cut off.mp4";
    // The media info dialog is given this record's address, so the record must outlive every
    // dialog made in the loops.
    struCSourceInfo clip;
    DescribeClip(clip, file);
    struct Modal {
        const char* name;
        std::function<CDialog*()> make;
    };
    // Factories, not finished dialogs: each one is built anew after the language file is set. The
    // lambdas hold file and clip by reference, so they may not be kept beyond this test.
    const std::vector<Modal> modals = {
        {"unsupported_notice", [&] { return new CDisplayUnsupportInfo(file); }},
        {"refused_files_notice",
         [&] {
             return new CDisplayUnsupportInfo(file + L": the file is not there\n" + file + L": the file is not there",
                                              nullptr, L"2 of 3 files could not be added:");
         }},
        {"decoder_notice", [&] { return new CDownloadDecoderDlg(file); }},
        {"media_runtime_notice", [] { return new CDownloadWMFSDKDlg(); }},
        {"general_settings", [] { return new CDialogGeneralSetting(); }},
        {"about_box", [] { return new CVelmAbout(); }},
        {"media_info", [&] { return new CDialogMediaInfo(&clip); }},
    };
    const std::vector<std::wstring> languages = apptest::ShippedLanguageFiles();
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_GE(languages.size(), 2u);
    for (const std::wstring& language : languages) {
        ::lstrcpynW(g_szLanguageFile, language.c_str(), 512);
        for (const Modal& modal : modals) {
            std::unique_ptr<CDialog> dialog(modal.make());
            // The driver refers to the dialog and is declared after it, so it is destroyed first.
            apptest::ModalDriver driver(*dialog, [&](CDialog& d) {
                CheckTexts(d.GetSafeHwnd(), modal.name, language);
                // Posted, not sent, so the script returns before the dialog handles its close.
                d.PostMessage(WM_CLOSE);
            });
            driver.Run();
            // Without this, a dialog that never came up would pass unchecked.
            EXPECT_TRUE(driver.ScriptRan()) << modal.name;
        }
        // Show returns while this box is still up, so it is checked right here without a driver
        // and then closed.
        CLoadingDlg loading;
        loading.Show(L"");
        CheckTexts(loading.GetSafeHwnd(), "loading", language);
        loading.Close();
        // The burn dialog's box while it lists the writers.
        CLoadingDlg refreshing;
        refreshing.Show(GetLanguageString(kStrRefreshingWriters, L"Looking for DVD drives..."));
        CheckTexts(refreshing.GetSafeHwnd(), "loading_writers", language);
        refreshing.Close();
    }
}

// The notices speak the chosen language from caption to button: the runtime
// notice at a first start showed English in every language.
TEST_F(DialogTexts, TheDownloadNoticesTakeTheChosenLanguage)
{
    const std::vector<std::wstring> languages = apptest::ShippedLanguageFiles();
    ASSERT_GE(languages.size(), 2u);
    for (const std::wstring& language : languages) {
        ::lstrcpynW(g_szLanguageFile, language.c_str(), 512);
        SCOPED_TRACE(apptest::Utf8(language));
        CDownloadWMFSDKDlg notice;
        apptest::ModalDriver driver(notice, [&](CDialog& d) {
            // Id 0 stands for the dialog itself, whose caption is read with GetWindowText; the
            // others are control ids.
            const struct {
                int id;
                int key;
            } texts[] = {{0, kStrNoticeCaption},
                         {CDownloadWMFSDKDlg::IDC_NEEDED, kStrRuntimeNeeded},
                         {CDownloadWMFSDKDlg::IDC_DOWNLOAD, kStrDownloadRuntime},
                         {CDownloadWMFSDKDlg::IDC_FROM, kStrFrom},
                         {CDownloadWMFSDKDlg::IDC_INSTALL, kStrInstallDecoder},
                         {CDownloadNoticeDlg::IDC_CONFIRM, kStrOk}};
            for (const auto& t : texts) {
                CString shown;
                if (t.id == 0)
                    d.GetWindowText(shown);
                else
                    d.GetDlgItemText(t.id, shown);
                // The empty default makes a missing key fail the next check, instead of letting an
                // English fallback match an English control.
                const CString wanted = GetLanguageString(t.key, L"");
                EXPECT_FALSE(wanted.IsEmpty()) << "key " << t.key;
                EXPECT_EQ(apptest::Utf8(std::wstring(wanted)), apptest::Utf8(std::wstring(shown))) << "key " << t.key;
            }
            d.PostMessage(WM_CLOSE);
        });
        driver.Run();
        EXPECT_TRUE(driver.ScriptRan());
    }
}

}  // namespace
