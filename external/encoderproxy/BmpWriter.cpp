#include "external/encoderproxy/BmpWriter.h"

#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

bool WriteFrameAsBmp(const AVFrame* frame, int width, int height, const WCHAR* path, std::string* error)
{
    if (width <= 0 || height <= 0) {
        width = frame->width;
        height = frame->height;
    }
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                                     AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws) {
        *error = "cannot convert the picture";
        return false;
    }
    const int stride = (width * 3 + 3) & ~3;  // BMP rows are padded to 4 bytes
    std::vector<uint8_t> pixels(size_t(stride) * height);
    // Bottom-up: start at the last row and walk backwards.
    uint8_t* dst[4] = {pixels.data() + size_t(stride) * (height - 1), nullptr, nullptr, nullptr};
    int dstStride[4] = {-stride, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(sws);

    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    ih.biSize = sizeof ih;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = DWORD(pixels.size());
    fh.bfType = 0x4D42;  // "BM"
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;

    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "cannot create the picture file";
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, &fh, sizeof fh, &written, nullptr) && written == sizeof fh
        && WriteFile(file, &ih, sizeof ih, &written, nullptr) && written == sizeof ih
        && WriteFile(file, pixels.data(), DWORD(pixels.size()), &written, nullptr) && written == pixels.size();
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(path);
        *error = "cannot write the picture file";
    }
    return ok;
}
