// The owning lists of overlay records: deep copies, removal, bad indexes.
#include "core/CommonImageData.h"
#include "core/CommonTextData.h"

#include <gtest/gtest.h>

namespace {

// Serves both list types. True means that the call threw CInvalidArgException; a CException of
// another kind is also caught and released, but gives false.
template <class List>
bool ThrowsInvalidArgument(List& list, INT_PTR index, bool remove)
{
    try {
        if (remove)
            list.RemoveAt(index);
        else
            list.GetAt(index);
    } catch (CException* e) {
        // The kind is read before Delete, because the exception object may no longer exist
        // afterwards. MFC exceptions are caught by pointer and released through Delete, not with
        // the delete operator.
        const bool invalid = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
        return invalid;
    }
    // Reached when nothing was thrown, meaning that the list accepted the index.
    return false;
}

TEST(OverlayRecords, ImageListCopiesEveryFieldDeeply)
{
    CCommonImageDataList source;
    CCommonImageData* first = new CCommonImageData(L"C:\\a.png");
    EXPECT_EQ(0, first->nWidth);
    EXPECT_FLOAT_EQ(1.0f, first->fAlpha);
    EXPECT_FLOAT_EQ(1.0f, first->fZoom);
    first->nX = 1;
    first->nY = 2;
    first->nWidth = 3;
    first->nHeight = 4;
    first->fAlpha = 0.5f;
    first->fZoom = 1.25f;
    // The list owns the record from here on, so the test never deletes it; the pointer stays
    // usable for the comparisons below while the list keeps the record.
    source.Add(first);
    source.Add(new CCommonImageData(L"C:\\b.png"));

    CCommonImageDataList copy;
    // A record that is already in the target shows whether assignment replaces or appends: the
    // size must become 2, not 3.
    copy.Add(new CCommonImageData(L"C:\\old.png"));
    copy = source;
    ASSERT_EQ(2, copy.GetSize());
    const CCommonImageData* c = copy.GetAt(0);
    EXPECT_NE(first, c);
    EXPECT_EQ(1, c->nX);
    EXPECT_EQ(2, c->nY);
    EXPECT_EQ(3, c->nWidth);
    EXPECT_EQ(4, c->nHeight);
    EXPECT_FLOAT_EQ(0.5f, c->fAlpha);
    EXPECT_FLOAT_EQ(1.25f, c->fZoom);
    EXPECT_STREQ(L"C:\\a.png", c->strPath);
    EXPECT_STREQ(L"C:\\b.png", copy[1]->strPath);

    copy.GetAt(0)->nX = 99;
    EXPECT_EQ(1, first->nX) << "the copy is independent";
    // An assignment that emptied its target before reading the source would lose both records
    // here.
    copy = copy;
    EXPECT_EQ(2, copy.GetSize()) << "self-assignment keeps the records";
}

TEST(OverlayRecords, TextListCopyLeavesTheAlphaBehind)
{
    CCommonTextDataList source;
    CCommonTextData* record = new CCommonTextData;
    record->nX = 5;
    record->nY = 6;
    record->nWidth = 7;
    record->nHeight = 8;
    record->nSize = 40;
    record->crColor = RGB(1, 2, 3);
    record->bBold = 1;
    record->bItalic = 1;
    record->bStrikeOut = 1;
    record->bUnderline = 1;
    record->strFace = L"Tahoma";
    record->strText = L"caption";
    // A value to recognise: the copy must not show 0.3. What the copy holds instead is left open
    // below.
    record->fAlpha = 0.3f;
    source.Add(record);

    CCommonTextDataList copy;
    copy = source;
    ASSERT_EQ(1, copy.GetSize());
    const CCommonTextData* c = copy.GetAt(0);
    EXPECT_NE(record, c);
    EXPECT_EQ(5, c->nX);
    EXPECT_EQ(6, c->nY);
    EXPECT_EQ(7, c->nWidth);
    EXPECT_EQ(8, c->nHeight);
    EXPECT_EQ(40, c->nSize);
    EXPECT_EQ(RGB(1, 2, 3), c->crColor);
    EXPECT_EQ(4, c->bBold + c->bItalic + c->bStrikeOut + c->bUnderline);
    EXPECT_STREQ(L"Tahoma", c->strFace);
    EXPECT_STREQ(L"caption", c->strText);
    EXPECT_NE(0.3f, c->fAlpha);
}

TEST(OverlayRecords, RemovalClosesTheGapAndBadIndexesThrow)
{
    CCommonTextDataList texts;
    for (int i = 0; i < 3; ++i) {
        CCommonTextData* record = new CCommonTextData;
        // The position serves as a label, so the records left after the removal can be told apart:
        // 0 and 2 remain, and the former third one answers to index 1.
        record->nX = i;
        texts.Add(record);
    }
    texts.RemoveAt(1);
    ASSERT_EQ(2, texts.GetSize());
    EXPECT_EQ(0, texts.GetAt(0)->nX);
    EXPECT_EQ(2, texts.GetAt(1)->nX);
    // Two records are left, so 2 is the first index past the end; -1 covers the other side.
    EXPECT_TRUE(ThrowsInvalidArgument(texts, 2, false));
    EXPECT_TRUE(ThrowsInvalidArgument(texts, -1, true));
    EXPECT_TRUE(ThrowsInvalidArgument(texts, 2, true));
    // The refused removals must leave the list as it was.
    EXPECT_EQ(2, texts.GetSize());

    CCommonImageDataList images;
    images.Add(new CCommonImageData(L"a"));
    images.Add(new CCommonImageData(L"b"));
    images.RemoveAt(0);
    ASSERT_EQ(1, images.GetSize());
    EXPECT_STREQ(L"b", images.GetAt(0)->strPath);
    EXPECT_TRUE(ThrowsInvalidArgument(images, 1, true));
    EXPECT_TRUE(ThrowsInvalidArgument(images, 5, false));
}

}  // namespace
