/*
 * Finds the form that an English failure text was made from and builds the same sentence in the
 * current language. The forms of the program and of the encoder are joined into one table on first
 * use. Shown tries them in order, SplitForm and MatchFrom pull out the parts that stand at %1 to
 * %9, and the parts then go into the translated form, each shown in the language in its turn. A
 * text that fits no form comes back as it was, so the wording of a form and of the text made from
 * it must stay the same.
 */
#include "app/FailureReasons.h"

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/LanguageFile.h"
#include "external/wire/EncoderReasons.h"

namespace {

const wchar_t kSection[] = L"Failure Reasons";

// The order counts, for the first form that fits is taken. "the source is no longer there (it was
// 12 s long when it was added)" also fits the form after it, with "the source" as %1, so the
// narrower form has to stand first. A translation must give its parts the same numbers as the
// English form.
const FailureReasonForm kForms[] = {
    {kReasonNoEncoderRuns, L"no encoder process runs: EncoderProxy.exe could not be started"},
    {kReasonNoEncoderCameFree, L"no encoder process came free for it"},
    {kReasonNoProfile, L"no output profile is chosen"},
    {kReasonTaskNotTaken, L"the encoder process did not take the task"},
    {kReasonEncoderEnded, L"the encoder process ended during the task (exit code %1)"},
    {kReasonEncoderSaidNoMore, L"the encoder reported a failure and said no more"},
    {kReasonNotOnDvd, L"it was converted, but is on no DVD"},
    {kReasonSourceGone, L"the source is no longer there (it was %1 s long when it was added)"},
    {kReasonNamedSourceGone, L"%1 is no longer there (it was %2 s long when it was added)"},
    {kReasonSourceChanged,
     L"the source changed after it was added: it held %1 bytes written %2 and was %3 s long, and now holds %4 bytes "
     L"written %5; add it again to convert what it holds now"},
    {kReasonNamedSourceChanged,
     L"%1 changed after it was added: it held %2 bytes written %3 and was %4 s long, and now holds %5 bytes written "
     L"%6; add it again to convert what it holds now"},
    {kReasonOutputMissing, L"%1 is missing"},
    {kReasonOutputThereBefore, L"%1 was there before the task was handed out"},
    {kReasonOutputNotWhole, L"%1 was not written whole"},
    {kReasonOutputReplaced, L"%1 is no longer the file the encoder made"},
    {kReasonOutputSizeDiffers, L"%1 holds %2 bytes, the encoder wrote %3"},
    {kReasonNoOutputWritten, L"no file of %1 was written"},
    {kReasonOutputLostPicture, L"%1 holds no picture, though its source has one"},
    {kReasonOutputLostSound, L"%1 holds no sound, though its source has one"},
    {kReasonSourceNotFound, L"The source file cannot be found: %1"},
    {kReasonSourcePathTooLong, L"The source path is too long for the encoder (at most %1 characters): %2"},
    {kReasonEncoderChannelTaken,
     L"Another program took the channel of the encoder process, so the encoder could not be started. Please try "
     L"again."},
    {kReasonFileNotThere, L"the file is not there"},
    {kReasonFilePathTooLong,
     L"its path is too long to be opened here: move it to a folder with a shorter path, or give it a shorter name"},
    {kReasonFileNotSupported, L"the encoder cannot read it: it is no video or sound file, or it is damaged"},
    {kReasonFileNotReadBecause, L"the encoder cannot read it: %1"},
    {kReasonFileNeedsDecoder, L"no decoder here reads its picture or sound"},
    {kReasonFileProbeFailed, L"the encoder process failed while it read the file"},
    {kReasonNoPictureForProfile,
     L"it has no picture, and the chosen profile makes video: choose a sound profile for it"},
};

// The program's forms, then the encoder's, each in its table's order.
class Forms {
public:
    Forms() : m_all(std::begin(kForms), std::end(kForms))
    {
        // Reserved whole: the forms point into these texts.
        m_texts.reserve(sizeof kEncoderReasonForms / sizeof kEncoderReasonForms[0]);
        for (const EncoderReasonForm& form : kEncoderReasonForms) {
            // With -1 as the input length the count includes the closing null: "abc" gives 4, and
            // the string gets 3 characters. A count of 0 means that the conversion failed, and the
            // text stays empty.
            const int length = ::MultiByteToWideChar(CP_UTF8, 0, form.english, -1, nullptr, 0);
            std::wstring text(length > 0 ? length - 1 : 0, L'\0');
            if (length > 1)
                ::MultiByteToWideChar(CP_UTF8, 0, form.english, -1, &text[0], length);
            m_texts.push_back(text);
            m_all.push_back(FailureReasonForm{form.key, m_texts.back().c_str()});
        }
    }
    const std::vector<FailureReasonForm>& All() const { return m_all; }

private:
    // Owns the characters that the encoder's forms in m_all point to. A copied Forms would still
    // point into the texts of the first one, so the object is kept as the single static in
    // AllForms.
    std::vector<std::wstring> m_texts;
    std::vector<FailureReasonForm> m_all;
};

const std::vector<FailureReasonForm>& AllForms()
{
    // Built at the first call and not changed afterwards, so the pointers handed out stay good
    // until the program ends.
    static const Forms forms;
    return forms.All();
}

// A reason's parts nest (the encoder's "source x: cannot open: y"); a bound
// keeps a strange text from recursing deeply.
const int kMaxDepth = 4;

// A form split at its placeholders: literal pieces, and between them the
// number of the part that stands there (1 to 9).
struct Piece {
    // A piece is one or the other: a literal has part 0, a placeholder has an empty literal.
    // MatchFrom tells them apart by this.
    CString literal;
    int part = 0;
};

// "%1 holds %2 bytes, the encoder wrote %3" gives part 1, " holds ", part 2, " bytes, the encoder
// wrote ", part 3. A percent sign without a digit from 1 to 9 after it stays literal text. Looking
// at p[1] is within bounds, since at the last character it is the closing null.
std::vector<Piece> SplitForm(const wchar_t* form)
{
    std::vector<Piece> pieces;
    CString literal;
    for (const wchar_t* p = form; *p != L'\0'; ++p) {
        if (p[0] == L'%' && p[1] >= L'1' && p[1] <= L'9') {
            if (!literal.IsEmpty())
                pieces.push_back(Piece{literal, 0});
            literal.Empty();
            pieces.push_back(Piece{CString(), p[1] - L'0'});
            ++p;
        } else {
            literal += *p;
        }
    }
    if (!literal.IsEmpty())
        pieces.push_back(Piece{literal, 0});
    return pieces;
}

// Matches text[at...] against pieces[index...]; each part takes at least one
// character, and the shortest that lets the rest match.
bool MatchFrom(const CString& text, int at, const std::vector<Piece>& pieces, size_t index, CString* parts)
{
    // The text must end where the form ends; otherwise a form would fit a text that only begins
    // like it.
    if (index == pieces.size())
        return at == text.GetLength();
    const Piece& piece = pieces[index];
    if (piece.part == 0) {
        const int length = piece.literal.GetLength();
        if (text.GetLength() - at < length || text.Mid(at, length) != piece.literal)
            return false;
        return MatchFrom(text, at + length, pieces, index + 1, parts);
    }
    // A part at the end has no literal to stop it, so it takes all that is left, but at least one
    // character.
    if (index + 1 == pieces.size()) {
        if (at >= text.GetLength())
            return false;
        parts[piece.part] = text.Mid(at);
        return true;
    }
    // Two parts side by side cannot be told apart: forms never have them.
    const CString& next = pieces[index + 1].literal;
    if (next.IsEmpty())
        return false;
    // Searching from at + 1 leaves the part at least one character. When the rest does not fit,
    // the next place is tried: in "a is missing b is missing" the first " is missing" leaves text
    // over, so "%1 is missing" takes the second, and part 1 becomes "a is missing b".
    for (int found = text.Find(next, at + 1); found >= 0; found = text.Find(next, found + 1)) {
        parts[piece.part] = text.Mid(at, found - at);
        if (MatchFrom(text, found, pieces, index + 1, parts))
            return true;
    }
    return false;
}

// The whole text has depth 0 and each nested part one more. Depths 0 to 4 are translated; at depth
// 5 the English text is returned as it is.
CString Shown(const CString& english, int depth)
{
    if (english.IsEmpty() || depth > kMaxDepth)
        return english;
    for (const FailureReasonForm& form : AllForms()) {
        // Indexed by the placeholder's digit, so entry 0 stays empty. The array is new for each
        // form, so parts left by a failed match do not reach the next one.
        CString parts[10];
        if (!MatchFrom(english, 0, SplitForm(form.english), 0, parts))
            continue;
        const CString words = GetLanguageSectionString(kSection, form.key, form.english);
        CString shown;
        // Goes through the translated words, not the English ones, so a translation may put its
        // parts in another order.
        for (int i = 0; i < words.GetLength(); ++i) {
            const wchar_t ch = words[i];
            if (ch == L'%' && i + 1 < words.GetLength() && words[i + 1] >= L'1' && words[i + 1] <= L'9') {
                const CString& part = parts[words[i + 1] - L'0'];
                // A part that ShownDecimal changes goes in as a number. Any other part may be a
                // reason itself: in "the encoder cannot read it: the file is not there" part 1 has
                // a form of its own and is translated too.
                const CString number = ShownDecimal(part);
                shown += number != part ? number : Shown(part, depth + 1);
                ++i;
            } else {
                shown += ch;
            }
        }
        return shown;
    }
    return english;
}

}  // namespace

// The array belongs to this code and must not be freed. count must not be null.
const FailureReasonForm* FailureReasonForms(size_t* count)
{
    *count = AllForms().size();
    return AllForms().data();
}

// The placeholders are still in the returned form. An unknown key gives an empty string; if two
// forms had the same key, the program's would come before the encoder's.
CString FailureReasonEnglish(int key)
{
    for (const FailureReasonForm& form : AllForms())
        if (form.key == key)
            return form.english;
    return CString();
}

// Takes the finished English text, with its parts already filled in. An empty text comes back
// empty.
CString ShownFailureReason(const CString& english)
{
    return Shown(english, 0);
}
