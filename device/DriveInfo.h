// The console drive's capacity as a pie of used and free space with a
// legend of the three numbers.
#pragma once

#include "framework/ctrl.h"
#include "framework/str.h"
#include "framework/wnd.h"

#include <cstdint>
#include <vector>

namespace driveinfo {

constexpr COLORREF kBackground = 0xF0F2F3;
constexpr COLORREF kUsedColour = 0xFF4242;
constexpr COLORREF kFreeColour = 0xFF14FF;

// "<caption>: %2.2f GB|MB|KB": GB above 0x40000000 bytes, MB above
// 0x100000, KB otherwise; the number is the next smaller unit / 1024.
CString SizeText(const wchar_t* caption, uint64_t bytes);

struct Slice {
    COLORREF colour;
    bool whole;  // the slice is the whole disc: draw a circle
    POINT start;
    POINT end;
};

struct Pie {
    RECT area;  // the client rectangle shrunk by 1, filled with kBackground
    POINT centre;
    int radius = 0;
    std::vector<Slice> slices;  // used, then free; empty ones left out
};

// The pie for a client rectangle. Nothing but the background when the
// capacity is 0. Fractions come from whole megabytes, or from bytes when the
// capacity is under one megabyte.
Pie LayOutPie(const RECT& client, uint64_t used, uint64_t capacity, uint64_t freeBytes);

}  // namespace driveinfo

class CDriveInfo : public CStatic {
public:
    CDriveInfo() = default;

    // Stores the path, queries its drive and repaints.
    void SetPath(const wchar_t* path);
    const CString& GetPath() const { return m_path; }
    uint64_t GetUsed() const { return m_used; }
    uint64_t GetCapacity() const { return m_capacity; }
    uint64_t GetFree() const { return m_free; }

    // Pie then legend into a device context of the control's client size;
    // nothing when the path is empty.
    void Draw(HDC dc, const RECT& client);

protected:
    // All three 0 when the drive cannot be asked.
    virtual void QueryDriveSpace();
    afx_msg void OnPaint();

    CString m_path;
    uint64_t m_used = 0;
    uint64_t m_capacity = 0;
    uint64_t m_free = 0;

    DECLARE_MESSAGE_MAP()
};
