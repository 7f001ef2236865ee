// ConvertJob: a convert command (PROXY_CMD_CONVERT) read and checked, in the
// terms the conversion works with.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "external/encoderproxy/CodecTable.h"
#include "external/wire/ProxyCommand.h"

struct ConvertJob {
    // Inputs: one, or several to be combined into one output (in order).
    std::vector<std::string> inputs;      // FFmpeg paths
    std::vector<std::string> inputNames;  // as given, for log lines
    WCHAR outputFile[MAX_PATH] = {0};
    std::string outputPath;  // FFmpeg path
    std::string outputName;  // as given, for log lines

    const ContainerFormat* container = nullptr;
    const CodecFormat* video = nullptr;  // nullptr: no video stream
    const CodecFormat* audio = nullptr;  // nullptr: no audio stream
    std::string formatText, videoText, audioText;

    int outWidth = 0, outHeight = 0;  // the output frame
    int picWidth = 0, picHeight = 0;  // the picture inside it; 0 fits the source
    bool crop = false;
    int cropWidth = 0, cropHeight = 0, cropLeft = 0, cropTop = 0;
    double frameAspect = 0;  // display aspect of the frame; 0: square pixels
    bool fixedRate = false;
    int rateNum = 0, rateDen = 1;  // when fixedRate
    double sourceFps = 0;          // the probe's rate, used when the stream has none
    int64_t videoBitrate = 0, audioBitrate = 0;
    int sampleRate = 0, channels = 0;  // 0: the source's
    double volume = 1.0;
    bool deinterlace = false;
    int threads = 0;

    bool trim = false;
    double start = 0, end = 0;  // seconds from the file's origin

    WCHAR overlayFile[MAX_PATH] = {0};  // empty: no overlay

    bool subtitles = false;
    std::string subtitlePath, fontFolder;
    WCHAR fontFile[MAX_PATH] = {0};
    int subTransparency = 0, subSize = 16;
    uint8_t subRed = 255, subGreen = 255, subBlue = 255;

    int audioStreamId = -1;
    bool splitVob = false;
    int splitSeconds = 0;
    std::vector<std::pair<std::string, std::string>> metadata;
};

// Reads the command. False with a reason when it cannot be served: no input,
// no output, a format or codec the table does not know, or sizes that make no
// picture.
bool ReadConvertJob(const ProxyConvertBody& body, ConvertJob* job, std::string* reason);
