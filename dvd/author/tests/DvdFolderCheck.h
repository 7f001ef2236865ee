// Reads an authored DVD-Video folder through libdvdread (a DVD reader) and
// checks it the way a player would rely on it: the IFO tables, every
// navigation pack against VOBU_ADMAP and the cell address table, cell and
// chain times, the search information and the time maps.
#pragma once

#include <string>
#include <vector>

struct DvdTitleCheck {
    int nTitleSet = 0;
    int nVtsTitle = 0;
    int nChapters = 0;
    int nCells = 0;
    double dSeconds = 0;                     // chain playback time
    std::vector<double> chapterStarts;       // seconds from the title start
    std::vector<unsigned char> postCommand;  // first post-command of the chain
};

struct DvdTitleSetCheck {
    int nVobus = 0;
    int nVobFiles = 0;
    unsigned nVideoAttributes = 0;                  // of the titles
    std::vector<std::vector<unsigned char>> audio;  // 8 attribute bytes per track
    // Menus: their VOBUs, video attributes, languages and the entry byte of each chain.
    int nMenuVobus = 0;
    unsigned nMenuVideoAttributes = 0;
    std::vector<std::string> menuLanguages;
    std::vector<unsigned char> menuEntries;
};

struct DvdCheckReport {
    std::vector<std::string> failures;    // broken rules, one line each
    std::vector<std::string> complaints;  // what libdvdread logged while reading
    std::vector<DvdTitleCheck> titles;
    std::vector<DvdTitleSetCheck> titleSets;
    std::string provider;
    std::vector<unsigned char> firstPlay;  // first pre-command of the first-play chain
    bool Ok() const { return failures.empty() && complaints.empty(); }
    std::string Text() const;
};

DvdCheckReport CheckDvdFolder(const std::string& folder);
