/*
 * Turns one XML file into a profile: ReadProfileText decodes the bytes, CMarkup parses the text,
 * and Read walks the document in a fixed order while the value lists and the presets fill
 * themselves. They all share one CMarkup position, so each reader must leave it at the level where
 * the next search starts. A file that fails a check is logged and ends in a thrown int. Afterwards
 * a choice is made by copying a list item into the list's current item, and a position outside the
 * list changes nothing.
 */
#include "core/AVOutputProfile.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "core/Log.h"
#include "core/Markup.h"

namespace {

// Profile files are a few kilobytes; anything far larger is not one, and
// reading it whole would only waste memory.
const LONGLONG kMaxProfileFileBytes = 16 * 1024 * 1024;

int NumberAttribute(const CMarkup& xml, const wchar_t* name)
{
    // Text that does not start with a number gives 0, and "12abc" gives 12.
    return _wtoi(xml.GetAttribute(name));
}

// Thrown for an invalid profile, after the reason was logged.
[[noreturn]] void Invalid(const wchar_t* what, const CString& path)
{
    Log(1, L"Invalid profile file (%s): %s\n", what, (LPCWSTR)path);
    // LoadProfiles catches exactly an int to skip one file; another type would end the whole load.
    throw 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Value lists

struValueList::~struValueList()
{
    // The array holds plain pointers, so emptying it alone would free none of the items.
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        delete items[i];
    items.RemoveAll();
}

const struValueListItem* struValueList::GetItem(int position) const
{
    if (position < 0 || position >= items.GetSize())
        return nullptr;
    return items[position];
}

BOOL struValueList::Select(int position)
{
    const struValueListItem* item = GetItem(position);
    if (item == nullptr)
        return FALSE;
    // The item is copied, and defaultItem still holds the choice the file made.
    current.list_index = item->list_index;
    current.value = item->value;
    return TRUE;
}

// The element's attributes carry the choice, its children the values. The choice is not compared
// with the items here; Read does that once the list is complete.
int struValueList::ReadFromXml(CMarkup& xml)
{
    current.list_index = NumberAttribute(xml, L"list_index");
    current.value = xml.GetAttribute(L"value");
    defaultItem = current;
    // This stays the announced number. With 5 announced and three children present, GetCount() is
    // 3 and this is still 5, so positions must be checked against GetCount().
    value_list_count = NumberAttribute(xml, L"value_list_count");
    style = NumberAttribute(xml, L"style");
    if (value_list_count < 0)
        return 0;
    xml.EnterElement();
    for (int i = 0; i < value_list_count; ++i) {
        // Fewer children than announced give fewer items; stopping at the
        // first missing one also keeps a huge count from looping for ages.
        if (!xml.FindElement(L"value_list"))
            break;
        struValueListItem* item = new struValueListItem;
        // The number comes from the loop, not from the file, so an item's list_index always equals
        // its place in the array.
        item->list_index = i;
        item->value = xml.GetAttribute(L"value");
        items.Add(item);
    }
    xml.LeaveElement();
    return 1;
}

// ---------------------------------------------------------------------------
// Presets

struQuickSettings::~struQuickSettings()
{
    RemoveAll();
}

// Frees the items only; current and defaultItem keep their values.
void struQuickSettings::RemoveAll()
{
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        delete items[i];
    items.RemoveAll();
}

const struQuickSettingItem* struQuickSettings::GetItem(int position) const
{
    if (position < 0 || position >= items.GetSize())
        return nullptr;
    return items[position];
}

// Expects the position inside "quicksettings" and leaves that element on both ways out, so the
// caller's next search runs among the children of "parameters".
int struQuickSettings::ReadFromXml(CMarkup& xml)
{
    if (!xml.FindElement(L"quicksetting")) {
        xml.LeaveElement();
        return 0;
    }
    style = NumberAttribute(xml, L"style");
    const int position = NumberAttribute(xml, L"list_index");
    value_list_count = NumberAttribute(xml, L"value_list_count");
    xml.EnterElement();
    // The loop runs until no child is left; the announced count is stored but does not limit it.
    while (xml.FindElement(nullptr)) {
        struQuickSettingItem* item = new struQuickSettingItem;
        item->id = NumberAttribute(xml, L"id");
        item->name = xml.GetAttribute(L"name");
        item->vb = NumberAttribute(xml, L"vb");
        item->ab = NumberAttribute(xml, L"ab");
        items.Add(item);
    }
    xml.LeaveElement();
    // The default is a position among the presets, not an id. With four presets, 3 picks the last
    // one, and 4 discards them all. Without any preset nothing is logged and current stays as it
    // was.
    if (const struQuickSettingItem* chosen = GetItem(position)) {
        defaultItem = *chosen;
        current = *chosen;
    } else if (GetCount() > 0) {
        // A default that names no preset leaves the block unusable: the
        // profile then has no presets rather than a choice that points nowhere.
        Log(1, L"Quick setting list_index %d is outside its %d presets; presets ignored\n", position, GetCount());
        RemoveAll();
    }
    xml.LeaveElement();
    return 1;
}

// ---------------------------------------------------------------------------
// Files

BOOL IsXmlFile(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    CString extension = dot < 0 ? path : path.Mid(dot + 1);
    extension.MakeLower();
    return extension == L"xml";
}

BOOL ReadProfileText(const CString& path, CString& text)
{
    // Emptied first, so that a failed read hands back no earlier text.
    text.Empty();
    FwHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file) {
        Log(1, L"Cannot open file:%s ", (LPCWSTR)path);
        return FALSE;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxProfileFileBytes) {
        Log(1, L"Cannot open file:%s (too large)", (LPCWSTR)path);
        return FALSE;
    }
    // The limit checked above also makes this cast lossless, as 16 MB fits in 32 bits.
    const DWORD bytes = static_cast<DWORD>(size.QuadPart);
    // Two zero bytes after the content terminate it as either kind of text.
    std::vector<char> buffer(static_cast<size_t>(bytes) + 2, '\0');
    DWORD read = 0;
    const BOOL ok = ReadFile(file.Get(), buffer.data(), bytes, &read, NULL);
    file.Reset();
    if (!ok) {
        Log(1, L"Cannot open file:%s ", (LPCWSTR)path);
        return FALSE;
    }
    // ReadFile may deliver fewer bytes than asked for, so the end is marked after what arrived.
    // The buffer is two bytes longer than the file, which keeps both positions inside it.
    buffer[read] = buffer[read + 1] = '\0';

    if (read >= 2 && static_cast<unsigned char>(buffer[0]) == 0xFF && static_cast<unsigned char>(buffer[1]) == 0xFE) {
        // The wide text starts after the mark; copy it so that an odd byte
        // count cannot leave it unterminated.
        std::vector<wchar_t> wide((read - 2) / 2 + 1, L'\0');
        // With 9 bytes read, 7 follow the mark: three characters are copied, the odd byte is
        // dropped, and the fourth element stays zero as the terminator.
        memcpy(wide.data(), buffer.data() + 2, (read - 2) / 2 * sizeof(wchar_t));
        text = wide.data();
    } else if (read > 0) {
        // The first call only measures. As the length is passed explicitly, the result counts no
        // terminator, hence the extra element in the buffer.
        const int chars = MultiByteToWideChar(CP_ACP, 0, buffer.data(), static_cast<int>(read), NULL, 0);
        std::vector<wchar_t> wide(static_cast<size_t>(chars > 0 ? chars : 0) + 1, L'\0');
        if (chars > 0)
            MultiByteToWideChar(CP_ACP, 0, buffer.data(), static_cast<int>(read), wide.data(), chars);
        text = wide.data();
    }
    // Zero characters where the bytes promised text: binary data.
    if (text.GetLength() < static_cast<int>(read / 2) - 20 || text.IsEmpty()) {
        // Assigning from a pointer stops at the first zero character, so binary data gives a short
        // text. For 1000 bytes read, fewer than 1000 / 2 - 20 = 480 characters are refused. An
        // empty file ends here too.
        Log(1, L"Error converting file to string (may contain binary data) file name:%s", (LPCWSTR)path);
        text.Empty();
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// The profile

AVOutputProfile::AVOutputProfile(const CString& path)
{
    // A constructor that throws runs no destructor; the members' destructors
    // free whatever was read.
    Read(path);
}

AVOutputProfile::~AVOutputProfile() = default;

// Fills the members while it reads and throws at the first fault, which makes the constructor
// fail, so no half-read profile reaches a caller.
void AVOutputProfile::Read(const CString& path)
{
    CString text;
    if (!ReadProfileText(path, text))
        throw 1;
    CMarkup xml;
    if (!xml.SetDocument(text)) {
        Log(1, L"Set Doc error, file name:%s (%s)\n", (LPCWSTR)path, (LPCWSTR)xml.GetError());
        throw 1;
    }
    if (!xml.FindElement(L"output_profile"))
        Invalid(L"no output_profile", path);
    xml.EnterElement();
    if (!xml.FindElement(L"format"))
        Invalid(L"no format", path);
    format = xml.GetAttribute(L"format");
    ext = xml.GetAttribute(L"ext");
    desc_s = xml.GetAttribute(L"desc_s");
    desc_l = xml.GetAttribute(L"desc_l");
    list_index = NumberAttribute(xml, L"list_index");
    ProfileType = xml.GetAttribute(L"ProfileType");
    ProfileIcon = NumberAttribute(xml, L"ProfileIcon");

    // "format" was read but not entered, so this search continues among its siblings.
    if (!xml.FindElement(L"parameters"))
        Invalid(L"no parameters", path);
    xml.EnterElement();
    if (!xml.FindElement(L"quicksettings"))
        Invalid(L"no quicksettings", path);
    xml.EnterElement();
    // No LeaveElement follows, because the call leaves "quicksettings" itself. Its result is not
    // used: a profile without presets is valid.
    quicksettings.ReadFromXml(xml);

    struct Parameter {
        const wchar_t* name;
        struValueList* list;
    };
    // Each row ties an element name to the member it fills, and the row order is the order
    // required in the file. Both tables have a "codec" and a "bitrate"; only the group entered
    // tells them apart.
    const Parameter video[] = {{L"codec", &video_codec},
                               {L"size", &video_size},
                               {L"bitrate", &video_bitrate},
                               {L"framerate", &framerate},
                               {L"tvmode", &tvmode}};
    const Parameter audio[] = {{L"codec", &audio_codec},
                               {L"bitrate", &audio_bitrate},
                               {L"samplerate", &samplerate},
                               {L"channel", &channel},
                               {L"aspectrate", &aspectrate}};
    struct Group {
        const wchar_t* name;
        const Parameter* parameters;
        int count;
    };
    // The counts must match the tables above: too high a number reads past the table, too low a
    // one skips its last parameters.
    const Group groups[] = {{L"video", video, 5}, {L"audio", audio, 5}};
    for (const Group& group : groups) {
        if (!xml.FindElement(group.name))
            Invalid(group.name, path);
        xml.EnterElement();
        for (int i = 0; i < group.count; ++i) {
            const Parameter& parameter = group.parameters[i];
            // Parameters are found in this order: one out of place is missing.
            if (!xml.FindElement(parameter.name))
                Invalid(parameter.name, path);
            if (!parameter.list->ReadFromXml(xml))
                Invalid(L"negative value_list_count", path);
            // A current choice outside the list would point at no value.
            const struValueList& list = *parameter.list;
            const int chosen = list.current.list_index;
            // Checked against the items really read: three values allow 0 to 2. An empty list
            // allows only 0, and its current value is then the one given in the file.
            if (list.GetCount() > 0 ? (chosen < 0 || chosen >= list.GetCount()) : chosen != 0) {
                Log(1, L"Invalid profile file (%s/%s list_index %d outside its %d values): %s\n", group.name,
                    parameter.name, chosen, list.GetCount(), (LPCWSTR)path);
                throw 1;
            }
        }
        // Without this the audio group would be searched for inside the video group.
        xml.LeaveElement();
    }
}

// The arguments are positions, not values: frameRate 2 picks the third frame rate. The results of
// Select are ignored, so one position outside its list does not stop the others from being stored.
void AVOutputProfile::SetSelections(int videoCodec, int size, int videoBitrate, int frameRate, int audioBitrate,
                                    int audioCodec, int sampleRate, int channelIndex, int aspect, float fVolume,
                                    int tvMode)
{
    video_codec.Select(videoCodec);
    video_size.Select(size);
    video_bitrate.Select(videoBitrate);
    framerate.Select(frameRate);
    audio_codec.Select(audioCodec);
    audio_bitrate.Select(audioBitrate);
    samplerate.Select(sampleRate);
    channel.Select(channelIndex);
    aspectrate.Select(aspect);
    volume = fVolume;
    tvmode.Select(tvMode);
}
