// Source paths the encoder process can open. The convert command carries its
// source paths in the ANSI code page, so a file whose name holds characters
// outside it (Japanese, Cyrillic, an emoji on a western system) is handed over
// under another name; so is a file whose path is longer than the commands'
// path fields hold (259 characters). The other name is its short 8.3 name when
// the volume keeps one, else a hard link in the program's temp folder, else a
// copy there. The item keeps its own path; the links and copies made are
// removed when the run ends.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "framework/str.h"

// The longest path the encoder's path fields hold: characters in the wide
// fields, bytes of the ANSI code page in the source paths of a convert command.
const int kEncoderPathMax = 259;

// Whether the path survives the trip through the ANSI code page unchanged.
bool IsAnsiSafePath(const CString& path);
// Whether the encoder can be handed the path as it is: it survives the ANSI
// code page and fits the commands' path fields.
bool IsEncoderSafePath(const CString& path);
// The path as the Win32 file functions take it at any length: a path of
// MAX_PATH characters or more is made full (separators doubled or "/", "."
// and ".." tidied as the system does) and gets the "\\?\" prefix (drive
// and UNC paths).
CString ExtendedLengthPath(const CString& path);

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
    // encoder-safe; otherwise an encoder-safe name of the same file, made once
    // per path and run. Empty, with the reason in *error, when there is none
    // (the file is gone, or the temp folder itself is not encoder-safe and
    // the short names are off). Without `mayCopy` no copy is made: a file
    // that is only read a little (probed) is not copied whole for it.
    CString PathForEncoder(const CString& path, CString* error = nullptr, bool mayCopy = true);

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
