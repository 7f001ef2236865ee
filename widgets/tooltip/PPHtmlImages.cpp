// What the drawer draws besides text: bitmaps, icons and cells of image
// strips (also animated), tiled table backgrounds, and the hyperlinks with
// the hovered link and clicks.
#include "widgets/tooltip/PPHtmlDrawer.h"

#include <algorithm>
#include <cwchar>

#include "framework/app.h"
#include "widgets/HyperLink.h"
#include "widgets/WidgetHooks.h"

namespace {

// Takes the sum in 64 bits and cuts it to plus or minus 16777216, so later int additions to a
// coordinate cannot overflow. For example, x at 16777200 plus a picture of 1024 gives 16778224,
// which comes back as 16777216.
int ClampLayout(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -CPPHtmlDrawer::kMaxLayout, CPPHtmlDrawer::kMaxLayout));
}

// A library named by markup is opened as data: its code never runs.
class ResourceLibrary {
public:
    // An empty path or a failed load leaves the module null, so callers must test Get() before
    // they load from it.
    explicit ResourceLibrary(const CString& path)
    {
        if (!path.IsEmpty())
            m_module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    // Pictures loaded from the library outlive it: LoadImageW without LR_SHARED makes separate
    // objects, so the library can be closed as soon as the load returns.
    ~ResourceLibrary()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    ResourceLibrary(const ResourceLibrary&) = delete;
    ResourceLibrary& operator=(const ResourceLibrary&) = delete;
    HMODULE Get() const { return m_module; }

private:
    HMODULE m_module = nullptr;
};

// A bitmap or icon the drawer loaded (deleted with it), or one that markup
// handed over by value (never deleted).
class LoadedImage {
public:
    LoadedImage() = default;
    ~LoadedImage()
    {
        if (m_owned && m_bitmap)
            DeleteObject(m_bitmap);
        if (m_owned && m_icon)
            DestroyIcon(m_icon);
    }
    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;

    // One ownership flag serves both kinds of handle, and a setter does not release what was there
    // before. An object is therefore meant to receive one picture, once.
    void SetBitmap(HBITMAP bitmap, bool owned) { m_bitmap = bitmap, m_owned = owned; }
    void SetIcon(HICON icon, bool owned) { m_icon = icon, m_owned = owned; }
    HBITMAP Bitmap() const { return m_bitmap; }
    HICON Icon() const { return m_icon; }

private:
    HBITMAP m_bitmap = nullptr;
    HICON m_icon = nullptr;
    bool m_owned = false;
};

// GetObjectType gives 0 for a number that is no GDI object, so a made-up value fails here, and so
// does a live font or brush.
bool IsLiveBitmap(HANDLE handle)
{
    return handle && GetObjectType(handle) == OBJ_BITMAP;
}

// GetIconInfo fails for a handle that is no icon or cursor. On success it creates two bitmaps that
// belong to the caller, so both are deleted here or each check would leak them. A monochrome icon
// has no colour bitmap, hence the separate tests.
bool IsLiveIcon(HANDLE handle)
{
    ICONINFO info = {};
    if (!handle || !GetIconInfo(static_cast<HICON>(handle), &info))
        return false;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return true;
}

// Turns a width or height attribute into pixels: 150 percent of 32 gives 48, while a plain 48
// stays 48 whatever the size. MulDiv answers -1 on overflow, which the clamp turns into 0, and a
// 2000 pixel bitmap at 100 percent is held to 1024.
int Scaled(int size, int value, BOOL percent)
{
    const int scaled = percent ? MulDiv(size, value, 100) : value;
    return std::clamp(scaled, 0, CPPHtmlDrawer::kMaxImageExtent);
}

}  // namespace

// ---------------------------------------------------------------------------
// Images

DWORD CPPHtmlDrawer::ParseImageStyle(const CString& value) const
{
    // Each letter adds a flag, so "gs" means gray with a shadow. Order and repeats do not matter,
    // unknown letters are skipped, and capitals do not match.
    DWORD flags = 0;
    for (int i = 0; i < value.GetLength(); ++i) {
        switch (value[i]) {
        case L'g': flags |= CPPDrawManager::IMAGE_FX_GRAY; break;
        case L'd': flags |= CPPDrawManager::IMAGE_FX_DARKEN; break;
        case L'l': flags |= CPPDrawManager::IMAGE_FX_LIGHTEN; break;
        // With both offsets at 0 the shadow would lie right behind the picture, so the flag is
        // left out.
        case L's':
            if (m_imageShadowDx != 0 || m_imageShadowDy != 0)
                flags |= m_imageShadowSoft ? CPPDrawManager::IMAGE_FX_SOFT_SHADOW : CPPDrawManager::IMAGE_FX_SHADOW;
            break;
        default: break;
        }
    }
    return flags;
}

// Attributes are applied in the order they are written, so a repeated one overrides the earlier
// value. Sizes are only read here; Scaled limits them once the picture's own size is known.
void CPPHtmlDrawer::ParseImageAttributes(const CString& attributes, HtmlImageSpec& spec)
{
    ForEachAttribute(attributes, [&](const CString& name, const CString& value) {
        // The last character decides between percent and pixels. For a percentage, ParseLength
        // gets 100 as its default instead of the current value, so an earlier pixel size cannot
        // leak into it.
        auto length = [&](int& out, BOOL& percent) {
            percent = !value.IsEmpty() && value[value.GetLength() - 1] == L'%';
            out = ParseLength(value, percent ? 100 : out, FALSE);
        };
        if (name == L"index") {
            spec.index = ParseLength(value, spec.index, FALSE);
        } else if (name == L"idres") {
            spec.idres = ParseLength(value, 0, FALSE);
        } else if (name == L"iddll") {
            spec.iddll = ParseLength(value, 0, FALSE);
        } else if (name == L"srcdll") {
            // An empty value keeps a library named earlier in the same tag; "file" follows the
            // same rule.
            if (!value.IsEmpty())
                spec.srcdll = value;
        } else if (name == L"file") {
            if (!value.IsEmpty())
                spec.file = value;
        } else if (name == L"handle") {
            // GDI and USER handles are 32-bit values, written signed or not.
            const wchar_t* v = value;
            // The sign is taken off by hand so that the digits can be read as unsigned. Base 0
            // lets the number be decimal or, with 0x in front, hexadecimal.
            const bool negative = *v == L'-';
            if (*v == L'-' || *v == L'+')
                ++v;
            const unsigned long long n = std::wcstoull(v, nullptr, 0);
            // Cutting to 32 bits makes both spellings of a handle meet: "-10" becomes 0xFFFFFFF6,
            // the same as 4294967286. The casts on the next line then widen it with zeros, not
            // with the sign.
            const UINT32 bits = static_cast<UINT32>(negative ? 0 - n : n);
            spec.handle = static_cast<INT_PTR>(static_cast<ULONG_PTR>(bits));
        } else if (name == L"mask") {
            // Naming the attribute is enough to switch the mask on. ParseColor would not do here:
            // while disabled it returns the disabled colour, and the wrong pixels would become
            // transparent.
            spec.useMask = TRUE;
            spec.maskColor = ParseColorValue(value, spec.maskColor);
        } else if (name == L"style") {
            // Sets the hovered look too, so a "hotstyle" must come after "style" to have an
            // effect; written before it, it is overwritten.
            spec.style = spec.hotStyle = ParseImageStyle(value);
        } else if (name == L"hotstyle") {
            spec.hotStyle = ParseImageStyle(value);
        } else if (name == L"cx") {
            // 0 means not given; DrawImage then derives this side from the other one or from the
            // bitmap.
            spec.cx = std::clamp(ParseLength(value, 0, FALSE), 0, kMaxExtent);
        } else if (name == L"cy") {
            spec.cy = std::clamp(ParseLength(value, 0, FALSE), 0, kMaxExtent);
        } else if (name == L"width") {
            length(spec.width, spec.widthPercent);
        } else if (name == L"height") {
            length(spec.height, spec.heightPercent);
        } else if (name == L"speed") {
            // A speed of 0 means a still picture, and negative values are treated the same way.
            spec.speed = std::max(ParseLength(value, 0, FALSE), 0);
        }
    });
}

// The old list is destroyed unless the same handle is passed again, which would otherwise leave
// the drawer with a dead list. The cell size is cached for DrawImage and stays 0 x 0 when it
// cannot be read.
void CPPHtmlDrawer::SetImageList(HIMAGELIST list)
{
    if (m_imageList && m_imageList != list)
        ImageList_Destroy(m_imageList);
    m_imageList = list;
    m_imageListCx = m_imageListCy = 0;
    if (list && !ImageList_GetIconSize(list, &m_imageListCx, &m_imageListCy))
        m_imageListCx = m_imageListCy = 0;
}

// Frees the previous module only if the drawer loaded it itself and it is not the one being set.
void CPPHtmlDrawer::SetResourceModule(HINSTANCE module)
{
    if (m_resourceModule && m_ownsResourceModule && m_resourceModule != module)
        FreeLibrary(m_resourceModule);
    m_resourceModule = module;
    m_ownsResourceModule = FALSE;
}

BOOL CPPHtmlDrawer::LoadResourceModule(LPCWSTR path)
{
    HINSTANCE module = path && *path
                           ? LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)
                           : nullptr;
    // SetResourceModule clears the ownership flag, so the flag has to be set after this call. When
    // loading fails, the previous module is dropped all the same and the drawer is left with none.
    SetResourceModule(module);
    m_ownsResourceModule = module != nullptr;
    return module != nullptr;
}

// Both passes run this whole path: find a source, load it, work out the size, wrap if needed, then
// move x by the picture's width. Only the drawing pass paints and adds link areas. A picture that
// cannot be loaded returns early and takes no room on the line.
void CPPHtmlDrawer::DrawImage(int id, const CString& attributes, int& x, int& y, SIZE& size)
{
    HtmlImageSpec spec;
    ParseImageAttributes(attributes, spec);
    // An image-list cell is the one picture that needs no source of its own.
    const bool named = spec.idres != 0 || spec.iddll != 0 || spec.handle != 0 || !spec.file.IsEmpty();
    // An "ilst" tag has two forms: with a source it is a bitmap strip cut into cells, without one
    // it is a cell of the drawer's image list, handled as an icon. A "srcdll" alone does not count
    // as a source, since it needs "iddll" to pick a picture.
    const bool fromList = id == TAG_ILST && !named;
    if (!named && !(fromList && m_imageList))
        return;

    const bool isIcon = id == TAG_ICON || fromList;
    const HINSTANCE program = FwGetResourceHandle();
    int wantedCx = 0, wantedCy = 0;
    // Icons are requested at their final size, so LoadImageW can choose the best matching image.
    // Bitmaps keep 0 x 0 here, which loads them at their own size; they are scaled when drawn.
    if (id == TAG_ICON) {
        wantedCx = Scaled(GetSystemMetrics(SM_CXICON), spec.width, spec.widthPercent);
        wantedCy = Scaled(GetSystemMetrics(SM_CYICON), spec.height, spec.heightPercent);
    }
    const UINT type = isIcon ? IMAGE_ICON : IMAGE_BITMAP;
    const UINT flags = isIcon ? 0 : LR_CREATEDIBSECTION;
    LoadedImage image;
    HANDLE loaded = nullptr;
    // The first usable source wins, in this order: image list, program resource, file, library
    // named in the tag, the drawer's resource module, handle. If the chosen one fails to load, the
    // later ones are not tried.
    if (fromList) {
        // ImageList_GetIcon creates a new icon, so it is owned and destroyed like the loaded ones.
        if (spec.index >= 0 && spec.index < ImageList_GetImageCount(m_imageList))
            loaded = ImageList_GetIcon(m_imageList, spec.index, ILD_NORMAL);
    } else if (spec.idres > 0) {
        loaded = LoadImageW(program, MAKEINTRESOURCEW(spec.idres), type, wantedCx, wantedCy, flags);
    } else if (!spec.file.IsEmpty()) {
        loaded = LoadImageW(nullptr, spec.file, type, wantedCx, wantedCy, flags | LR_LOADFROMFILE);
    } else if (spec.iddll > 0 && !spec.srcdll.IsEmpty()) {
        const ResourceLibrary library(spec.srcdll);
        if (library.Get())
            loaded = LoadImageW(library.Get(), MAKEINTRESOURCEW(spec.iddll), type, wantedCx, wantedCy, flags);
    } else if (spec.iddll > 0) {
        if (m_resourceModule)
            loaded = LoadImageW(m_resourceModule, MAKEINTRESOURCEW(spec.iddll), type, wantedCx, wantedCy, flags);
    } else if (spec.handle != 0) {
        // A number written in the text: only a live bitmap or icon is used.
        HANDLE handle = reinterpret_cast<HANDLE>(spec.handle);
        if (isIcon ? IsLiveIcon(handle) : IsLiveBitmap(handle)) {
            if (isIcon)
                image.SetIcon(static_cast<HICON>(handle), false);
            else
                image.SetBitmap(static_cast<HBITMAP>(handle), false);
        }
    }
    if (loaded) {
        if (isIcon)
            image.SetIcon(static_cast<HICON>(loaded), true);
        else
            image.SetBitmap(static_cast<HBITMAP>(loaded), true);
    }
    // Leaves before the line, x or the animation index has been touched, so the text flows on as
    // if the tag were not there.
    if (!image.Bitmap() && !image.Icon())
        return;

    // The drawn size, and for a strip its cell.
    int drawnCx = 0, drawnCy = 0, cellCx = 0, cellCy = 0, cell = spec.index;
    if (fromList) {
        drawnCx = Scaled(m_imageListCx, spec.width, spec.widthPercent);
        drawnCy = Scaled(m_imageListCy, spec.height, spec.heightPercent);
    } else if (isIcon) {
        // A loaded icon already has the requested size, so the percentage must not be applied
        // again: 50 percent of 32 gave 16, and a second time would give 8. An icon given by handle
        // is drawn at its own size.
        const SIZE own = CPPDrawManager::IconSize(image.Icon());
        drawnCx = std::clamp<int>(own.cx, 0, kMaxImageExtent);
        drawnCy = std::clamp<int>(own.cy, 0, kMaxImageExtent);
    } else {
        const SIZE bitmap = CPPDrawManager::BitmapSize(image.Bitmap());
        if (id == TAG_BMP) {
            drawnCx = Scaled(bitmap.cx, spec.width, spec.widthPercent);
            drawnCy = Scaled(bitmap.cy, spec.height, spec.heightPercent);
        } else {
            // One missing side copies the other. With neither given, cells are squares of the
            // bitmap's shorter side, so a 96 x 16 strip has six cells of 16 x 16.
            cellCx = spec.cx, cellCy = spec.cy;
            if (cellCx == 0 && cellCy == 0)
                cellCx = cellCy = std::min(bitmap.cx, bitmap.cy);
            else if (cellCx == 0)
                cellCx = cellCy;
            else if (cellCy == 0)
                cellCy = cellCx;
            // Also keeps zero out of the divisions below.
            if (cellCx <= 0 || cellCy <= 0)
                return;
            // Only whole cells count: a strip 100 pixels wide with 16 pixel cells has 6 per row,
            // and the last 4 pixels are ignored. An index past the last cell draws nothing.
            const long long cells = static_cast<long long>(bitmap.cy / cellCy) * (bitmap.cx / cellCx);
            if (cells <= 0 || spec.index < 0 || spec.index >= cells)
                return;
            // Measuring adds a record and drawing counts its way to the same one, so
            // StepAnimations can change the frame between two drawings without a new measuring
            // pass. Records are matched by order alone, hence the range check and the clamp to
            // this strip's own cells.
            if (spec.speed != 0) {
                if (m_measuring) {
                    HtmlAnimationState state;
                    state.frame = spec.index;
                    state.count = static_cast<int>(std::min<long long>(cells, INT_MAX));
                    state.speed = spec.speed;
                    m_animations.push_back(state);
                } else {
                    ++m_animationIndex;
                    if (m_animationIndex >= 0 && m_animationIndex < static_cast<int>(m_animations.size()))
                        cell = std::clamp(m_animations[m_animationIndex].frame, 0, static_cast<int>(cells - 1));
                }
            }
            drawnCx = Scaled(cellCx, spec.width, spec.widthPercent);
            drawnCy = Scaled(cellCy, spec.height, spec.heightPercent);
        }
    }

    const DWORD shadowBits = CPPDrawManager::IMAGE_FX_SHADOW | CPPDrawManager::IMAGE_FX_SOFT_SHADOW;
    // Room for the shadow is reserved if either look has one. Otherwise the text after a picture
    // would shift as soon as the pointer made its link hot.
    const BOOL shadow = ((spec.style | spec.hotStyle) & shadowBits) != 0;
    const int layoutCx = drawnCx + (shadow ? m_imageShadowDx : 0);
    const int layoutCy = drawnCy + (shadow ? m_imageShadowDy : 0);

    const int areaWidth = m_area.right - m_area.left;
    // Wraps before a picture that does not fit: in a 200 pixel area starting at 0, with x at 180,
    // a width of 36 exceeds the 20 left. A picture at the start of a line stays there even if too
    // wide, since a new line would give it no more room.
    if (m_maxWidth != 0 && areaWidth != 0 && x != m_lineStartX &&
        layoutCx > static_cast<long long>(m_area.left) + areaWidth - x) {
        m_line.notLast = 1;
        EndLine(x, y, 1, size);
    }
    // Has to follow the wrap above, so that the picture is counted on the line it really stands
    // on.
    if (m_measuring)
        m_line.align = m_style.hAlign;
    else
        m_remainingWidth -= layoutCx;
    const int top = ImageTop(y, id == TAG_ILST ? layoutCy : drawnCy);

    if (!m_measuring && drawnCx > 0 && drawnCy > 0) {
        // Added before the visibility test, so a linked picture outside the clip region still gets
        // its area.
        AddLinkArea(x, top, x + layoutCx, top + layoutCy);
        // The counter keeps the last link's number after that link has ended. Without the test of
        // linkType, a plain picture following the hovered link would be drawn hot as well.
        const bool hot = m_style.linkType != 0 && m_linkCounter == m_hotLinkId;
        DWORD effects = hot ? spec.hotStyle : spec.style;
        // Disabled: the picture in one colour, its shadow kept.
        if (!m_enabled)
            effects = (effects & 0xFF00) | CPPDrawManager::IMAGE_FX_MONOCHROME;
        const COLORREF shadowColor = ShownColor(m_imageShadowColor);
        const RECT drawn = {x, top, x + layoutCx, top + layoutCy};
        // Skips only the painting; x must still advance below, or the rest of the line would move.
        if (RectVisible(m_hdc, &drawn)) {
            if (isIcon)
                m_drawManager.DrawIconImage(m_hdc, x, top, drawnCx, drawnCy, image.Icon(), effects, shadow,
                                            m_imageShadowDx, m_imageShadowDy, m_imageShadowDepthX, m_imageShadowDepthY,
                                            shadowColor);
            else if (id == TAG_BMP)
                m_drawManager.DrawBitmapImage(m_hdc, x, top, drawnCx, drawnCy, image.Bitmap(), spec.useMask,
                                              spec.maskColor, effects, shadow, m_imageShadowDx, m_imageShadowDy,
                                              m_imageShadowDepthX, m_imageShadowDepthY, shadowColor);
            else
                m_drawManager.DrawImageCell(m_hdc, x, top, drawnCx, drawnCy, image.Bitmap(), cell, cellCx, cellCy,
                                            spec.useMask, spec.maskColor, effects, shadow, m_imageShadowDx,
                                            m_imageShadowDy, m_imageShadowDepthX, m_imageShadowDepthY, shadowColor);
        }
    }
    x = ClampLayout(static_cast<long long>(x) + layoutCx);
}

BOOL CPPHtmlDrawer::StepAnimations()
{
    BOOL moved = FALSE;
    for (HtmlAnimationState& state : m_animations) {
        // Guards the remainder below against a division by zero.
        if (state.count <= 0)
            continue;
        // With a speed of 3 the cell changes on every third tick. The frame wraps to cell 0, not
        // to the index in the tag: four cells starting at 2 show 2, 3, 0, 1.
        if (++state.tick >= state.speed) {
            state.frame = (state.frame + 1) % state.count;
            state.tick = 0;
            moved = TRUE;
        }
    }
    return moved;
}

// ---------------------------------------------------------------------------
// Backgrounds

int CPPHtmlDrawer::ParseFillEffect(const CString& value, int defaultValue)
{
    // A name's position is the effect number returned, from 0 for "solid" to 15 for "metal", so
    // entries must not be reordered or inserted in the middle. Names match in lower case only.
    static const wchar_t* const kNames[] = {
        L"solid",     L"hgradient", L"vgradient", L"hcgradient", L"vcgradient", L"3hgradient", L"3vgradient", L"noise",
        L"diagshade", L"hshade",    L"vshade",    L"hbump",      L"vbump",      L"softbump",   L"hardbump",   L"metal"};
    if (value.IsEmpty())
        return defaultValue;
    if (value == L"transparent")
        return -1;
    for (int i = 0; i < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])); ++i)
        if (value == kNames[i])
            return i;
    // Anything else is read as a number and held to the valid range, so 40 becomes 15 and -7
    // becomes -1, no effect.
    return std::clamp(ParseLength(value, defaultValue, FALSE), -1, static_cast<int>(CPPDrawManager::EFFECT_METAL));
}

void CPPHtmlDrawer::DrawBackgroundImage(HDC hdc, int x, int y, int width, int height, const CString& spec)
{
    // The shortest prefix, "file:", is five characters long, so a text of that length or less
    // cannot name a picture.
    if (!m_enabled || spec.GetLength() <= 5)
        return;
    // Splitting at the first colon keeps a drive letter in the value: file:C:\a.bmp gives "file"
    // and "C:\a.bmp".
    const int colon = spec.Find(L':');
    if (colon <= 0)
        return;
    CString name = spec.Left(colon), value = spec.Mid(colon + 1);
    name.Trim();
    // Spaces go first, so that the quotes are at the ends when they are trimmed. Spaces inside the
    // quotes stay part of the value.
    value.Trim();
    value.Trim(L'"');
    HBITMAP bitmap = nullptr;
    if (name == L"idres") {
        const int id = ParseLength(value, 0, FALSE);
        if (id > 0)
            bitmap = static_cast<HBITMAP>(
                LoadImageW(FwGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    } else if (name == L"iddll") {
        const int id = ParseLength(value, 0, FALSE);
        if (id > 0 && m_resourceModule)
            bitmap = static_cast<HBITMAP>(
                LoadImageW(m_resourceModule, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    } else if (name == L"file") {
        bitmap =
            static_cast<HBITMAP>(LoadImageW(nullptr, value, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
    }
    if (!bitmap)
        return;
    const SIZE tile = CPPDrawManager::BitmapSize(bitmap);
    RECT clip, area = {x, y, x + width, y + height}, visible;
    // The tile size divides below, so it must not be 0. When nothing of the area is visible, no
    // device context is made.
    if (tile.cx > 0 && tile.cy > 0 && GetClipBox(hdc, &clip) != ERROR && IntersectRect(&visible, &area, &clip)) {
        // Tiles start at (x, y); those outside the visible part are not copied.
        const int startX = x + (visible.left - x) / tile.cx * tile.cx;
        const int startY = y + (visible.top - y) / tile.cy * tile.cy;
        HDC source = CreateCompatibleDC(hdc);
        const HGDIOBJ old = SelectObject(source, bitmap);
        // Copying can start left of or above the visible part, and the clip keeps it inside the
        // area. Restoring the saved state gives the caller its own clip region back.
        const int saved = SaveDC(hdc);
        IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
        m_drawManager.TileCopy(hdc, startX, startY, visible.right - startX, visible.bottom - startY, source, 0, 0,
                               tile.cx, tile.cy);
        ::RestoreDC(hdc, saved);
        // The bitmap must leave the device context before it is deleted; GDI does not delete one
        // that is still selected.
        SelectObject(source, old);
        DeleteDC(source);
    }
    DeleteObject(bitmap);
}

// ---------------------------------------------------------------------------
// Links

void CPPHtmlDrawer::StartLink(const CString& attributes)
{
    // Starts as a message link without a target, so nothing is inherited from an enclosing link.
    // If no target follows, the link still gets its link style, but no hand cursor and no action
    // on a click.
    m_style.linkType = 2;
    m_style.linkTarget.Empty();
    // "href" opens an address, "msg" goes to the owner; the later one wins.
    ForEachAttribute(attributes, [&](const CString& name, const CString& value) {
        if (name == L"href" || name == L"msg") {
            m_style.linkType = name == L"href" ? 1 : 2;
            // An empty value changes the type but keeps the target, so an "href" followed by an
            // empty "msg" sends the address as a message.
            if (!value.IsEmpty())
                m_style.linkTarget = value;
        }
    });
    // Counted in both passes, so a link has the same number in each. The hovered link is
    // remembered by this number, which picks the matching style rule below.
    ++m_linkCounter;
    ApplyStyleRule(m_linkCounter == m_hotLinkId ? L"a:hover" : L"a:link", m_style);
}

void CPPHtmlDrawer::AddLinkArea(int left, int top, int right, int bottom)
{
    // Positions are final only while drawing. One link can add several areas, which share its
    // number and so become hot together.
    if (m_measuring || m_style.linkType == 0)
        return;
    m_links.push_back(
        HtmlLinkArea{RECT{left, top, right, bottom}, m_style.linkType, m_linkCounter, m_style.linkTarget});
}

void CPPHtmlDrawer::SetRepaintCallback(HWND window, UINT message, LPARAM lParam)
{
    m_repaintWnd = window;
    // Without a window the message and parameter are zeroed too. The sender checks both window and
    // message, so a message of 0 also turns the callback off.
    m_repaintMsg = window ? message : 0;
    m_repaintParam = window ? lParam : 0;
}

void CPPHtmlDrawer::SetLinkCallback(HWND window, UINT message, LPARAM lParam)
{
    m_linkWnd = window;
    m_linkMsg = window ? message : 0;
    m_linkParam = window ? lParam : 0;
}

// Returns the position in m_links, not the link's number. All four edges count as inside, so where
// two areas touch, the one added first wins.
int CPPHtmlDrawer::FindLinkAt(POINT point) const
{
    for (size_t i = 0; i < m_links.size(); ++i) {
        const RECT& r = m_links[i].rect;
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

BOOL CPPHtmlDrawer::UpdateHotLink(POINT point)
{
    const int index = FindLinkAt(point);
    if (index < 0) {
        // Tested so that leaving a link asks for one repaint, not one for each later pointer move.
        // The value -2 means no link is hot and is also what the receiver gets.
        if (m_hotLinkId != -2) {
            m_hotLinkId = -2;
            if (m_repaintWnd && m_repaintMsg)
                SendMessageW(m_repaintWnd, m_repaintMsg, static_cast<WPARAM>(-2), m_repaintParam);
        }
        return FALSE;
    }
    // Copied: the repaint below may lay the text out again.
    const HtmlLinkArea link = m_links[index];
    // Compares link numbers, not areas, so moving between two pieces of one link repaints nothing.
    // The new number is stored before the message goes out, because SendMessageW returns only
    // after the receiver has handled it and a repaint reads that number.
    if (link.id != m_hotLinkId) {
        m_hotLinkId = link.id;
        if (m_repaintWnd && m_repaintMsg)
            SendMessageW(m_repaintWnd, m_repaintMsg, static_cast<WPARAM>(link.id), m_repaintParam);
    }
    if (!link.target.IsEmpty() && m_handCursor) {
        SetCursor(m_handCursor);
        return TRUE;
    }
    return FALSE;
}

void CPPHtmlDrawer::ClickAt(POINT point, LPARAM lParam)
{
    const int index = FindLinkAt(point);
    if (index >= 0)
        ActivateLink(index, lParam);
}

void CPPHtmlDrawer::ActivateLink(int index, LPARAM lParam)
{
    // An index from an earlier FindLinkAt may be out of range once the areas have changed.
    if (index < 0 || index >= static_cast<int>(m_links.size()))
        return;
    // Copied: the receiver of the message may show another tip meanwhile.
    const HtmlLinkArea link = m_links[index];
    if (link.target.IsEmpty())
        return;
    // A message link passes a pointer to the local copy's text in wParam. It is valid only until
    // SendMessageW returns, so a receiver that needs the text later must copy it.
    if (link.type == 1)
        OpenLinkTarget(link.target, SW_SHOW);
    else if (link.type == 2 && m_linkWnd && m_linkMsg)
        SendMessageW(m_linkWnd, m_linkMsg, reinterpret_cast<WPARAM>(static_cast<LPCWSTR>(link.target)), lParam);
}

void CPPHtmlDrawer::OpenLinkTarget(const CString& target, int showCommand)
{
    // Each opened link loads the hand afresh, so that a hand the system
    // changed since the drawer was made shows from now on. The pointer, which
    // stands on the link and so shows the old hand, takes the new one.
    const HCURSOR old = m_handCursor;
    // LoadHandCursor does nothing while a hand is set, so the member is cleared first and the old
    // handle kept aside.
    m_handCursor = nullptr;
    LoadHandCursor();
    if (old) {
        // The pointer is switched before the old hand is destroyed, because a cursor must not be
        // destroyed while it is in use. A pointer showing some other shape is left alone.
        if (GetCursor() == old)
            SetCursor(m_handCursor);
        DestroyCursor(old);
    }
    OpenUrl(target, showCommand);
}

void CPPHtmlDrawer::LoadHandCursor()
{
    // The drawer owns the hand, so loading over an existing one would lose the handle that
    // OpenLinkTarget has to destroy.
    if (!m_handCursor)
        m_handCursor = LoadLinkHandCursor();
}
