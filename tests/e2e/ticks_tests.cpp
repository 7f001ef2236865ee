// The ticks of the main window's file list in the real program: a row the
// user unticked stays unticked (and a ticked one ticked) through every action
// that rewrites the rows from their items, and Start converts only the rows
// that are ticked.
#include "tests/e2e/RunFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace e2e;
using namespace e2e::run;

namespace {

// Controls of the main window.
const int kMoveDown = 1004, kEditMovie = 1005, kStart = 1031, kAudioTrack = 1033;
const int kOutputSettings = 1043, kPicker = 1250, kLanguage = 1208;
// The popup of the profile picker: its category and profile lists.
const int kCategories = 1259, kProfiles = 1260;
// The folder box of the general settings.
const int kSettingsFolder = 902;
// The editor's slider and OK; a control of the output settings dialog.
const int kEditorSlider = 1089, kEditorOk = 1086, kSettingsControl = 1083;
const DWORD kDialogLimitMs = 60000;

// The clips, and whether each stays ticked.
const Clip kTwoTracks = {L"two_tracks.mp4", 3.0};
const std::map<std::wstring, bool> kTicked = {{kShortB.name, true}, {kShortA.name, false}, {kTwoTracks.name, true}};

HWND FindPopup(DWORD pid)
{
    for (HWND h : TopLevelWindows(pid))
        if (GetDlgItem(h, kCategories) != nullptr)
            return h;
    return nullptr;
}

class Ticks : public Run {
protected:
    int RowOf(const std::wstring& name)
    {
        for (int row = 0; row < RowCount(main); ++row)
            if (CellText(main, 1, row) == name)
                return row;
        return -1;
    }

    bool IsTicked(int row) { return CellText(main, 0, row) == L"1"; }

    // A click on the row's check box, as the mouse gives it.
    void ClickCheckBox(int row)
    {
        HWND cells = GridCells(main);
        ASSERT_NE(cells, nullptr);
        const LPARAM at = MAKELPARAM(17, 30 * row + 15);
        SendMessageW(cells, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(cells, WM_LBUTTONUP, 0, at);
    }

    // The user ticks and unticks the rows as kTicked says.
    void TickAsWanted()
    {
        for (const auto& wanted : kTicked) {
            const int row = RowOf(wanted.first);
            ASSERT_GE(row, 0) << Narrow(wanted.first) << " is not listed";
            if (IsTicked(row) != wanted.second) {
                ASSERT_NO_FATAL_FAILURE(ClickCheckBox(row));
            }
            ASSERT_EQ(IsTicked(row), wanted.second) << Narrow(wanted.first) << ": the click did not take";
        }
    }

    // The rows whose tick is not the one the user gave, by name.
    std::string WrongTicks()
    {
        std::string wrong;
        for (const auto& wanted : kTicked) {
            const int row = RowOf(wanted.first);
            if (row < 0 || IsTicked(row) != wanted.second)
                wrong += " " + Narrow(wanted.first) + (row < 0 ? " (gone)" : IsTicked(row) ? " ticked" : " unticked");
        }
        return wrong;
    }

    // Presses OK of a modal dialog of the program and waits until it has gone.
    void PressOk(HWND dialog, int id = IDOK)
    {
        ASSERT_NE(dialog, nullptr) << "no dialog; " << ProgramState();
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kDialogLimitMs)) << "the dialog stayed open";
    }

    void PickConsoleProfile()
    {
        HWND picker = GetDlgItem(main, kPicker);
        ASSERT_TRUE(BringToFront(main));
        MouseClickAt(CentreOf(picker));
        HWND popup = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (popup = FindPopup(app.Id())) != nullptr && IsWindowVisible(popup); }, 10000))
            << "the popup did not open";
        // The first category (the recent profiles), then the keys down to the
        // consoles' category; its first profile is picked with the mouse.
        MouseClickAt(ScreenPoint(GetDlgItem(popup, kCategories), 60, 11));
        MouseMoveTo(ScreenPoint(main, 10, 10));
        KeyPress(VK_DOWN);
        const std::wstring before = WindowText(picker);
        MouseClickAt(ScreenPoint(GetDlgItem(popup, kProfiles), 120, 20));
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(popup) && WindowText(picker) != before; }, 10000))
            << "no other profile was picked: " << Narrow(WindowText(picker));
    }

    void ChooseSecondAudioTrack()
    {
        const int row = RowOf(kTwoTracks.name);
        ClickRow(main, row);
        HWND combo = GetDlgItem(main, kAudioTrack);
        ASSERT_TRUE(WaitFor([&] { return SendMessageW(combo, CB_GETCOUNT, 0, 0) == 2; }, 10000))
            << "the audio list does not show the two tracks";
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(kAudioTrack, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }

    void ChooseLanguage(const std::wstring& name)
    {
        HWND combo = GetDlgItem(main, kLanguage);
        int index = -1;
        for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i)
            if (ComboEntry(combo, i) == name)
                index = i;
        ASSERT_GE(index, 0) << "no language " << Narrow(name);
        SendMessageW(combo, CB_SETCURSEL, index, 0);
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(kLanguage, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
};

}  // namespace

TEST_F(Ticks, WhatTheUserTickedStaysSoThroughEveryRefreshAndStartConvertsOnlyTheTickedRows)
{
    // A profile other than the console one that is picked below.
    ASSERT_NO_FATAL_FAILURE(
        StartProgram(L"ticks", L"Profiles Index=33\r\nMultiTask=1\r\n", {kShortB, kShortA, kTwoTracks}));
    const std::wstring secondOutput = output + L"second\\";
    CreateDirectoryW(secondOutput.c_str(), nullptr);

    struct Action {
        const char* what;
        std::function<void()> act;
    } actions[] = {
        {"another profile picked", [&] { PickConsoleProfile(); }},
        {"a row moved down",
         [&] {
             ClickRow(main, 0);
             SendCommand(main, kMoveDown);
         }},
        {"an audio track chosen", [&] { ChooseSecondAudioTrack(); }},
        {"OK in the output settings",
         [&] {
             PostCommand(main, kOutputSettings);
             PressOk(WaitWindow([&] { return FindDialogWith(app.Id(), main, kSettingsControl); }, kDialogLimitMs));
         }},
        {"OK in the media information",
         [&] {
             DoubleClickRow(main, 0);
             PressOk(WaitWindow([&] { return FindDialogTitled(app.Id(), L"Media Information"); }, kDialogLimitMs));
         }},
        {"OK in the editor",
         [&] {
             ClickRow(main, RowOf(kShortB.name));
             PostCommand(main, kEditMovie);
             HWND editor = WaitWindow([&] { return FindDialogWith(app.Id(), main, kEditorSlider); }, kDialogLimitMs);
             ASSERT_NE(editor, nullptr) << "no editor; " << ProgramState();
             // OK waits for the editor's still.
             ASSERT_TRUE(
                 WaitFor([&] { return IsWindowEnabled(GetDlgItem(editor, kEditorOk)) != FALSE; }, kDialogLimitMs));
             PressOk(editor, kEditorOk);
         }},
        {"another output folder",
         [&] {
             HWND settings = OpenGeneralSettings();
             ASSERT_NE(settings, nullptr) << "the general settings did not open";
             SetDlgItemTextW(settings, kSettingsFolder, secondOutput.c_str());
             ASSERT_NO_FATAL_FAILURE(SaveGeneralSettings(settings));
             output = secondOutput;
         }},
        {"the language switched to Deutsch", [&] { ChooseLanguage(L"Deutsch"); }},
        {"the language switched back to English", [&] { ChooseLanguage(L"English"); }},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.what);
        ASSERT_NO_FATAL_FAILURE(TickAsWanted());
        ASSERT_NO_FATAL_FAILURE(action.act());
        // The rows are rewritten before the main window takes its next
        // message: this query waits for that.
        ASSERT_EQ(RowCount(main), 3);
        EXPECT_EQ(WrongTicks(), "");
    }

    ASSERT_NO_FATAL_FAILURE(TickAsWanted());
    Click(main, kStart);
    EXPECT_EQ(AnswerEndOfRun(kRunLimitMs), L"Mission accomplished!");
    EndFolderWindows(app.Id());
    for (const auto& wanted : kTicked) {
        SCOPED_TRACE(Narrow(wanted.first));
        const int row = RowOf(wanted.first);
        ASSERT_GE(row, 0);
        if (wanted.second) {
            ExpectStatus(row, L"Completed");
            EXPECT_TRUE(FileExists(OutputOf(row))) << "no output";
        } else {
            EXPECT_EQ(StatusOf(main, row), L"Ready");
            EXPECT_FALSE(FileExists(OutputOf(row))) << "an unticked row was converted";
        }
    }
    CloseProgram();
}
