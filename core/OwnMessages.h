// The records the program hands its own windows by message.
//
// Several private messages carry the address of a record in wParam or lParam
// (a notice on the sender's stack, a heap copy the handler frees). Any program
// of the desktop can send or post a window the same message with a number of
// its own, and a handler that reads it crashes or frees what it was never
// given. So each such record is held here, with its message, while it is on
// its way; a handler takes it from here before it reads it, and a number it
// does not find is never read. A record is taken once: a forged copy of a
// message in flight finds it gone.
#pragma once

#include <windows.h>

namespace OwnMessages {

// The record is on its way with `message`.
void Hold(const void* record, UINT message);
// Takes the record for the handler of `message`: true (and no longer held)
// only when the program made it for that message.
bool Take(const void* record, UINT message);
// Forgets the record, whether or not it was taken (a send has returned, a
// post failed).
void Drop(const void* record);

// Sends `message` with a record that stays held for the call only; wParam
// and lParam as given (one of them the record).
LRESULT Send(HWND window, UINT message, const void* record, WPARAM wParam, LPARAM lParam);
// Posts `message` with a record that stays held until its handler takes it;
// false (and nothing held) when it could not be posted: the caller still owns
// the record.
bool Post(HWND window, UINT message, const void* record, WPARAM wParam, LPARAM lParam);

// Requests whose numbers are the request itself (a row, a track): a control
// of the program's own asks its window to act on a row, and anyone can post
// the same numbers. Each request is held, by window, message and numbers,
// while it is on its way; its handler acts only on one it takes. A forged
// copy of a request in flight takes the place of the real one, so it is
// acted on once all the same.
bool PostRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool TakeRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace OwnMessages
