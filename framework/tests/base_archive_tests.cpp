// Byte streams (CFile, CMemFile, CSharedFile) and the archive formats.
#include "framework/file.h"

#include <gtest/gtest.h>

#include "tests/support/archive_load.h"

#include <cstdlib>
#include <memory>
#include <vector>

// Serial classes for the object records.
class CArchiveNode : public CObject {
    DECLARE_SERIAL(CArchiveNode)
public:
    int value = 0;
    CString name;
    CObject* next = nullptr;  // not owned
    void Serialize(CArchive& ar) override
    {
        // Both branches must handle the fields in the same order, because the stream holds bare
        // values without field names.
        if (ar.IsStoring()) {
            ar << value << name;
            ar.WriteObject(next);
        } else {
            ar >> value >> name;
            next = ar.ReadObject(nullptr);
        }
    }
};
IMPLEMENT_SERIAL(CArchiveNode, CObject, 1)

class CArchiveLeaf : public CObject {
    DECLARE_SERIAL(CArchiveLeaf)
public:
    WORD tag = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << tag;
        else
            ar >> tag;
    }
};
// Schema 3 goes into the stored record; a test below changes it there to 4 to provoke badSchema.
IMPLEMENT_SERIAL(CArchiveLeaf, CObject, 3)

// Owns the object it reads.
class CArchiveOwner : public CObject {
    DECLARE_SERIAL(CArchiveOwner)
public:
    // The destructor deletes this, so a test that points it at a stack object must clear it before
    // the owner goes out of scope.
    CObject* child = nullptr;
    ~CArchiveOwner() override { delete child; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar.WriteObject(child);
        else
            child = ar.ReadOwnedObject(nullptr);
    }
};
IMPLEMENT_SERIAL(CArchiveOwner, CObject, 0)

namespace {

using Bytes = std::vector<BYTE>;

// Stores through an archive on a memory file and returns the bytes.
template <class F>
Bytes Store(F write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        // All bytes must have reached the file before its length is taken, so the archive is
        // closed and destroyed first.
        ar.Close();
    }
    Bytes out(static_cast<size_t>(file.GetLength()));
    // Writing left the position at the end, where a read would return nothing.
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

// Loads from `bytes`; returns the archive exception's cause, or -1 when the
// read succeeded.
template <class F>
int LoadCause(const Bytes& bytes, F read)
{
    return testsupport::ArchiveLoadCause(bytes.data(), bytes.size(), read);
}

}  // namespace

TEST(ArchiveFormat, StringLengthPrefixes)
{
    // The lengths sit on both sides of each change of form. After the three mark bytes, up to 254
    // takes one byte, from 255 an FF and a WORD, and from 65534 a further FFFF and a DWORD. 65534
    // cannot use the WORD form, because 0xFFFE in that place reads as another mark. 70000 is
    // 0x11170, stored as 70 11 01 00.
    const struct {
        int length;
        Bytes prefix;
    } rows[] = {
        {0, {0xFF, 0xFE, 0xFF, 0x00}},
        {1, {0xFF, 0xFE, 0xFF, 0x01}},
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        CString text;
        // Every seventh character, beginning with the first, gets 0x3000 added, so the text needs
        // both bytes of a UTF-16 unit and starts with 0x3041.
        for (int i = 0; i < row.length; ++i)
            text += static_cast<wchar_t>(0x41 + i % 26 + (i % 7 == 0 ? 0x3000 : 0));
        const Bytes bytes = Store([&](CArchive& ar) { ar << text; });
        // Two bytes per character follow the prefix and no terminator is stored: length 1 gives 4
        // + 2 = 6 bytes.
        ASSERT_EQ(row.prefix.size() + 2 * row.length, bytes.size());
        EXPECT_EQ(row.prefix, Bytes(bytes.begin(), bytes.begin() + row.prefix.size()));
        if (row.length > 0) {
            EXPECT_EQ(0x41, bytes[row.prefix.size()]);
            EXPECT_EQ(0x30, bytes[row.prefix.size() + 1]);  // 0x3041, little-endian
        }
        CString back;
        EXPECT_EQ(-1, LoadCause(bytes, [&](CArchive& ar) { ar >> back; }));
        EXPECT_TRUE(back == text);
    }
}

TEST(ArchiveFormat, IntegersAreLittleEndianAndEightBitTextIsAccepted)
{
    // The values are packed without type marks or padding, 1 + 2 + 4 + 4 + 4 + 4 = 19 bytes, so
    // the reader must ask for the same types in the same order.
    const Bytes bytes = Store([](CArchive& ar) {
        ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << -2 << static_cast<DWORD>(0x89ABCDEF)
           << static_cast<UINT>(7) << static_cast<LONG>(-1);
    });
    EXPECT_EQ(
        (Bytes{0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
        bytes);
    BYTE b = 0;
    WORD w = 0;
    int i = 0;
    DWORD d = 0;
    UINT u = 0;
    LONG l = 0;
    EXPECT_EQ(-1, LoadCause(bytes, [&](CArchive& ar) { ar >> b >> w >> i >> d >> u >> l; }));
    EXPECT_EQ(0x12, b);
    EXPECT_EQ(0x3456, w);
    EXPECT_EQ(-2, i);
    EXPECT_EQ(0x89ABCDEFu, d);
    EXPECT_EQ(7u, u);
    EXPECT_EQ(-1, l);

    // Without the UTF-16 mark the characters are 8-bit.
    CString shortText, wordText;
    // The first text has a one-byte length of 3. The second uses FF and the WORD 4, a longer form
    // than four characters need, which the reader must accept as well.
    const Bytes ansi = {0x03, 'a', 'b', 'c', 0xFF, 0x04, 0x00, 'w', 'x', 'y', 'z'};
    EXPECT_EQ(-1, LoadCause(ansi, [&](CArchive& ar) { ar >> shortText >> wordText; }));
    EXPECT_STREQ(L"abc", shortText);
    EXPECT_STREQ(L"wxyz", wordText);
}

TEST(ArchiveFormat, TruncatedAndLyingDataThrowsWithoutOverreading)
{
    CArchiveNode node;
    node.value = 42;
    node.name = L"a name long enough to cross a few reads";
    const Bytes full = Store([&](CArchive& ar) {
        ar << CString(L"head") << 7;
        ar.WriteObject(&node);
        ar << static_cast<WORD>(9);
    });
    auto readAll = [](CArchive& ar) {
        CString head, tail;
        int seven = 0;
        WORD nine = 0;
        ar >> head >> seven;
        CObject* object = ar.ReadObject(RUNTIME_CLASS(CArchiveNode));
        // Deleted before the next read, because that read throws when the cut falls in the last
        // two bytes and the object would then leak.
        delete object;
        ar >> nine;
    };
    EXPECT_EQ(-1, LoadCause(full, readAll));
    // Tries every proper prefix, from no bytes to all but one, so the cut falls once at each place
    // inside lengths, object record and numbers. The closing WORD makes a stream that ends right
    // after the object too short as well.
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CArchiveException::endOfFile, LoadCause(Bytes(full.begin(), full.begin() + n), readAll));
    }

    CString text;
    // The DWORD length claims 0x7FFFFFFF characters while one follows. The load has to end with
    // endOfFile and not rely on the count.
    const Bytes hugeLength = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0};
    EXPECT_EQ(CArchiveException::endOfFile, LoadCause(hugeLength, [&](CArchive& ar) { ar >> text; }));
    // A second mark stands where the length is due; it is reported as a format error and not taken
    // for a length of 0xFFFE.
    const Bytes twoMarks = {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0};
    EXPECT_EQ(CArchiveException::genericException, LoadCause(twoMarks, [&](CArchive& ar) { ar >> text; }));

    auto readObject = [](CArchive& ar) { delete ar.ReadObject(nullptr); };
    EXPECT_EQ(CArchiveException::badIndex, LoadCause({7, 0}, readObject));              // unknown tag
    EXPECT_EQ(CArchiveException::badIndex, LoadCause({1, 0, 1, 0, 0, 0}, readObject));  // nothing read yet
    // The last two bytes are the length of the class name, low byte first: {0, 1} means 256 and
    // {0, 0} on the next line means none.
    EXPECT_EQ(CArchiveException::badClass, LoadCause({2, 0, 1, 0, 0, 1}, readObject));  // name too long
    EXPECT_EQ(CArchiveException::badClass, LoadCause({2, 0, 1, 0, 0, 0}, readObject));  // no name
}

TEST(ArchiveFormat, ObjectsRoundTripAndRepeatsStayOne)
{
    CArchiveNode a, b;
    CArchiveLeaf leaf;
    a.value = 1;
    a.name = L"first";
    a.next = &b;
    b.value = 2;
    b.next = &a;  // a cycle: a is written once
    leaf.tag = 0xBEEF;
    const Bytes bytes = Store([&](CArchive& ar) {
        // Storing a also stores b through a.next, and b's link back to a becomes a reference. The
        // later writes of b and leaf are therefore repeats and add no second object.
        ar << &a;
        ar.WriteObject(&leaf);
        ar.WriteObject(nullptr);
        ar.WriteObject(&b);
        ar << &leaf;
    });

    CObject* first = nullptr;
    CObject* second = nullptr;
    // Starts as a non-null pointer, so the check below shows that reading a stored null really
    // sets it.
    CObject* none = &a;
    CObject* again = nullptr;
    ASSERT_EQ(-1, LoadCause(bytes, [&](CArchive& ar) {
        ar >> first;
        second = ar.ReadObject(RUNTIME_CLASS(CArchiveLeaf));
        none = ar.ReadObject(nullptr);
        again = ar.ReadObject(RUNTIME_CLASS(CArchiveNode));
        CArchiveLeaf* typed = nullptr;
        ar >> typed;  // DECLARE_SERIAL's typed reader
        EXPECT_EQ(second, typed);
    }));
    ASSERT_TRUE(first != nullptr && first->IsKindOf(RUNTIME_CLASS(CArchiveNode)));
    CArchiveNode* x = static_cast<CArchiveNode*>(first);
    CArchiveNode* y = static_cast<CArchiveNode*>(x->next);
    EXPECT_EQ(1, x->value);
    EXPECT_STREQ(L"first", x->name);
    EXPECT_EQ(2, y->value);
    // The cycle must close on the loaded objects themselves: b's copy points back at the very node
    // that was read first.
    EXPECT_EQ(x, y->next);
    EXPECT_EQ(y, again);
    EXPECT_EQ(0xBEEF, static_cast<CArchiveLeaf*>(second)->tag);
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(RUNTIME_CLASS(CArchiveLeaf), CRuntimeClass::FromName("CArchiveLeaf"));
    EXPECT_EQ(RUNTIME_CLASS(CArchiveNode), CRuntimeClass::FromName(L"CArchiveNode"));
    EXPECT_TRUE(x->IsSerializable());
    // Five entries were read but just three objects were made, each deleted once. next is not
    // owned, so deleting x leaves y alive.
    delete x;
    delete y;
    delete second;

    // The wrong class, an unknown class, another schema.
    const Bytes leafBytes = Store([&](CArchive& ar) { ar.WriteObject(&leaf); });
    // The record is valid, but its class is not the one asked for, which must fail before a caller
    // casts the result to the wrong type.
    EXPECT_EQ(CArchiveException::badClass,
              LoadCause(leafBytes, [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(CArchiveNode)); }));
    Bytes unknown = leafBytes;
    // The name starts at byte 6, behind three WORDs (tag, schema, name length), so the twelfth
    // letter is at 6 + 11 = 17.
    unknown[17] = 'X';  // "CArchiveLeaf" -> "CArchiveLeaX"
    EXPECT_EQ(CArchiveException::badClass, LoadCause(unknown, [](CArchive& ar) { delete ar.ReadObject(nullptr); }));
    Bytes otherSchema = leafBytes;
    // Byte 2 is the low byte of the schema, 3 in a record written by this class.
    otherSchema[2] = 4;
    EXPECT_EQ(CArchiveException::badSchema,
              LoadCause(otherSchema, [](CArchive& ar) { delete ar.ReadObject(nullptr); }));
}

TEST(ArchiveFormat, AnObjectGoesToOneOwnerOnly)
{
    CArchiveLeaf leaf;
    CArchiveOwner first, second, self;
    // Two owners of one leaf would delete it twice. The state is set up just to produce the bytes
    // and is undone right after storing.
    first.child = second.child = &leaf;
    self.child = &self;
    const Bytes shared = Store([&](CArchive& ar) {
        ar.WriteObject(&first);
        ar.WriteObject(&second);
    });
    const Bytes ownsItself = Store([&](CArchive& ar) { ar.WriteObject(&self); });
    const Bytes seenThenOwned = Store([&](CArchive& ar) {
        ar.WriteObject(&leaf);
        ar.WriteObject(&first);
    });
    // The leaf and the owners live on the stack, so their addresses must be gone before the
    // destructors call delete on child.
    first.child = second.child = self.child = nullptr;

    auto readOwners = [](CArchive& ar) {
        std::unique_ptr<CObject> owner(ar.ReadOwnedObject(RUNTIME_CLASS(CArchiveOwner)));
        std::unique_ptr<CObject> other(ar.ReadOwnedObject(RUNTIME_CLASS(CArchiveOwner)));
    };
    // The second owner's child is a reference to a leaf that the first owner already took, so the
    // load must refuse it.
    EXPECT_EQ(CArchiveException::badIndex, LoadCause(shared, readOwners));
    // Here the object's child is the object itself, already handed out as owned by the outer read.
    EXPECT_EQ(CArchiveException::badIndex, LoadCause(ownsItself, readOwners));
    // A plain reference owns nothing, so one owner may still take the object.
    CObject* seen = nullptr;
    EXPECT_EQ(-1, LoadCause(seenThenOwned, [&](CArchive& ar) {
        seen = ar.ReadObject(RUNTIME_CLASS(CArchiveLeaf));
        // This owner deletes the leaf when the lambda ends, so seen is compared inside it and must
        // not be used or deleted afterwards.
        std::unique_ptr<CObject> owner(ar.ReadOwnedObject(RUNTIME_CLASS(CArchiveOwner)));
        EXPECT_EQ(seen, static_cast<CArchiveOwner*>(owner.get())->child);
    }));
}

TEST(ArchiveFormat, RawBlocksAndDirection)
{
    // Characters without a length, read back in fixed blocks: the last block
    // is short, not an error.
    const CString text(L'z', 600);
    const Bytes bytes = Store([&](CArchive& ar) { ar.Write(static_cast<LPCWSTR>(text), 600 * sizeof(wchar_t)); });
    CString back;
    EXPECT_EQ(-1, LoadCause(bytes, [&](CArchive& ar) {
        // A block holds 260 characters or 520 bytes. The 1200 stored bytes arrive as 520, 520 and
        // 160, then 0 ends the loop; dividing by the character size gives 260, 260 and 80.
        wchar_t block[260];
        UINT got;
        while ((got = ar.Read(block, sizeof block)) > 0)
            back += CString(block, static_cast<int>(got / sizeof(wchar_t)));
    }));
    EXPECT_TRUE(back == text);

    // The cause describes the archive and not the attempted action: storing into a loading archive
    // gives readOnly, and loading from a storing one gives writeOnly below.
    EXPECT_EQ(CArchiveException::readOnly, LoadCause(bytes, [](CArchive& ar) { ar << 1; }));
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_TRUE(ar.IsStoring());
    try {
        int x;
        ar >> x;
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(CArchiveException::writeOnly, e->m_cause);
        // These exceptions are thrown as pointers, so the handler has to free the object with
        // Delete.
        e->Delete();
    }
}

TEST(MemoryFiles, GrowSeekDetach)
{
    CMemFile file(16);
    file.Write("hello", 5);
    file.Seek(10, CFile::begin);
    file.Write("!", 1);  // the gap reads as zeros
    // Bytes 0 to 4 hold "hello", 5 to 9 the gap and 10 the "!", which makes 11.
    EXPECT_EQ(11u, file.GetLength());
    char out[16] = {};
    file.SeekToBegin();
    EXPECT_EQ(11u, file.Read(out, sizeof out));
    // The gap contains NULs, so the bytes are compared by count; a string comparison would stop
    // after "hello".
    EXPECT_EQ(0, memcmp("hello\0\0\0\0\0!", out, 11));
    EXPECT_EQ(0u, file.Read(out, sizeof out));
    try {
        file.Seek(-1, CFile::begin);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::badSeek, e->m_cause);
        e->Delete();
    }
    for (int i = 0; i < 1000; ++i)
        file.Write("0123456789", 10);
    // The failed seek left the position at the end, 11, so a thousand writes of ten bytes append:
    // 11 + 10000.
    EXPECT_EQ(10011u, file.GetLength());
    // Detach passes the buffer to the caller, who releases it with free, and leaves the file
    // empty.
    BYTE* buffer = file.Detach();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ('h', buffer[0]);
    EXPECT_EQ(0u, file.GetLength());
    free(buffer);

    // A fixed buffer: read and overwritten in place, never grown.
    BYTE fixed[4] = {1, 2, 3, 4};
    CMemFile inPlace(fixed, 4);
    EXPECT_EQ(4u, inPlace.GetLength());
    inPlace.Write("ab", 2);
    EXPECT_EQ('a', fixed[0]);
    try {
        // The position is 2 after "ab", so three more bytes would need 5 in a buffer of 4.
        inPlace.Write("xyz", 3);
        ADD_FAILURE() << "no exception";
    } catch (CMemoryException* e) {
        e->Delete();
    }
    // A write that does not fit must change nothing, not even the two bytes that had room.
    EXPECT_EQ(3, fixed[2]);
}

TEST(MemoryFiles, SharedFileHandsOverMovableMemory)
{
    CSharedFile file;
    {
        // Close is not called, so the archive's destructor has to bring the text into the file
        // before the length is read.
        CArchive ar(&file, CArchive::store);
        ar << CString(L"dragged");
    }
    const ULONGLONG length = file.GetLength();
    HGLOBAL memory = file.Detach();
    ASSERT_NE(nullptr, memory);
    // Windows may round an allocation up, so the block can be larger than the text in it.
    EXPECT_GE(GlobalSize(memory), length);
    EXPECT_EQ(0u, GlobalFlags(memory) & GMEM_LOCKCOUNT);  // unlocked for its new owner

    CSharedFile reader;
    reader.SetHandle(memory, FALSE);  // the reader now owns it
    CArchive ar(&reader, CArchive::load);
    CString text;
    ar >> text;
    EXPECT_STREQ(L"dragged", text);
}

TEST(DiskFiles, WriteReadAndErrors)
{
    wchar_t temp[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // With 0 as its number argument GetTempFileNameW also creates the file, so modeCreate below
    // opens one that already exists.
    GetTempFileNameW(temp, L"fwb", 0, path);
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << CString(L"on disk") << 1234;
        ar.Close();
        // The text takes a 4-byte prefix and 7 characters of 2 bytes, the number 4 more: 4 + 14 +
        // 4 = 22.
        EXPECT_EQ(22u, file.GetLength());
    }
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead | CFile::shareDenyNone));
        EXPECT_EQ(CString(path), file.GetFilePath());
        CArchive ar(&file, CArchive::load);
        CString text;
        int number = 0;
        ar >> text >> number;
        EXPECT_STREQ(L"on disk", text);
        EXPECT_EQ(1234, number);
        ar.Flush();
        EXPECT_EQ(22u, file.GetPosition());  // read-ahead given back
        char extra[4];
        EXPECT_EQ(0u, file.Read(extra, 4));
    }
    // Both CFile objects are gone by now. The same path, known to be free, then serves as the
    // missing file.
    DeleteFileW(path);

    CFile missing;
    CFileException error;
    // Open reports failure through its result and the exception object passed in, while the
    // constructor below throws for the same cause.
    EXPECT_FALSE(missing.Open(path, CFile::modeRead, &error));
    EXPECT_EQ(CFileException::fileNotFound, error.m_cause);
    try {
        CFile thrown(path, CFile::modeRead);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
        EXPECT_EQ(CString(path), e->m_strFileName);
        e->Delete();
    }
}
