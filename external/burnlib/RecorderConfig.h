// Settings of the image recorder: the device, its medium, where the image
// goes, and the failures tests inject. Read from an ini file (UTF-8) whose
// keys environment variables FOXIMG_<KEY> override; see README.md.
// Portable: no Win32 here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace burnlib {

struct MediumKind {
    uint16_t code;
    const char* name;
    bool rewritable;
    bool dualLayer;
};
// The type codes the recorder knows; nullptr for an unknown code.
const MediumKind* mediumKindByCode(uint16_t code);
const MediumKind* mediumKindByName(const std::string& name);

struct MediumSpec {
    bool present = true;
    uint16_t type = 10;  // DVD+RW
    std::string name;    // shown name; empty: the type's name
    int32_t status = 0;
    uint64_t capacity = 4700372992ull;
    uint64_t used = 0;
    std::vector<int32_t> speedsKB{3324, 5540, 11080, 22160};  // ascending

    // Identifies the described disc: when the settings describe another disc,
    // the kept state no longer applies (another disc was "inserted").
    std::string signature() const;
};

struct RecorderConfig {
    bool devicePresent = true;
    char16_t driveLetter = u'I';
    // As the burn and drive windows show it: "I: Movalto ISO Image Writer",
    // "I ISO Image Writer Movalto 1.0".
    std::string vendor = "Movalto";
    std::string product = "ISO Image Writer";
    std::string revision = "1.0";
    int32_t maxReadKB = 22160;
    uint32_t capsLow = 0x200000 | 0x400000 | 0x4000000 | 0x1000000 | 0x2000000;
    uint32_t capsHigh = 0x2000;
    MediumSpec medium;

    std::string imagePath;  // empty: <library folder>\burn\disc.iso
    std::string stateFile;  // empty: <library folder>\ImageRecorder.state
    std::string callLog;    // empty: <library folder>\ImageRecorder.log
    bool callLogOff = false;
    uint32_t paceKBps = 0;  // 0: as fast as the files go
    uint32_t eraseMs = 0;

    // Failure injection.
    std::string failCall;  // name of a library function that fails
    int32_t failCode = 0x10FF;
    int32_t failAtPercent = -1;  // a burn or erase ends with an error here
    std::string failText = "Write error at the injected position";
    int32_t verifyErrors = 0;    // files corrupted in the image before verifying
    uint32_t slowAbortMs = 0;    // a requested abort takes effect this much later
    int32_t holdAtPercent = -1;  // a burn waits here for Abort (at most holdMaxMs)
    uint32_t holdMaxMs = 30000;
    uint32_t holdInVerify = 0;  // 1: verifying waits at its start for <image>.release or Abort

    std::vector<std::string> problems;  // values that could not be used
};

// Parses the ini text; env(key, value) returns true with an override for a
// key (the caller maps it to FOXIMG_<KEY>). Unknown keys and bad values are
// listed in problems and leave the default.
RecorderConfig parseRecorderConfig(const std::string& iniText,
                                   const std::function<bool(const std::string&, std::string&)>& env);

// The kept state of the medium (written after burns and erases).
struct MediumState {
    std::string signature;
    uint16_t type = 0;
    int32_t status = 0;
    uint64_t capacity = 0;
    uint64_t used = 0;
    std::string label;
};
bool parseMediumState(const std::string& text, MediumState& out);
std::string formatMediumState(const MediumState& s);

}  // namespace burnlib
