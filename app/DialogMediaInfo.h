// CDialogMediaInfo: the probe's details of one item in a properties window,
// and the choice of its audio track. OK stores the chosen track in the item;
// Cancel changes nothing.
#pragma once

#include "framework/framework.h"
#include "oxctl/tree/OXPropertiesWnd.h"

struct struCSourceInfo;

class CDialogMediaInfo : public CDialog {
public:
    enum { IDD = 215 };

    // The item stays the caller's and must outlive the dialog.
    explicit CDialogMediaInfo(struCSourceInfo* item, CWnd* parent = nullptr);

    int GetChosenAudio() const { return m_nChosenAudio; }

    // Fills the window from the item's probe reply: "General Info", then one
    // category per video stream and one per audio stream, counted from 0.
    static void FillMediaProperties(COXPropertiesWnd& window, const struCSourceInfo& item);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    COXPropertiesWnd m_properties;
    struCSourceInfo* m_pItem;
    int m_nChosenAudio = -1;
};
