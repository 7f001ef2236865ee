/*
 * Keeps the masked content in a list of elements and treats the window text as a picture of it.
 * Handlers note the selection first, then change the elements, mostly through FillInputPositions,
 * which pours a character string into the input elements and calls UpdateWindowText to redraw. Cut
 * and paste let the edit act on its own text before the elements are brought into line. Since a
 * redraw moves the caret, handlers place it afterwards from the noted selection. UpdateWindowText
 * raises a counter around its SetWindowText so that OnSetText can tell a redraw from text set from
 * outside.
 */
#include "oxctl/edit/OXMaskedEdit.h"
#include "oxctl/edit/OXEditDelete.h"

#include <cwctype>

namespace {

// The high bit gives the key's present state; the mask drops the low bit, which does not mean that
// the key is down.
BOOL ShiftDown()
{
    return (::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

// The first character of a locale value, or `fallback` when the locale gives none.
WCHAR LocaleChar(LCTYPE type, WCHAR fallback)
{
    // A successful call can still deliver an empty value, hence the second test. An element holds
    // a single character, so a longer separator is cut to its first one.
    wchar_t buffer[8] = L"";
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 8) > 0 && buffer[0] != L'\0')
        return buffer[0];
    return fallback;
}

}  // namespace

IMPLEMENT_DYNAMIC(CMaskData, CObject)
IMPLEMENT_DYNAMIC(COXMaskedEdit, CEdit)

BOOL CMaskData::IsValidInput(WCHAR ch) const
{
    // The case-changing types accept letters of either case, because PreProcessChar converts them
    // afterwards. Fixed elements fall to the default and refuse everything. The character class
    // leaves out control characters, 0x7F and anything above 0xFF.
    switch (m_eType) {
    case MaskDataTypeDIGIT: return std::iswdigit(ch) != 0;
    case MaskDataTypeALPHANUMERIC: return std::iswalnum(ch) != 0;
    case MaskDataTypeALPHABETIC:
    case MaskDataTypeALPHAETICUPPER:
    case MaskDataTypeALPHAETICLOWER: return std::iswalpha(ch) != 0;
    case MaskDataTypeCHARACTER: return (ch >= 0x20 && ch <= 0x7E) || (ch >= 0x80 && ch <= 0xFF);
    default: return FALSE;
    }
}

WCHAR CMaskData::PreProcessChar(WCHAR ch) const
{
    if (m_eType == MaskDataTypeALPHAETICUPPER)
        return static_cast<WCHAR>(std::towupper(ch));
    if (m_eType == MaskDataTypeALPHAETICLOWER)
        return static_cast<WCHAR>(std::towlower(ch));
    return ch;
}

BEGIN_MESSAGE_MAP(COXMaskedEdit, CEdit)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_SETFOCUS()
    ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, &COXMaskedEdit::OnKillFocus)
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_CUT, &COXMaskedEdit::OnCut)
    ON_MESSAGE(WM_COPY, &COXMaskedEdit::OnCopy)
    ON_MESSAGE(WM_PASTE, &COXMaskedEdit::OnPaste)
    ON_MESSAGE(WM_CLEAR, &COXMaskedEdit::OnClear)
    ON_MESSAGE(WM_SETTEXT, &COXMaskedEdit::OnSetText)
END_MESSAGE_MAP()

COXMaskedEdit::COXMaskedEdit(LPCWSTR mask)
{
    // The separators must be read before the mask is built, since BuildMaskElements copies them
    // into the elements. The member defaults serve as fallbacks.
    m_chIntlDecimal = LocaleChar(LOCALE_SDECIMAL, m_chIntlDecimal);
    m_chIntlThousands = LocaleChar(LOCALE_STHOUSAND, m_chIntlThousands);
    m_chIntlTime = LocaleChar(LOCALE_STIME, m_chIntlTime);
    m_chIntlDate = LocaleChar(LOCALE_SDATE, m_chIntlDate);
    BuildMaskElements(mask);
}

COXMaskedEdit::~COXMaskedEdit()
{
    DeleteElements();
}

void COXMaskedEdit::DeleteElements()
{
    // The list owns its elements. GetNext steps on before the delete, and RemoveAll then drops the
    // nodes, whose pointers are already dead.
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr)
        delete m_listData.GetNext(pos);
    m_listData.RemoveAll();
}

CMaskData* COXMaskedEdit::GetElement(int index) const
{
    const POSITION pos = m_listData.FindIndex(index);
    return pos != nullptr ? m_listData.GetAt(pos) : nullptr;
}

// ---------------------------------------------------------------------------
// Operations

CString COXMaskedEdit::GetEditText() const
{
    CString text;
    if (m_hWnd != nullptr)
        GetWindowText(text);
    return text;
}

void COXMaskedEdit::SetEditText(LPCWSTR text)
{
    // With a mask set, this arrives in OnSetText, which pours the text into the input elements
    // instead of showing it as given.
    if (m_hWnd != nullptr)
        SetWindowText(text);
}

void COXMaskedEdit::NotifyBadInput()
{
    ::MessageBeep(MB_ICONEXCLAMATION);
}

BOOL COXMaskedEdit::OnValidate()
{
    return TRUE;
}

void COXMaskedEdit::BuildMaskElements(LPCWSTR mask)
{
    // Without an earlier mask the window may hold free text, which is cleared here. With one, the
    // redraw at the end replaces the old text.
    if (!m_listData.IsEmpty())
        DeleteElements();
    else if (m_hWnd != nullptr)
        SetWindowText(L"");

    const int length = mask != nullptr ? static_cast<int>(::lstrlenW(mask)) : 0;
    for (int i = 0; i < length; ++i) {
        CMaskData* element = new CMaskData;
        const wchar_t ch = mask[i];
        switch (ch) {
        case L'.':
            element->m_eType = CMaskData::MaskDataTypeDECIMALSEPARATOR;
            element->m_chValue = m_chIntlDecimal;
            break;
        case L',':
            element->m_eType = CMaskData::MaskDataTypeTHOUSANDSSEPARATOR;
            element->m_chValue = m_chIntlThousands;
            break;
        case L':':
            element->m_eType = CMaskData::MaskDataTypeTIMESEPARATOR;
            element->m_chValue = m_chIntlTime;
            break;
        case L'/':
            element->m_eType = CMaskData::MaskDataTypeDATESEPARATOR;
            element->m_chValue = m_chIntlDate;
            break;
        case L'#': element->m_eType = CMaskData::MaskDataTypeDIGIT; break;
        case L'A': element->m_eType = CMaskData::MaskDataTypeALPHANUMERIC; break;
        case L'?': element->m_eType = CMaskData::MaskDataTypeALPHABETIC; break;
        case L'>': element->m_eType = CMaskData::MaskDataTypeALPHAETICUPPER; break;
        case L'<': element->m_eType = CMaskData::MaskDataTypeALPHAETICLOWER; break;
        case L'&': element->m_eType = CMaskData::MaskDataTypeCHARACTER; break;
        case L'\\':
            // A trailing backslash has nothing to escape: it shows itself.
            element->m_eType = CMaskData::MaskDataTypeLITERALESCAPE;
            // The escaped character is consumed too, so element indexes can fall behind mask
            // indexes: the mask \#-# gives three elements, a fixed #, a fixed - and a digit input
            // at index 2.
            element->m_chValue = i + 1 < length ? mask[++i] : L'\\';
            break;
        default:
            element->m_eType = CMaskData::MaskDataTypeLITERAL;
            element->m_chValue = ch;
            break;
        }
        // Holding the prompt character is the one mark of an empty input, so a typed character
        // equal to the prompt counts as empty.
        if (element->IsInputData())
            element->m_chValue = m_chPromptSymbol;
        m_listData.AddTail(element);
    }
    UpdateWindowText(0);
    // UpdateWindowText marks the edit as modified; a freshly built mask is not a user's change.
    if (m_hWnd != nullptr)
        SetModify(FALSE);
}

void COXMaskedEdit::ChangePromptChar(WCHAR ch)
{
    // A refused character leaves the prompt as it was, though the text is still redrawn and the
    // modified flag cleared. The symbol changes after the loop because the loop finds empty inputs
    // by the old one. An entered character that equals the new prompt counts as empty from then
    // on.
    if (ch != 0 && ch != L'\n' && ch != L'\r' && ch != 0x7F) {
        POSITION pos = m_listData.GetHeadPosition();
        while (pos != nullptr) {
            CMaskData* element = m_listData.GetNext(pos);
            if (element->IsInputData() && element->m_chValue == m_chPromptSymbol)
                element->m_chValue = ch;
        }
        m_chPromptSymbol = ch;
    }
    UpdateWindowText(-1);
    if (m_hWnd != nullptr)
        SetModify(FALSE);
}

CString COXMaskedEdit::GetInputData() const
{
    if (m_listData.IsEmpty())
        return GetEditText();
    CString data;
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr) {
        const CMaskData* element = m_listData.GetNext(pos);
        if (element->IsInputData())
            data += element->m_chValue;
    }
    return data;
}

CString COXMaskedEdit::GetDisplayText() const
{
    CString text;
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr)
        text += m_listData.GetNext(pos)->m_chValue;
    return text;
}

BOOL COXMaskedEdit::FillInputPositions(LPCWSTR text, int start, BOOL positional)
{
    // Here start counts input characters, not element indexes: with the mask ##/##, a start of 2
    // keeps both digits before the slash. Prompts in the kept part stay, so its gaps survive.
    CString source = GetInputData().Left(start < 0 ? 0 : start);
    const int length = text != nullptr ? static_cast<int>(::lstrlenW(text)) : 0;
    for (int i = 0; i < length; ++i)
        if (positional || text[i] != m_chPromptSymbol)
            source += text[i];

    BOOL result = TRUE;
    int cursor = 0;
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr) {
        CMaskData* element = m_listData.GetNext(pos);
        if (!element->IsInputData())
            continue;
        BOOL stored = FALSE;
        // An input skips characters it refuses until one fits. With ##/##, the text 1a2 gives 12
        // before the slash, empty inputs after it, and FALSE for the a. Characters left over after
        // the last input are ignored without affecting the result, which InsertInputChar relies
        // on.
        while (cursor < source.GetLength()) {
            const WCHAR ch = source[cursor++];
            // The prompt is tested before the class, and stored without case conversion, so that
            // it still compares equal to the prompt symbol and the input reads as empty.
            if (ch == m_chPromptSymbol) {
                element->m_chValue = ch;
                stored = TRUE;
                break;
            }
            if (element->IsValidInput(ch)) {
                element->m_chValue = element->PreProcessChar(ch);
                stored = TRUE;
                break;
            }
            result = FALSE;
        }
        if (!stored)
            element->m_chValue = m_chPromptSymbol;
    }
    // This puts the caret at the first input, so callers that want it elsewhere must place it
    // afterwards.
    UpdateWindowText(0);
    return result;
}

// Returns the element count when no input follows. In the mask (###), position 0 gives 1 and
// position 4 gives 5.
int COXMaskedEdit::NextInputPosition(int position) const
{
    int index = 0;
    const int from = position < 0 ? 0 : position;
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr) {
        const CMaskData* element = m_listData.GetNext(pos);
        if (index >= from && element->IsInputData())
            return index;
        ++index;
    }
    return GetElementCount();
}

int COXMaskedEdit::PrevInputPosition(int position) const
{
    const int q = position < 0 ? 0 : position;
    if (q >= GetElementCount())
        return q;
    if (GetElement(q)->IsInputData())
        return q;
    // From a fixed element the result is the place just right of the nearest input before it. With
    // ##--##, position 3 gives 2. If only fixed elements lie to the left, the search turns
    // forward.
    for (int k = q - 1; k >= 0; --k)
        if (GetElement(k)->IsInputData())
            return k + 1;
    return NextInputPosition(position);
}

BOOL COXMaskedEdit::IsInputElement(int position) const
{
    if (m_listData.IsEmpty())
        return TRUE;
    if (position < 0 || position >= GetElementCount())
        return FALSE;
    return GetElement(position)->IsInputData();
}

int COXMaskedEdit::FirstEmptyPosition(int position) const
{
    int index = 0;
    const int from = position < 0 ? 0 : position;
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr) {
        const CMaskData* element = m_listData.GetNext(pos);
        if (index >= from && element->IsInputData() && element->m_chValue == m_chPromptSymbol)
            return index;
        ++index;
    }
    return GetElementCount();
}

BOOL COXMaskedEdit::IsInputEmpty() const
{
    if (m_listData.IsEmpty())
        return GetEditText().IsEmpty();
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr) {
        const CMaskData* element = m_listData.GetNext(pos);
        if (element->IsInputData() && element->m_chValue != m_chPromptSymbol)
            return FALSE;
    }
    return TRUE;
}

// With ##/## showing 12/34, the range 1 to 4 removes 2 and 3, leaving 14 before the slash, and
// returns 2. The count covers empty inputs as well, so 0 means that the range held no input. A
// character that its new element refuses is dropped.
int COXMaskedEdit::DeleteRange(int start, int end)
{
    CString kept;
    int count = 0;
    int index = 0;
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr) {
        const CMaskData* element = m_listData.GetNext(pos);
        if (element->IsInputData()) {
            if (index < start || index >= end)
                kept += element->m_chValue;
            else
                ++count;
        }
        ++index;
    }
    FillInputPositions(kept, 0, TRUE);
    return count;
}

// The string built here is one longer than the inputs, so the last one falls off the end. With
// ##/## showing 12/3 and an empty last input, inserting 9 at position 1 gives 19/23 and returns 1.
// With no input at or after the position, the character lands past the end and the result is -1.
int COXMaskedEdit::InsertInputChar(int position, WCHAR ch)
{
    const CString old = GetInputData();
    CString data;
    int taken = -1;
    int index = 0;
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr) {
        const CMaskData* element = m_listData.GetNext(pos);
        if (element->IsInputData()) {
            if (taken < 0 && index >= position) {
                data += ch;
                taken = index;
            }
            data += element->m_chValue;
        }
        ++index;
    }
    if (taken < 0)
        data += ch;
    if (FillInputPositions(data, 0, TRUE))
        return taken;
    // The refusal may concern a shifted character rather than the new one: with #? holding 1b, a 2
    // at the front would push 1 into the letter input. The elements have been overwritten by now,
    // so the old data is poured back.
    FillInputPositions(old, 0, TRUE);
    return -1;
}

// Only a refused character gives -1. A position without an input element is returned unchanged
// with nothing stored, so OnChar checks IsInputElement first.
int COXMaskedEdit::SetInputChar(int position, WCHAR ch)
{
    if (position < 0)
        return position;
    CMaskData* element = GetElement(position);
    if (element == nullptr || !element->IsInputData())
        return position;
    if (ch == m_chPromptSymbol) {
        element->m_chValue = ch;
    } else if (element->IsValidInput(ch)) {
        element->m_chValue = element->PreProcessChar(ch);
    } else {
        return -1;
    }
    UpdateWindowText(-1);
    return position;
}

CString COXMaskedEdit::StripLiterals(const CString& text) const
{
    CString result = text;
    int cut = 0;
    int runStart = -1;
    CString run;
    int index = 0;
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr && index < text.GetLength()) {
        const CMaskData* element = m_listData.GetNext(pos);
        if (!element->IsInputData()) {
            if (runStart < 0) {
                runStart = index;
                run.Empty();
            }
            run += element->m_chValue;
        } else if (runStart >= 0) {
            // Positions refer to the original text, so earlier removals must be subtracted. With
            // ##/##/## and 12/34/56, the second slash stands at 5 but is found at 4 once the first
            // is gone. In 1234, the character at the slash's place differs and nothing is cut.
            const int at = runStart - cut;
            if (result.Mid(at, run.GetLength()) == run) {
                result = result.Left(at) + result.Mid(at + run.GetLength());
                cut += run.GetLength();
            }
            runStart = -1;
        }
        ++index;
    }
    // A run of fixed characters with no input after it within the text is still in the result.
    return result;
}

void COXMaskedEdit::PlaceCaret(int position)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(position), position);
    SendMessage(EM_SCROLLCARET);
}

void COXMaskedEdit::PlaceCaretNext(int position)
{
    const int next = NextInputPosition(position);
    if (m_bAutoTab && next == GetElementCount()) {
        CWnd* parent = GetParent();
        CWnd* following = parent != nullptr ? parent->GetNextDlgTabItem(this, FALSE) : nullptr;
        // The search can come back to this control when there is no other tab stop; the caret then
        // stays here, behind the last element.
        if (following != nullptr && following->m_hWnd != m_hWnd) {
            following->SetFocus();
            return;
        }
    }
    PlaceCaret(next);
}

void COXMaskedEdit::UpdateWindowText(int caret)
{
    if (m_hWnd == nullptr)
        return;
    // SetWindowText re-enters OnSetText before it returns. The raised count sends that message to
    // the edit itself; otherwise the display text would be treated as new input.
    ++m_nSetTextSemaphor;
    SetWindowText(GetDisplayText());
    --m_nSetTextSemaphor;
    SetModify(TRUE);
    if (caret >= 0)
        PlaceCaretNext(caret);
}

BOOL COXMaskedEdit::IsPromptAcceptedInput() const
{
    POSITION pos = m_listData.GetHeadPosition();
    while (pos != nullptr) {
        const CMaskData* element = m_listData.GetNext(pos);
        if (element->IsInputData() && element->IsValidInput(m_chPromptSymbol))
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Window

void COXMaskedEdit::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    // Elements built before the control had a window could not be shown, so attaching to an
    // existing window draws them here.
    if (!IsCreatingThisWindow() && HasMask())
        UpdateWindowText(0);
}

void COXMaskedEdit::OnKeyDown(UINT ch, UINT, UINT)
{
    if (!HasMask() || IsReadOnly()) {
        Default();
        return;
    }
    const BOOL shift = ShiftDown();
    int start = 0;
    int end = 0;
    switch (ch) {
    case VK_DELETE: {
        GetSel(start, end);
        const int count = GetElementCount();
        if (start >= count)
            return;
        oxedit::DeleteForward(*this, start, end, count - 1);
        return;
    }
    case VK_HOME:
    case VK_RIGHT:
    case VK_DOWN:
        Default();
        // The edit moves the caret first, then it is snapped to an input. With Shift held the step
        // is skipped, since placing the caret would collapse the selection. With auto-tab, moving
        // right past the last input leaves the control.
        if (!shift) {
            GetSel(start, end);
            PlaceCaretNext(start);
        }
        return;
    case VK_LEFT:
    case VK_UP:
        Default();
        if (!shift) {
            GetSel(start, end);
            // Searching forward here would trap the caret: with ##/##, Left from 3 lands on the
            // slash at 2 and would return to 3. PrevInputPosition lets it rest at 2, and the next
            // Left reaches 1.
            PlaceCaret(PrevInputPosition(start));
        }
        return;
    case VK_INSERT: m_bInsertMode = !m_bInsertMode; return;
    default: Default(); return;
    }
}

void COXMaskedEdit::OnChar(UINT ch, UINT, UINT)
{
    if (!HasMask() || IsReadOnly()) {
        Default();
        return;
    }
    int start = 0;
    int end = 0;
    GetSel(start, end);
    const WCHAR c = static_cast<WCHAR>(ch);

    if (c >= 0x20) {
        if (start == end) {
            // A caret on a fixed element takes no character; the user hears the beep and the caret
            // moves on to the next input.
            if (IsInputElement(start)) {
                const int r = m_bInsertMode ? InsertInputChar(start, c) : SetInputChar(start, c);
                if (r >= 0) {
                    PlaceCaretNext(r + 1);
                    return;
                }
            }
            NotifyBadInput();
            PlaceCaretNext(start);
            return;
        }
        if (DeleteRange(start, end) == 0) {
            NotifyBadInput();
            PlaceCaretNext(start);
            return;
        }
        // Insertion is used in either mode, because the deletion has already closed the gap.
        // Typing 5 over the 12 of 12/34 first leaves 34, then gives 53/4. If the character is
        // refused, the deletion stands.
        const int r = InsertInputChar(start, c);
        if (r >= 0) {
            PlaceCaretNext(r + 1);
        } else {
            NotifyBadInput();
            PlaceCaretNext(start);
        }
        return;
    }

    if (c == VK_BACK) {
        oxedit::DeleteBack(*this, start, end);
        return;
    }
    // Other control characters go to the edit's own handling.
    Default();
}

void COXMaskedEdit::OnSetFocus(CWnd*)
{
    Default();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // Only a caret at the start or a fully selected text is redirected to the first input; another
    // selection is kept.
    if (start == 0 && (end == 0 || end == GetWindowTextLength()))
        PlaceCaretNext(0);
}

BOOL COXMaskedEdit::OnKillFocus()
{
    MaskedEditValidateInfo info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = MaskedEditValidate;
    info.bValid = 1;
    info.bDefaultValidation = 1;
    info.nPosition = 0;
    const HWND parent = ::GetParent(m_hWnd);
    // The record lives on the stack and the parent answers by writing into it, so the message must
    // be sent, not posted. A parent that ignores it leaves the content valid, subject to
    // OnValidate.
    if (parent != nullptr)
        ::SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(info.hdr.idFrom), reinterpret_cast<LPARAM>(&info));
    if (info.bValid) {
        if (!info.bDefaultValidation || OnValidate())
            return FALSE;
    }
    // The focus comes back first because OnSetFocus may place the caret itself, which would undo
    // the position chosen by the parent.
    SetFocus();
    NotifyBadInput();
    PlaceCaretNext(info.nPosition);
    // FALSE lets the reflected notification go on to the parent as well.
    return FALSE;
}

void COXMaskedEdit::OnLButtonDown(UINT, CPoint)
{
    // The click that enters an empty control is not passed to the edit, which would put the caret
    // under the mouse instead of at the first input.
    if (::GetFocus() != m_hWnd && IsInputEmpty()) {
        SetFocus();
        PlaceCaretNext(0);
        return;
    }
    Default();
}

LRESULT COXMaskedEdit::OnCut(WPARAM, LPARAM)
{
    if (!HasMask() || IsReadOnly())
        return Default();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    Default();
    // The selection was read before Default, which collapses it while removing the text from the
    // window. The elements still hold the old content and are now cut to match.
    DeleteRange(start, end);
    UpdateWindowText(start);
    return 0;
}

LRESULT COXMaskedEdit::OnClear(WPARAM wParam, LPARAM lParam)
{
    // Default acts on the message being handled, so for WM_CLEAR the edit deletes without touching
    // the clipboard.
    return OnCut(wParam, lParam);
}

LRESULT COXMaskedEdit::OnCopy(WPARAM, LPARAM)
{
    return Default();
}

LRESULT COXMaskedEdit::OnPaste(WPARAM, LPARAM)
{
    if (!HasMask() || IsReadOnly())
        return Default();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    Default();
    CString text;
    GetWindowText(text);
    if (IsPromptAcceptedInput()) {
        // A prompt that is also valid input (the digit 0 of the time fields)
        // cannot be dropped as "empty": that would shift the other digits.
        // The pasted text is poured position by position instead.
        FillInputPositions(StripLiterals(text), 0, TRUE);
    } else {
        // With ##/## and a space prompt, pasting 3 at position 3 of 12/ makes the spaces drop out
        // and the slash be refused by a digit input, leaving 12/3.
        FillInputPositions(text, 0, FALSE);
    }
    UpdateWindowText(-1);
    // The caret goes to the first empty input from the paste point on, or behind the last element
    // if none is left. PlaceCaret is used, so a paste that fills the mask does not trigger
    // auto-tab here.
    PlaceCaret(FirstEmptyPosition(start));
    return 0;
}

LRESULT COXMaskedEdit::OnSetText(WPARAM, LPARAM lParam)
{
    if (m_nSetTextSemaphor > 0 || !HasMask() || IsReadOnly())
        return Default();
    const CString stripped = StripLiterals(CString(reinterpret_cast<LPCWSTR>(lParam)));
    // Pouring is positional, so prompts in the text keep their places as empty inputs, and an
    // empty text clears all inputs. Data equal to the present content causes no redraw.
    if (stripped != GetInputData())
        FillInputPositions(stripped, 0, TRUE);
    return TRUE;
}
