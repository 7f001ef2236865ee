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
#include "app/shared/LoadingDlg.h"
#include "app/VelmAbout.h"
#include "app/tests/AppTestSupport.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "tests/support/support.h"

namespace {

// Shows the window, then checks and photographs it.
void CheckTexts(HWND window, const std::string& name, const std::wstring& language)
{
    testsupport::PumpPending();
    ::UpdateWindow(window);
    const std::wstring base = language.substr(0, language.rfind(L'.'));
    testsupport::SaveWindowPng(window, std::wstring(name.begin(), name.end()) + L"_" + base);
    for (const std::string& cut : apptest::TextsThatDoNotFit(window))
        ADD_FAILURE() << name << " in " << apptest::Utf8(language) << ": " << cut;
}

class DialogTexts : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_strSplitOptionTexts[0] = L"Infinite";
        g_strVideoAspectTexts[0] = L"Keep Original Aspect";
        g_strVideoAspectTexts[1] = L"Zoom To Full Screen";
    }
    apptest::ShippedDataFolder m_data;
};

TEST_F(DialogTexts, EveryTextShowsWholeInEveryShippedLanguage)
{
    // A long path, so that the file's edit holds more than it shows (it scrolls).
    const CString file = L"C:\\Clips\\Holidays\\A rather long name of a recording that was cut off.mp4";
    struct Modal {
        const char* name;
        std::function<CDialog*()> make;
    };
    const std::vector<Modal> modals = {
        {"unsupported_notice", [&] { return new CDisplayUnsupportInfo(file); }},
        {"long_path_notice", [&] { return new CDisplayUnsupportInfo(file, nullptr, AddFileFailure::kPathTooLong); }},
        {"decoder_notice", [&] { return new CDownloadDecoderDlg(file); }},
        {"media_runtime_notice", [] { return new CDownloadWMFSDKDlg(); }},
        {"general_settings", [] { return new CDialogGeneralSetting(); }},
        {"about_box", [] { return new CVelmAbout(); }},
    };
    const std::vector<std::wstring> languages = apptest::ShippedLanguageFiles();
    ASSERT_GE(languages.size(), 2u);
    for (const std::wstring& language : languages) {
        ::lstrcpynW(g_szLanguageFile, language.c_str(), 512);
        for (const Modal& modal : modals) {
            std::unique_ptr<CDialog> dialog(modal.make());
            apptest::ModalDriver driver(*dialog, [&](CDialog& d) {
                CheckTexts(d.GetSafeHwnd(), modal.name, language);
                d.PostMessage(WM_CLOSE);
            });
            driver.Run();
            EXPECT_TRUE(driver.ScriptRan()) << modal.name;
        }
        CLoadingDlg loading;
        loading.Show(L"");
        CheckTexts(loading.GetSafeHwnd(), "loading", language);
        loading.Close();
        // The burn dialog's box while it lists the writers.
        CLoadingDlg refreshing;
        refreshing.Show(GetLanguageString(kStrRefreshingWriters, L"Refreshing DVD drive info..."));
        CheckTexts(refreshing.GetSafeHwnd(), "loading_writers", language);
        refreshing.Close();
    }
}

}  // namespace
