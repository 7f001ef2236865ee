// Source paths the encoder process can open. The convert command carries its
// source paths in the ANSI code page, so a file whose name holds characters
// outside it (Japanese, Cyrillic, an emoji on a western system) is handed over
// under another name: its short 8.3 name when the volume keeps one, else a hard
// link in the program's temp folder, else a copy there. The item keeps its own
// path; the links and copies made are removed when the run ends.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "framework/str.h"

// Whether the path survives the trip through the ANSI code page unchanged.
bool IsAnsiSafePath(const CString& path);

class EncoderPathAliases {
public:
    // The ways of naming a file otherwise, tried in this order; tests turn
    // some off to reach the later ones.
    enum Way : unsigned { kShortName = 1, kHardLink = 2, kCopy = 4, kAllWays = 7 };

    // tempFolder: where links and copies go (ends with a backslash or not).
    explicit EncoderPathAliases(const CString& tempFolder, unsigned ways = kAllWays);
    ~EncoderPathAliases();
    EncoderPathAliases(const EncoderPathAliases&) = delete;
    EncoderPathAliases& operator=(const EncoderPathAliases&) = delete;

    // The path to give the encoder for `path`: the path itself when it is
    // ANSI-safe; otherwise an ANSI-safe name of the same file, made once per
    // path and run. Empty, with the reason in *error, when there is none
    // (the file is gone, or the temp folder itself is not ANSI-safe and the
    // short names are off).
    CString PathForEncoder(const CString& path, CString* error = nullptr);

    // Deletes every link and copy made (the encoder processes must have
    // closed them); the short names need nothing. Safe to call twice.
    void RemoveAll();

    // The links and copies now in the temp folder.
    std::vector<CString> MadeFiles() const;

private:
    CString ShortName(const CString& path) const;
    CString NewAliasName(const CString& path);

    CString m_tempFolder;
    unsigned m_ways;
    unsigned m_counter = 0;
    mutable CRITICAL_SECTION m_lock;  // the run's worker asks; the window removes
    std::map<CString, CString> m_given;
    std::vector<CString> m_made;
};
