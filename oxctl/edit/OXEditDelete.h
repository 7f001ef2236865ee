// Deleting keys shared by the edits that keep literal characters between
// their input: Delete and Backspace skip over literals until they reach
// input to remove. `Edit` has DeleteRange(start, end), answering how many
// input characters went, and UpdateWindowText(caret).
#pragma once

namespace oxedit {

// Deletes [start, end); while that range holds no input it moves one place
// by `step` (forward while its end is at most `last`, back while its start
// is above 0). The text is then shown with the caret at the range's start.
template <class Edit>
void DeleteSliding(Edit& edit, int start, int end, int step, int last)
{
    int deleted = edit.DeleteRange(start, end);
    while (deleted == 0 && (step > 0 ? end <= last : start > 0)) {
        start += step;
        end += step;
        deleted = edit.DeleteRange(start, end);
    }
    if (deleted > 0)
        edit.UpdateWindowText(start);
}

// Delete: the selection, or the next input character up to `last`.
template <class Edit>
void DeleteForward(Edit& edit, int start, int end, int last)
{
    if (start == end)
        end = start + 1;
    DeleteSliding(edit, start, end, 1, last);
}

// Backspace: the selection, or the input character before the caret.
template <class Edit>
void DeleteBack(Edit& edit, int start, int end)
{
    if (start == end) {
        if (start == 0)
            return;
        --start;
    }
    DeleteSliding(edit, start, end, -1, 0);
}

}  // namespace oxedit
