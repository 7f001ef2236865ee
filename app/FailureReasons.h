// The reasons a task fails are written in English, in the log's words: the
// program's own, and the encoder's, which come over the wire as text. The
// end of a run shows each one in the current language.
#pragma once

#include <cstddef>

#include "framework/str.h"

// A known reason: its key in section "Failure Reasons" of the language file
// and its English form, where %1 to %9 stand for the parts that vary (a name,
// a number, the encoder's own words) in the order they appear.
struct FailureReasonForm {
    int key;
    const wchar_t* english;
};

// The known forms, the program's own and the encoder's, the more particular
// of two that could both match first.
const FailureReasonForm* FailureReasonForms(size_t* count);

// The English form with this key: the words a reason of the program's own is
// kept in. Empty for a key that has no form.
CString FailureReasonEnglish(int key);

// The reason in the current language: the first form it matches, written as
// the language file words that form, with the varying parts put in; a part
// that is itself a known reason or a number is shown in the current language
// too. A reason of no known form is shown as it is.
CString ShownFailureReason(const CString& english);
