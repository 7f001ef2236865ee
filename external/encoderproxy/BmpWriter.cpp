/*
 * Turns a decoded frame into a 24-bit BMP on disk. The frame becomes tightly packed BGR rows,
 * those are rotated, and the result is copied upside down into padded rows. The headers are filled
 * last because a quarter turn swaps the width and height they carry.
 */
#include "external/encoderproxy/BmpWriter.h"

#include <cstring>
#include <vector>

#include "external/encoderproxy/RgbPicture.h"

std::vector<uint8_t> TurnPixels(const std::vector<uint8_t>& pixels, int bytesPerPixel, int* width, int* height,
                                int rotation)
{
    const int w = *width, h = *height;
    // Any other angle, 0 included, hands the pixels back unturned and leaves the sizes alone.
    if (rotation != 90 && rotation != 180 && rotation != 270)
        return pixels;
    std::vector<uint8_t> turned(pixels.size());
    const int tw = rotation == 180 ? w : h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int tx, ty;
            // With w = 3 and h = 2, a turn of 90 sends the top left pixel (0, 0) to tx = 1, ty =
            // 0, the top right corner of the 2 by 3 result.
            if (rotation == 90) {
                tx = h - 1 - y;
                ty = x;
            } else if (rotation == 270) {
                tx = y;
                ty = w - 1 - x;
            } else {
                tx = w - 1 - x;
                ty = h - 1 - y;
            }
            std::memcpy(&turned[(size_t(ty) * tw + tx) * bytesPerPixel], &pixels[(size_t(y) * w + x) * bytesPerPixel],
                        size_t(bytesPerPixel));
        }
    }
    if (rotation != 180) {
        *width = h;
        *height = w;
    }
    return turned;
}

bool WriteFrameAsBmp(const AVFrame* frame, const AVCodecParameters* stream, int rotation, const WCHAR* path,
                     std::string* error)
{
    int width = frame->width, height = frame->height;
    std::vector<uint8_t> packed;
    RgbPicture rgb(AV_PIX_FMT_BGR24, "bicubic");
    if (!rgb.Convert(frame, stream, width, height, &packed, error))
        return false;
    packed = TurnPixels(packed, 3, &width, &height, rotation);

    // Bottom-up rows, each padded to 4 bytes.
    const int stride = (width * 3 + 3) & ~3;
    // A width of 5 has 15 bytes of pixels and a stride of 16; the vector starts zeroed, so the
    // spare byte is 0.
    std::vector<uint8_t> pixels(size_t(stride) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[size_t(stride) * (height - 1 - y)], &packed[size_t(y) * width * 3], size_t(width) * 3);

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
    // A short write counts as a failure too, and the first failure skips the writes after it.
    bool ok = WriteFile(file, &fh, sizeof fh, &written, nullptr) && written == sizeof fh &&
              WriteFile(file, &ih, sizeof ih, &written, nullptr) && written == sizeof ih &&
              WriteFile(file, pixels.data(), DWORD(pixels.size()), &written, nullptr) && written == pixels.size();
    // Closed before the delete below: opened with share mode 0, the file could not be deleted
    // while this handle is open.
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(path);
        *error = "cannot write the picture file";
    }
    return ok;
}
