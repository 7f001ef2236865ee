// The encoder's probe writes the values of its detail block in fixed English
// forms ("320 pixels", "2 channels", "1.23 MiB (1290240 bytes)",
// "00:00:06.000", "Progressive"). These show them in the current language, where the program
// shows them: the media information and the audio lines.
#pragma once

#include "external/wire/ProxyCommand.h"
#include "framework/str.h"

// The value in the words of the current language. A form this does not
// know (a name, a number, a unit) is shown as the encoder gave it.
CString ShownProbeText(const CString& text);

// A track's language as the file tags it, or empty where the tag names none:
// the codes for "undetermined", "unknown", "no language" and "uncoded" name
// no language a reader could use ("und" reads as a German word).
CString ShownLanguageCode(const CString& code);

// A track's format, channels and language, in the current language and
// joined by `separator`; a part the probe left empty, or a language that is
// none, is left out with its separator.
CString AudioTrackText(const ProxyAudioDetail& audio, const wchar_t* separator);
