// Helpers of the authoring tests: media paths, scratch folders, tools run
// as child processes, and one-call authoring.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvd/author/AplAuthor.h"

std::string MediaPath(const std::string& name);

// A scratch folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a shell command; returns its exit status and fills *pOut with stdout (and stderr with 2>&1).
int RunCommand(const std::string& command, std::string* pOut);
std::string Quote(const std::string& s);

double ProbeSeconds(const std::string& path);
long ProbeVideoFrames(const std::string& path);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void CopyFile(const std::string& from, const std::string& to);
std::vector<std::string> ListFolder(const std::string& path);

struct TitleSpec {
    std::string file;
    int nDuration = 0;
};

// Authors the title sets as the DVD flow does: each title jumps to the next,
// the last ends playback; chapters every nChapter seconds.
AuthorResult AuthorFolder(const std::string& folder, const std::vector<std::vector<TitleSpec>>& sets, int nChapter,
                          bool bSplit = false, uint32_t nPartSectors = 0);
