// Output profiles: one target format for a device, read from one XML file in a
// subfolder of the program's "profile" folder, with the list of values the
// user may choose for every encoding parameter and the current choice.
#pragma once

#include <windows.h>

#include "framework/coll.h"
#include "framework/str.h"

class CMarkup;

// One selectable value of a parameter.
struct struValueListItem {
    int list_index = 0;  // the item's position; for a current/default item, the position chosen
    CString value;       // used unchanged: a codec name, a frame size, a bit rate, ...
};

// One encoding parameter: its values and the current choice.
struct struValueList {
    struValueList() = default;
    ~struValueList();
    struValueList(const struValueList&) = delete;
    struValueList& operator=(const struValueList&) = delete;

    // Reads the parameter element the document is positioned on. 1 on
    // success, 0 when "value_list_count" is negative.
    int ReadFromXml(CMarkup& xml);

    int GetCount() const { return static_cast<int>(items.GetSize()); }
    // NULL when the position lies outside the items.
    const struValueListItem* GetItem(int position) const;
    // Makes item `position` current; FALSE (and nothing changes) when it
    // lies outside the items.
    BOOL Select(int position);

    int value_list_count = 0;
    int style = 0;  // 1: the user may not change it, 5: the user may
    struValueListItem current;
    struValueListItem defaultItem;
    CTypedPtrArray<CPtrArray, struValueListItem*> items;
};

// One named preset of bit rates.
struct struQuickSettingItem {
    int id = 0;    // its number; also used as its position among the presets
    CString name;  // shown in the quality choice
    int vb = 0;    // position in the video bit-rate list
    int ab = 0;    // position in the audio bit-rate list
};

// The presets of a profile.
struct struQuickSettings {
    struQuickSettings() = default;
    ~struQuickSettings();
    struQuickSettings(const struQuickSettings&) = delete;
    struQuickSettings& operator=(const struQuickSettings&) = delete;

    // Reads the presets inside the entered "quicksettings" element and leaves
    // it. 1 when a "quicksetting" element was read, 0 when there is none.
    int ReadFromXml(CMarkup& xml);

    int GetCount() const { return static_cast<int>(items.GetSize()); }
    const struQuickSettingItem* GetItem(int position) const;
    void RemoveAll();

    int value_list_count = 0;
    int style = 0;
    struQuickSettingItem current;
    struQuickSettingItem defaultItem;
    CTypedPtrArray<CPtrArray, struQuickSettingItem*> items;
};

// One output profile. Built from its file; only the current choices change
// afterwards, and nothing is written back.
class AVOutputProfile {
public:
    // Reads a profile file; throws the integer 1 when it is not a valid
    // profile (the reason is logged).
    explicit AVOutputProfile(const CString& path);
    ~AVOutputProfile();
    AVOutputProfile(const AVOutputProfile&) = delete;
    AVOutputProfile& operator=(const AVOutputProfile&) = delete;

    // Stores all choices at once (the output settings dialog). Note the order:
    // audio bit rate before audio codec, TV mode last. A position outside its
    // list leaves that list's choice; the volume is always stored.
    void SetSelections(int videoCodec, int size, int videoBitrate, int frameRate, int audioBitrate, int audioCodec,
                       int sampleRate, int channel, int aspect, float fVolume, int tvMode);

    struQuickSettings quicksettings;
    struValueList video_codec;
    struValueList video_size;
    struValueList video_bitrate;
    struValueList framerate;
    struValueList tvmode;
    struValueList audio_codec;
    struValueList audio_bitrate;
    struValueList samplerate;
    struValueList channel;
    struValueList aspectrate;
    float volume = 100.0f;
    CString format;
    CString ext;
    CString desc_l;
    CString desc_s;
    int list_index = 0;    // position in its category; made absolute by the manager: the profile's id
    int category_id = -1;  // set by the manager; -1 while its ProfileType names no category
    CString ProfileType;   // name of its category
    int ProfileIcon = 0;   // icon number in the picker

private:
    void Read(const CString& path);
};

// A profile category of ProfileConfig.xml.
struct AVOutputProfileTypeData {
    int id = 0;
    CString name;
    int profileIconIndex = 0;  // 0 to 18
    int profileIDStart = 0;    // not negative
    int bHasProfiles = 0;      // set by the manager
};

// Whether the text after the path's last "." is "xml", in any case.
BOOL IsXmlFile(const CString& path);

// Reads a profile or category file into text: UTF-16 after an FF FE mark,
// else the ANSI code page. FALSE (with a log line naming the file) when it
// cannot be read or holds binary data.
BOOL ReadProfileText(const CString& path, CString& text);
