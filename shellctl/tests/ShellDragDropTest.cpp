/*
 * Drives a list control's drag messages and compares what reaches the shown folder's drop target.
 * The list is given a drop agent whose target writes each call, with key state and offered effect,
 * as one line into a shared vector. Each step clears that vector, sends one message and compares
 * both the lines and the effect left in the message's info. The agent must be put in place before
 * the first message, and the vector lives inside it, so it goes when the list replaces its agent.
 */
#include "shellctl/IEShellDragDrop.h"
#include "shellctl/IEShellListCtrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TestHost.h"
#include "shellctl/tests/ShellFixture.h"

namespace {

// A folder's drop target that writes down what it is asked and answers with
// the effects it allows.
class RecordingTarget final : public IDropTarget {
public:
    // Holds the vector by reference, so whoever owns the vector must outlive each target that
    // writes to it.
    explicit RecordingTarget(std::vector<std::wstring>& calls) : m_calls(calls) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is kept in a local because `m_refs` can't be read any more once the object has
        // deleted itself.
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }
    STDMETHODIMP DragEnter(IDataObject*, DWORD keys, POINTL, DWORD* effect) override
    {
        return Answer(L"enter", keys, effect);
    }
    STDMETHODIMP DragOver(DWORD keys, POINTL, DWORD* effect) override { return Answer(L"over", keys, effect); }
    STDMETHODIMP DragLeave() override
    {
        m_calls.push_back(L"leave");
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject*, DWORD keys, POINTL, DWORD* effect) override
    {
        return Answer(L"drop", keys, effect);
    }

private:
    // Shared by enter, over and drop so that their lines have one form: name, keys, offered
    // effect. The line is written before the mask is applied, so it shows what was offered, not
    // what was answered. All three effects together are 7 and come back as 5 (copy 1 and link 4);
    // a lone move, 2, comes back as 0.
    HRESULT Answer(const wchar_t* name, DWORD keys, DWORD* effect)
    {
        m_calls.push_back(std::wstring(name) + L" " + std::to_wstring(keys) + L" " + std::to_wstring(*effect));
        *effect &= DROPEFFECT_COPY | DROPEFFECT_LINK;
        return S_OK;
    }
    std::vector<std::wstring>& m_calls;
    // Starts at one: the reference belongs to whoever receives the new object, and their Release
    // deletes it.
    ULONG m_refs = 1;
};

// The drop agent with the recording target in place of the folder's own; it
// writes down the folder it was asked about by its path.
class RecordingDragDrop : public CIEShellDragDrop {
public:
    std::vector<std::wstring> calls;

protected:
    // A null folder stands for the desktop here, so the item is then named relative to
    // `m_desktop`. If the name can't be had, no "target" line is written but a target is still
    // returned, and the comparison in the test shows the gap.
    IDropTarget* GetDropTarget(HWND, LPSHELLFOLDER folder, LPCITEMIDLIST item) override
    {
        STRRET name = {};
        LPWSTR text = nullptr;
        if (folder == nullptr)
            folder = m_desktop;
        if (folder != nullptr && SUCCEEDED(folder->GetDisplayNameOf(item, SHGDN_FORPARSING, &name)) &&
            SUCCEEDED(m_pidl.StrRetToString(item, &name, &text)) && text != nullptr) {
            calls.push_back(std::wstring(L"target ") + text);
            ::CoTaskMemFree(text);
        }
        return new RecordingTarget(calls);
    }
};

class DropList : public CIEShellListCtrl {
public:
    RecordingDragDrop* Record()
    {
        // The list's smart pointer takes ownership and drops the agent it had. The returned
        // pointer is only borrowed: it is good until the list goes or Record is called again.
        auto* agent = new RecordingDragDrop;
        m_shellDragDrop.reset(agent);
        return agent;
    }
};

std::wstring Number(DWORD value)
{
    return std::to_wstring(value);
}

}  // namespace

TEST(ShellDragDrop, TheListHandsDropsToTheShownFolderWithEffectsFromTheKeys)
{
    const std::wstring base = shelltest::MakeSubFolder(L"dragdrop_list");
    TestHost& host = SharedHost();
    DropList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(10, 10, 230, 210), &host, 2301));
    ASSERT_TRUE(list.ShowFolderPath(base.c_str(), TRUE));
    RecordingDragDrop* agent = list.Record();
    const std::wstring target = L"target " + base;
    const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

    // Over a row: the keys choose the offered effect, the folder's answer is kept.
    const struct {
        DWORD keys;
        DWORD offered;
    } overs[] = {
        {0, all},
        {MK_CONTROL, DROPEFFECT_COPY},
        {MK_SHIFT, DROPEFFECT_MOVE},
        {MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK},
    };
    // With Shift held the keys are 4 and a move, 2, is offered, so the lines are "enter 4 2",
    // "over 4 2" and "leave". The target allows no move, so the effect handed back is 2 & 5 = 0.
    // With no keys 7 is offered and 5 comes back.
    for (const auto& over : overs) {
        agent->calls.clear();
        CDD_OleDropTargetInfo info(list.m_hWnd, CPoint(20, 20), nullptr);
        info.SetKeyState(over.keys);
        EXPECT_EQ(SendDragMessage(list.m_hWnd, WM_UI_DRAGOVER, info), TRUE);
        const std::wstring keys = Number(over.keys);
        // Each drag-over message is a complete visit to a target: it is looked up, entered, moved
        // over and left again. No target is carried from one message to the next, which is why
        // "target" heads the list every time.
        EXPECT_EQ(agent->calls, (std::vector<std::wstring>{target, L"enter " + keys + L" " + Number(over.offered),
                                                           L"over " + keys + L" " + Number(over.offered), L"leave"}))
            << "keys " << over.keys;
        EXPECT_EQ(info.GetDropEffect(), over.offered & (DROPEFFECT_COPY | DROPEFFECT_LINK));
    }

    // Entering offers everything and leaves again; the answer is kept.
    agent->calls.clear();
    // No key state is set here, and the expected line has keys 0. Unlike the drag-over case there
    // is no "over" line.
    CDD_OleDropTargetInfo enter(list.m_hWnd, CPoint(20, 20), nullptr);
    EXPECT_EQ(SendDragMessage(list.m_hWnd, WM_UI_DRAGENTER, enter), TRUE);
    EXPECT_EQ(agent->calls, (std::vector<std::wstring>{target, L"enter 0 " + Number(all), L"leave"}));
    EXPECT_EQ(enter.GetDropEffect(), static_cast<DROPEFFECT>(DROPEFFECT_COPY | DROPEFFECT_LINK));

    // The drop: entered and moved over as a move, then dropped with every
    // effect the data allows (all three for data without a shell list).
    agent->calls.clear();
    CDD_OleDropTargetInfo drop(list.m_hWnd, CPoint(20, 20), nullptr);
    drop.SetKeyState(MK_LBUTTON);
    EXPECT_EQ(SendDragMessage(list.m_hWnd, WM_UI_DROP, drop), TRUE);
    const std::wstring move = Number(DROPEFFECT_MOVE);
    // The answer to entering with a move is 2 & 5 = 0, yet the drop still follows, offered 7 and
    // not 2. No "leave" comes after it, since in OLE a drop ends the visit in place of leaving.
    EXPECT_EQ(agent->calls,
              (std::vector<std::wstring>{target, L"enter 1 " + move, L"over 1 " + move, L"drop 1 " + Number(all)}));

    // A shell list with an item too long for what it holds is refused
    // before the folder is asked anything.
    agent->calls.clear();
    const BYTE rootItem[] = {22,   0,    0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69,
                             0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D, 0x40, 0x00};
    std::vector<BYTE> lists = {1, 0, 0, 0, 16, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    lists.insert(lists.end(), std::begin(rootItem), std::end(rootItem));
    lists.insert(lists.end(), {0, 0});
    // A movable block is known by its handle, so it has to be locked to get an address for the
    // copy and unlocked before it is handed on as clipboard data.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, lists.size());
    memcpy(GlobalLock(block), lists.data(), lists.size());
    GlobalUnlock(block);
    COleDataSource source;
    source.CacheGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Shell IDList Array")), block);
    COleDataObject crafted;
    crafted.Attach(source.GetInterface(TRUE));
    CDD_OleDropTargetInfo refused(list.m_hWnd, CPoint(20, 20), &crafted);
    // Set to copy beforehand so that finding none afterwards proves that the list wrote the
    // refusal itself. The message still answers TRUE: it was handled, although nothing was
    // dropped.
    refused.SetDropEffect(DROPEFFECT_COPY);
    EXPECT_EQ(SendDragMessage(list.m_hWnd, WM_UI_DROP, refused), TRUE);
    EXPECT_TRUE(agent->calls.empty());
    EXPECT_EQ(refused.GetDropEffect(), static_cast<DROPEFFECT>(DROPEFFECT_NONE));

    // Leaving asks nothing of the folder.
    agent->calls.clear();
    CDD_OleDropTargetInfo leave(list.m_hWnd, CPoint(20, 20), nullptr);
    SendDragMessage(list.m_hWnd, WM_UI_DRAGLEAVE, leave);
    EXPECT_TRUE(agent->calls.empty());
    list.DestroyWindow();
}
