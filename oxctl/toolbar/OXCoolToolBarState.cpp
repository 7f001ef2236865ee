// COXCoolToolBar's state in the application profile: SaveBarState and
// LoadBarState, their binary blocks and the once-per-process block of the
// custom-button registry.
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "oxctl/toolbar/OXCoolToolBarRegistry.h"

#include <algorithm>

namespace {

// The once-per-process registry block of the custom buttons.
bool g_registrySaved = false;
// Set as soon as a load finds the block's size value, even if the block is then refused, so it is
// tried once until ResetProcessState clears the flag.
bool g_registryLoaded = false;

// The largest saved indent taken: a toolbar's extents travel in 16-bit words,
// and a larger one would only make a bar wider than any screen.
const int kMaxIndent = 0x7FFF;

// Rows are button states and columns are colour kinds, the same order as m_colors[state][kind].
// Reordering either one alone would load colours into the wrong slots.
const wchar_t* const kColorKeys[4][3] = {
    {L"DefaultTextColor", L"DefaultBkColor", L"DefaultBorderColor"},
    {L"HotTextColor", L"HotBkColor", L"HotBorderColor"},
    {L"SelectedTextColor", L"SelectedBkColor", L"SelectedBorderColor"},
    {L"CheckedTextColor", L"CheckedBkColor", L"CheckedBorderColor"},
};

// Without b the pattern must take exactly one string, with b two.
CString Format(LPCWSTR pattern, LPCWSTR a, LPCWSTR b = nullptr)
{
    CString s;
    if (b)
        s.Format(pattern, a, b);
    else
        s.Format(pattern, a);
    return s;
}

}  // namespace

// Lets the next save and the next load handle the registry block again. The registered descriptors
// themselves stay.
void COXCoolToolBar::ResetProcessState()
{
    g_registrySaved = false;
    g_registryLoaded = false;
}

// ---- profile ----

BOOL COXCoolToolBar::SaveBarState(LPCWSTR section, LPCWSTR name, BOOL properties)
{
    CWinApp* app = FwGetApp();
    if (!app || !section || !name)
        return FALSE;
    // The buttons, positions and control state are saved only for a customizable bar. The registry
    // block and the properties below do not depend on that.
    if (m_bCustomizable || IsCustomizable(FALSE)) {
        if (!app->m_pszRegistryKey || !app->m_pszProfileName)
            return FALSE;
        // The key is opened only to learn whether the profile can be reached, and is closed at
        // once.
        HKEY appKey = app->GetSectionKey(L"");
        if (!appKey)
            return FALSE;
        ::RegCloseKey(appKey);

        std::vector<OXButtonSetting> settings;
        for (int i = 0; i < GetCount(); ++i) {
            TBBUTTON b = {};
            SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
            OXButtonSetting s;
            s.idCommand = b.idCommand;
            s.image = b.iBitmap;
            s.style = b.fsStyle;
            // Text shown by the control comes first. If there is none, the text known for the
            // command is saved with hasText false, and LoadBarState then keeps it in m_hiddenTexts
            // instead of showing it.
            s.text = CToolBar::GetButtonText(i);
            s.hasText = !s.text.IsEmpty();
            if (!s.hasText)
                s.text = GetButtonText(static_cast<UINT>(b.idCommand));
            settings.push_back(s);
        }
        std::vector<BYTE> blob = OXWriteButtonsSettings(settings);
        CString value = Format(L"%s_ButtonsSettings", name);
        app->WriteProfileBinary(section, value, blob.data(), static_cast<UINT>(blob.size()));
        // The length is stored beside the block so that LoadBarState can refuse a block whose size
        // differs.
        app->WriteProfileInt(section, value + L"_Size", static_cast<int>(blob.size()));

        // Each hosted window is saved as its button index and control id. Entries without a live
        // window are left out, and the map yields the indexes in ascending order.
        std::vector<OXCustomButtonPosition> positions;
        for (const auto& entry : m_customButtons) {
            CWnd* window = entry.second.m_pCBTemplate ? entry.second.m_pCBTemplate->CBGetWindow() : nullptr;
            if (window && window->GetSafeHwnd())
                positions.push_back({entry.first, window->GetDlgCtrlID()});
        }
        blob = OXWriteCustomButtonsPositions(positions);
        value = Format(L"%s_CustomButtonsPositions", name);
        app->WriteProfileBinary(section, value, blob.data(), static_cast<UINT>(blob.size()));
        app->WriteProfileInt(section, value + L"_Size", static_cast<int>(blob.size()));

        // The control's own state goes under the same section and name that RestoreState is given
        // in LoadBarState.
        HKEY root = app->GetAppRegistryKey();
        if (root) {
            GetToolBarCtrl().SaveState(root, section, name);
            ::RegCloseKey(root);
        }
    }
    if (!g_registrySaved) {
        // Raised before writing, so later bars in the process skip the block. It goes into the
        // section of whichever bar is saved first.
        g_registrySaved = true;
        std::vector<OXCustomButtonSetting> entries;
        // Walks the id list rather than the map, to keep the order of registration.
        for (int key : OXCustomButtonRegistryIds()) {
            const OXCUSTOMBUTTONDESCRIPTOR& d = OXCustomButtonRegistry()[key];
            entries.push_back({key, d.m_nWidth, d.m_nHeight, d.m_nFlags, d.m_nImageIndex});
        }
        // Each kind's object adds bytes of its own. CBLoadState, called through readOwn in
        // LoadBarState, has to read back just what CBSaveState wrote here.
        std::vector<BYTE> blob =
            OXWriteCustomButtonsSettings(entries, [](const OXCustomButtonSetting& e, OXByteWriter& w) {
                if (COXCustomButtonWnd* object = OXCustomButtonRegistry()[e.key].m_pCBTemplate)
                    object->CBSaveState(w);
            });
        app->WriteProfileBinary(section, L"Toolbars_CustomButtonsSettings", blob.data(),
                                static_cast<UINT>(blob.size()));
        app->WriteProfileInt(section, L"Toolbars_CustomButtonsSettings_Size", static_cast<int>(blob.size()));
    }
    if (properties) {
        // Properties have their own section per bar: section Bars and name Main give Bars_Main.
        const CString sub = Format(L"%s_%s", section, name);
        auto put = [&](LPCWSTR key, int value) { app->WriteProfileInt(sub, key, value); };
        const DWORD style = GetStyle();
        put(L"Cool", m_bCool);
        put(L"Gripper", (m_dwStyle & CBRS_GRIPPER) ? 1 : 0);
        put(L"Separator", m_bSeparator);
        put(L"Flat", (style & TBSTYLE_FLAT) ? 1 : 0);
        put(L"List", (style & TBSTYLE_LIST) ? 1 : 0);
        put(L"DropDownArrow", IsDropDownArrows());
        put(L"Indent", m_nIndent);
        for (int kind = 0; kind < 3; ++kind)
            for (int state = 0; state < 4; ++state)
                put(kColorKeys[state][kind], static_cast<int>(m_colors[state][kind]));
        put(L"TextType", static_cast<int>(m_nTextType));
        put(L"TextRows", static_cast<int>(SendMessage(TB_GETTEXTROWS)));
        put(L"MinButtonsWidth", m_nMinWidth);
        put(L"MaxButtonsWidth", m_nMaxWidth);
        put(L"Customizable", m_bCustomizable);
    }
    return TRUE;
}

// Applies the properties, then the shared registry block, then the buttons. A FALSE result does
// not mean nothing changed: the first two may already be in effect when the bar turns out not to
// be customizable or one of its blocks is refused.
BOOL COXCoolToolBar::LoadBarState(LPCWSTR section, LPCWSTR name, BOOL properties)
{
    CWinApp* app = FwGetApp();
    if (!app || !section || !name || !GetSafeHwnd())
        return FALSE;
    // Collects every reason for new button sizes, so they are worked out once at the end, after
    // the buttons are back.
    bool resize = false;
    if (properties) {
        const CString sub = Format(L"%s_%s", section, name);
        // A missing value reads as -1, and the setting it belongs to then stays as it is.
        auto get = [&](LPCWSTR key) { return static_cast<int>(app->GetProfileInt(sub, key, -1)); };
        // Read before the rest, because the test further down for a customizable bar must see the
        // saved value.
        int v = get(L"Customizable");
        if (v != -1)
            SetCustomizable(v, TRUE);
        if ((v = get(L"Cool")) != -1)
            m_bCool = v;
        if ((v = get(L"Gripper")) != -1)
            SetBarStyle(v ? (m_dwStyle | CBRS_GRIPPER) : (m_dwStyle & ~static_cast<DWORD>(CBRS_GRIPPER)));
        if ((v = get(L"Separator")) != -1)
            m_bSeparator = v;
        if ((v = get(L"Flat")) != -1)
            ModifyStyle(v ? 0 : TBSTYLE_FLAT, v ? TBSTYLE_FLAT : 0);
        if ((v = get(L"List")) != -1) {
            ModifyStyle(v ? 0 : TBSTYLE_LIST, v ? TBSTYLE_LIST : 0);
            resize = true;
        }
        if ((v = get(L"DropDownArrow")) != -1)
            SetDropDownArrows(v);
        // The member changes only once the control has accepted the indent, so GetMetrics measures
        // with the indent the control uses.
        if ((v = get(L"Indent")) >= 0 && v <= kMaxIndent && SendMessage(TB_SETINDENT, static_cast<WPARAM>(v)))
            m_nIndent = v;
        for (int kind = 0; kind < 3; ++kind)
            for (int state = 0; state < 4; ++state)
                if ((v = get(kColorKeys[state][kind])) != -1)
                    m_colors[state][kind] = static_cast<COLORREF>(v);
        if ((v = get(L"TextType")) != -1 && static_cast<UINT>(v) != m_nTextType) {
            if (v == 3)
                SetButtonTextType(0, 0xFFFF, 4);
            SetButtonTextType(0, 0xFFFF, static_cast<UINT>(v));
            resize = true;
        }
        if ((v = get(L"TextRows")) != -1 && v != static_cast<int>(SendMessage(TB_GETTEXTROWS))) {
            SendMessage(TB_SETMAXTEXTROWS, static_cast<WPARAM>(v));
            resize = true;
        }
        const int minWidth = get(L"MinButtonsWidth");
        const int maxWidth = get(L"MaxButtonsWidth");
        // A missing half of the pair is filled from the current one: a saved minimum of 40 without
        // a maximum calls SetButtonsMinMaxWidth with 40 and m_nMaxWidth. Only a changed maximum
        // asks for a resize.
        if ((minWidth != -1 && minWidth != m_nMinWidth) || (maxWidth != -1 && maxWidth != m_nMaxWidth)) {
            if (maxWidth != -1 && maxWidth != m_nMaxWidth)
                resize = true;
            SetButtonsMinMaxWidth(minWidth != -1 ? minWidth : m_nMinWidth, maxWidth != -1 ? maxWidth : m_nMaxWidth);
        }
    }

    // The registry block: read whole before anything is applied.
    if (!g_registryLoaded &&
        static_cast<int>(app->GetProfileInt(section, L"Toolbars_CustomButtonsSettings_Size", -1)) != -1) {
        // Raised before the block is checked, so a damaged one is not read again by the next bar.
        g_registryLoaded = true;
        LPBYTE data = nullptr;
        UINT bytes = 0;
        if (app->GetProfileBinary(section, L"Toolbars_CustomButtonsSettings", &data, &bytes)) {
            // An entry without a registered kind has no object to read its
            // own bytes: the block is not taken at all.
            std::vector<OXCustomButtonSetting> entries;
            auto readOwn = [](const OXCustomButtonSetting& e, OXByteReader& r) {
                auto it = OXCustomButtonRegistry().find(e.key);
                if (it == OXCustomButtonRegistry().end() || !it->second.m_pCBTemplate)
                    return false;
                return it->second.m_pCBTemplate->CBLoadState(r);
            };
            const int declared =
                static_cast<int>(app->GetProfileInt(section, L"Toolbars_CustomButtonsSettings_Size", -1));
            if (declared == static_cast<int>(bytes) && OXReadCustomButtonsSettings(data, bytes, entries, readOwn)) {
                for (const auto& e : entries) {
                    // The entry exists already, as readOwn refuses keys without a registered kind.
                    // Its object pointer is kept, and only sizes, flags and image come from the
                    // profile.
                    OXCUSTOMBUTTONDESCRIPTOR& d = OXCustomButtonRegistry()[e.key];
                    d.m_nWidth = e.width;
                    d.m_nHeight = e.height;
                    d.m_nFlags = e.visibility;
                    d.m_nImageIndex = e.image;
                }
            }
            // GetProfileBinary allocates the buffer with new[] and leaves it to the caller to
            // free.
            delete[] data;
        }
    }

    if (!(IsCustomizable(FALSE) || m_bCustomizable) || !app->m_pszRegistryKey || !app->m_pszProfileName)
        return FALSE;
    // From here on the key must be closed on every path: once where a block is refused and once
    // after RestoreState.
    HKEY root = app->GetAppRegistryKey();
    if (!root)
        return FALSE;

    // Every blob is checked before the toolbar changes: a damaged profile
    // leaves the bar as it was.
    auto readBlob = [&](const CString& value, std::vector<BYTE>& out, bool& present) {
        // A missing size value is no error and only leaves present false. A size without its
        // block, or one that differs from it, is: a declared 40 with 36 bytes read makes the load
        // fail.
        present = static_cast<int>(app->GetProfileInt(section, value + L"_Size", -1)) != -1;
        if (!present)
            return true;
        const int declared = static_cast<int>(app->GetProfileInt(section, value + L"_Size", -1));
        LPBYTE data = nullptr;
        UINT bytes = 0;
        if (!app->GetProfileBinary(section, value, &data, &bytes))
            return false;
        out.assign(data, data + bytes);
        delete[] data;
        return declared == static_cast<int>(bytes);
    };
    std::vector<BYTE> buttonsBlob;
    std::vector<BYTE> positionsBlob;
    bool hasButtons = false;
    bool hasPositions = false;
    std::vector<OXButtonSetting> settings;
    std::vector<OXCustomButtonPosition> positions;
    if (!readBlob(Format(L"%s_ButtonsSettings", name), buttonsBlob, hasButtons) ||
        !readBlob(Format(L"%s_CustomButtonsPositions", name), positionsBlob, hasPositions) ||
        (hasButtons && !OXReadButtonsSettings(buttonsBlob.data(), buttonsBlob.size(), settings)) ||
        (hasPositions && !OXReadCustomButtonsPositions(positionsBlob.data(), positionsBlob.size(), positions))) {
        ::RegCloseKey(root);
        return FALSE;
    }

    // Stays set until all buttons are back. Nothing returns between here and the line that clears
    // it, and an early return added there would leave the bar marked as updating.
    m_bUpdating = TRUE;
    // Hosted windows come out before the control's own state comes back and
    // go in again at their saved places.
    // A saved list with no hosted windows in it (a count of 0) still means
    // the current ones go.
    // Each is kept by its window, in button order: a template and its clone
    // on one bar share a control id, and either would otherwise be lost.
    struct TakenOut {
        int id;
        OXCUSTOMBUTTONDESCRIPTOR d;
    };
    std::vector<TakenOut> removed;
    std::vector<OXCUSTOMBUTTONDESCRIPTOR> dropped;
    if (hasPositions && !positionsBlob.empty()) {
        // The indexes are copied first, since the loop below erases from the map.
        std::vector<int> indexes;
        for (const auto& entry : m_customButtons)
            indexes.push_back(entry.first);
        // Goes from the highest index down, so a deletion does not shift those still to come. With
        // windows at 2 and 5, deleting 2 first would move the other to 4.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            OXCUSTOMBUTTONDESCRIPTOR d = m_customButtons[*it];
            CWnd* window = d.m_pCBTemplate ? d.m_pCBTemplate->CBGetWindow() : nullptr;
            // Only a lasting object with a live window is kept for reuse, and inserting at the
            // front restores ascending order. The others are told of their removal at the end.
            if (window && window->GetSafeHwnd() && !d.m_pCBTemplate->CBIsTemporary())
                removed.insert(removed.begin(), TakenOut{window->GetDlgCtrlID(), d});
            else
                dropped.push_back(d);
            // Forgotten first, so the deletion does not end the window.
            m_customButtons.erase(*it);
            SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(*it));
        }
    }
    GetToolBarCtrl().RestoreState(root, section, name);
    ::RegCloseKey(root);
    // The saved settings are matched by command and not by position. Separators, and commands no
    // longer on the bar, are passed over.
    for (const auto& s : settings) {
        if (s.style & TBSTYLE_SEP)
            continue;
        const int index = CommandToIndex(static_cast<UINT>(s.idCommand));
        if (index < 0)
            continue;
        SetButtonInfo(index, static_cast<UINT>(s.idCommand), s.style, s.image);
        if (s.hasText)
            CToolBar::SetButtonText(index, s.text);
        else if (!s.text.IsEmpty())
            m_hiddenTexts[static_cast<UINT>(s.idCommand)] = s.text;
    }
    // Places are filled in the order SaveBarState wrote them, lowest first, so a later insertion
    // does not push an earlier one along. Inserting at 5 and then at 2 would move the first to 6.
    for (const auto& p : positions) {
        // The first match in button order is taken and then erased, so two windows with the same
        // id go to the two saved places in turn. The template pointer is not null here, as only
        // entries with a window were put in removed.
        auto it = std::find_if(removed.begin(), removed.end(), [&](const TakenOut& t) {
            CWnd* window = t.d.m_pCBTemplate->CBGetWindow();
            return t.id == p.windowId && window && window->GetSafeHwnd();
        });
        if (it != removed.end()) {
            // An index equal to the count appends. One beyond it is skipped, and its window stays
            // in removed, to be hidden and told below.
            if (p.index > GetCount())
                continue;
            // A hosted window takes its place on the bar as a separator with no image and no text.
            TBBUTTON sep = {};
            sep.iBitmap = -1;
            sep.fsStyle = TBSTYLE_SEP;
            sep.iString = -1;
            if (SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(p.index), reinterpret_cast<LPARAM>(&sep))) {
                // The registry's descriptor is preferred, as it may just have been loaded, but the
                // bar's own object is put back into it so that the same window returns.
                OXCUSTOMBUTTONDESCRIPTOR d =
                    OXCustomButtonRegistry().count(p.windowId) ? OXCustomButtonRegistry()[p.windowId] : it->d;
                d.m_pCBTemplate = it->d.m_pCBTemplate;
                m_customButtons[p.index] = d;
            }
            removed.erase(it);
        } else {
            // No window taken out has this id, so a new one is created from the registered kind.
            InsertCustomButton(p.index, FindCustomButtonType(p.windowId), WS_CHILD | WS_VISIBLE, 0, HostedWindowClass(),
                               L"");
        }
    }
    // Hosted windows the profile does not place again lost their buttons:
    // their objects hear so, and no window is left over the restored buttons.
    for (const TakenOut& t : removed)
        dropped.push_back(t.d);
    for (const OXCUSTOMBUTTONDESCRIPTOR& d : dropped) {
        if (!d.m_pCBTemplate)
            continue;
        // Hidden first: the object may end itself when told.
        CWnd* window = d.m_pCBTemplate->CBGetWindow();
        if (window && window->GetSafeHwnd())
            window->ShowWindow(SW_HIDE);
        d.m_pCBTemplate->CBDelete();
    }
    // The buttons have been replaced since the properties were read, so the text type is applied
    // again over the whole range of ids.
    SetButtonTextType(0, 0xFFFF, m_nTextType);
    m_bUpdating = FALSE;
    // Runs once every button is in place, as the windows are positioned over the final layout.
    PlaceCustomButtons();
    if (resize) {
        // With no text rows the button size follows from the image with the usual margin of 7 by
        // 6: a 16 by 15 image gives a 23 by 21 button.
        if (SendMessage(TB_GETTEXTROWS))
            UpdateSizes();
        else {
            SetSizes(CSize(m_sizeImage.cx + 7, m_sizeImage.cy + 6), m_sizeImage);
            SendMessage(TB_AUTOSIZE);
        }
        RedrawToolBar(TRUE, FALSE);
    }
    return TRUE;
}
