// Run-time classes, exceptions and the collections.
#include "framework/coll.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// These tests exercise run-time class records, exceptions thrown as heap pointers, and the array,
// list and map templates with their typed wrappers. The small class tree gives the records
// something to answer about, and a global probe captures some answers before main for a later test
// to check. Error cases go through one helper that expects an invalid-argument exception and
// deletes it. Element lifetimes are read from a shared live-object counter, so a test using it
// must bring it back to zero for the next one.
class CAnimal : public CObject {
    DECLARE_DYNAMIC(CAnimal)
};
IMPLEMENT_DYNAMIC(CAnimal, CObject)

class CDog : public CAnimal {
    // Unlike the DYNAMIC form used for CAnimal, this one lets the record build an object:
    // CreateObject gives a CDog here and null for CAnimal.
    DECLARE_DYNCREATE(CDog)
public:
    int legs = 4;
};
IMPLEMENT_DYNCREATE(CDog, CAnimal)

// A class without a record of its own answers its nearest declared ancestor.
class CPuppy : public CDog {};

class CPlant : public CObject {
    DECLARE_DYNAMIC(CPlant)
};
IMPLEMENT_DYNAMIC(CPlant, CObject)

// Asked during static initialisation, before main and in whatever order the
// translation units run: the records (this file's and the library's) must
// already be complete.
struct StaticInitProbe {
    bool dogIsAnimal;
    bool stringListIsObject;
    bool exceptionChain;
    StaticInitProbe()
        : dogIsAnimal(RUNTIME_CLASS(CDog)->IsDerivedFrom(RUNTIME_CLASS(CAnimal)) != FALSE),
          stringListIsObject(RUNTIME_CLASS(CStringList)->IsDerivedFrom(RUNTIME_CLASS(CObject)) != FALSE),
          exceptionChain(RUNTIME_CLASS(CInvalidArgException)->IsDerivedFrom(RUNTIME_CLASS(CException)) != FALSE)
    {}
};
// The constructor runs while the globals are initialised and only stores its answers, which a test
// checks once gtest is running.
const StaticInitProbe g_probe;

// Counts live objects, to check construction and destruction of elements.
struct Tracked {
    // Every constructor, the copy constructor included, adds one and the destructor takes one
    // away. A constructor added without the increment would drive the count below the true number.
    static int live;
    int value = 0;
    Tracked() { ++live; }
    Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    // Assignment creates no object, so it must leave the count alone.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
    bool operator==(const Tracked& o) const { return value == o.value; }
};
int Tracked::live = 0;

// Runs the action and passes only if it throws a CInvalidArgException. Another CException is
// reported as a failure but still deleted, since the catcher owns the thrown object. Actions
// capture by reference, so the caller can check afterwards that its container is unchanged.
template <class F>
void ExpectInvalidArg(F action)
{
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
        e->Delete();
    }
}

// Collects the elements from head to tail. GetNext returns the current element and moves pos on,
// so the loop has no step of its own; an empty list starts with a null position and gives an empty
// vector.
template <class LIST>
std::vector<int> Values(LIST& list)
{
    std::vector<int> out;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        out.push_back(list.GetNext(pos));
    return out;
}

}  // namespace

TEST(RuntimeClass, RecordsAreReadyDuringStaticInitialisation)
{
    EXPECT_TRUE(g_probe.dogIsAnimal);
    EXPECT_TRUE(g_probe.stringListIsObject);
    EXPECT_TRUE(g_probe.exceptionChain);
}

TEST(RuntimeClass, KindsAndDynamicCreation)
{
    CDog dog;
    EXPECT_STREQ("CDog", dog.GetRuntimeClass()->m_lpszClassName);
    EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CDog)));
    EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CAnimal)));
    EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CPlant)));
    EXPECT_FALSE(dog.IsSerializable());

    CPuppy puppy;
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CDog)));

    CObject* created = RUNTIME_CLASS(CDog)->CreateObject();
    ASSERT_NE(nullptr, created);
    EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CDog)));
    EXPECT_EQ(4, static_cast<CDog*>(created)->legs);
    EXPECT_EQ(created, DYNAMIC_DOWNCAST(CAnimal, created));
    EXPECT_EQ(nullptr, DYNAMIC_DOWNCAST(CPlant, created));
    delete created;

    EXPECT_EQ(nullptr, RUNTIME_CLASS(CAnimal)->CreateObject());
    EXPECT_EQ(RUNTIME_CLASS(CAnimal), RUNTIME_CLASS(CDog)->GetBaseClass());
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CObject)->GetBaseClass());
}

TEST(Exceptions, ThrownAsHeapPointersAndDeleted)
{
    // Lambdas without captures convert to plain function pointers, so each thrower can sit in a
    // table beside the class it must throw.
    const std::pair<void (*)(), CRuntimeClass*> throwers[] = {
        {[] { AfxThrowInvalidArgException(); }, RUNTIME_CLASS(CInvalidArgException)},
        {[] { AfxThrowNotSupportedException(); }, RUNTIME_CLASS(CNotSupportedException)},
        {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException)},
        {[] { AfxThrowResourceException(); }, RUNTIME_CLASS(CResourceException)},
        {[] { AfxThrowArchiveException(CArchiveException::endOfFile, L"a.bin"); }, RUNTIME_CLASS(CArchiveException)},
    };
    for (const auto& row : throwers) {
        // Names the row in any failure message, as all rows share the same checks.
        SCOPED_TRACE(row.second->m_lpszClassName);
        try {
            row.first();
            ADD_FAILURE() << "no exception";
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(row.second));
            wchar_t text[200] = L"";
            EXPECT_TRUE(e->GetErrorMessage(text, 200));
            // A message of more than five characters rules out an empty or token text without
            // fixing its wording.
            EXPECT_GT(wcslen(text), 5u);
            e->Delete();
        }
    }
    try {
        AfxThrowArchiveException(CArchiveException::badClass, L"toolbar.dat");
    } catch (CArchiveException* e) {
        // Catching the derived pointer gives access to the cause, and the message must also carry
        // the file name passed to the throw.
        EXPECT_EQ(CArchiveException::badClass, e->m_cause);
        wchar_t text[200] = L"";
        e->GetErrorMessage(text, 200);
        EXPECT_NE(nullptr, wcsstr(text, L"toolbar.dat"));
        e->Delete();
    }
}

TEST(Arrays, BadIndexesThrowAndChangeNothing)
{
    CArray<int, int> a;
    a.Add(1);
    a.Add(2);
    ExpectInvalidArg([&] { a.GetAt(-1); });
    // With two elements the valid indexes are 0 and 1, so 2 is the first one past the end.
    ExpectInvalidArg([&] { a.GetAt(2); });
    ExpectInvalidArg([&] { a.SetAt(2, 9); });
    // The throw has to come before a reference is handed out, otherwise the 9 would be written
    // outside the array.
    ExpectInvalidArg([&] { a.ElementAt(-1) = 9; });
    ExpectInvalidArg([&] { a[2] = 9; });
    // The start index is valid but the range is not: two elements from index 1 would include index
    // 2.
    ExpectInvalidArg([&] { a.RemoveAt(1, 2); });
    ExpectInvalidArg([&] { a.RemoveAt(-1); });
    ExpectInvalidArg([&] { a.RemoveAt(0, -1); });
    ExpectInvalidArg([&] { a.InsertAt(-1, 9); });
    ExpectInvalidArg([&] { a.SetSize(-1); });
    ExpectInvalidArg([&] { a.SetAtGrow(-1, 9); });
    // Stops the test here if a rejected call changed the size, since the reads below rely on two
    // elements.
    ASSERT_EQ(2, a.GetSize());
    EXPECT_EQ(1, a[0]);
    EXPECT_EQ(2, a[1]);

    CStringArray s;
    // In an empty array even index 0 is out of range.
    ExpectInvalidArg([&] { s.GetAt(0); });
    CTypedPtrArray<CPtrArray, int*> typed;
    ExpectInvalidArg([&] { typed[0]; });
}

TEST(Arrays, SizeIsExactAndElementsLiveAndDie)
{
    {
        CArray<Tracked> a;
        a.SetSize(10, 1024);  // the growth step is a hint
        EXPECT_EQ(10, a.GetSize());
        // The live count equals the size, so room reserved by the growth step holds no constructed
        // elements.
        EXPECT_EQ(10, Tracked::live);
        a.SetSize(3);
        EXPECT_EQ(3, a.GetSize());
        EXPECT_EQ(3, Tracked::live);
        a.InsertAt(1, Tracked(7), 2);
        // Three elements plus two inserted copies make five. The temporary Tracked(7) is already
        // gone, as it dies at the end of the InsertAt statement.
        EXPECT_EQ(5, Tracked::live);
        EXPECT_EQ(7, a[2].value);
        a.RemoveAt(0, 4);
        // Removing four of the five elements from the front leaves only the last.
        EXPECT_EQ(1, Tracked::live);
        a.Add(Tracked(5));
        a.RemoveAll();
        EXPECT_EQ(0, Tracked::live);
        // Left in the array on purpose, so that the count after the block shows whether the
        // destructor destroys remaining elements.
        a.Add(Tracked(1));
    }
    EXPECT_EQ(0, Tracked::live);

    CArray<int, int> numbers;
    numbers.SetSize(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, numbers[i]);
    numbers.InsertAt(6, 9);  // past the end: grows with zeros first
    // Four elements grow to six with zeros at 4 and 5, then the 9 lands at index 6, giving a size
    // of 7.
    ASSERT_EQ(7, numbers.GetSize());
    EXPECT_EQ(0, numbers[5]);
    EXPECT_EQ(9, numbers[6]);
    numbers.SetAtGrow(9, 3);
    EXPECT_EQ(10, numbers.GetSize());
    EXPECT_EQ(9, numbers.GetUpperBound());
}

TEST(Arrays, ElementsFromTheArrayItself)
{
    CStringArray s;
    s.Add(L"first");
    for (int i = 0; i < 100; ++i)  // each Add may move the storage
        s.Add(s[0]);
    // The 101 strings become 104, so index 103 is the last of the old ones after the shift.
    s.InsertAt(0, s[50], 3);
    // Grows from 104 to 201 elements; indexes 104 to 199 are filled with empty strings, which the
    // check of s[199] relies on.
    s.SetAtGrow(200, s[1]);
    EXPECT_EQ(201, s.GetSize());
    EXPECT_STREQ(L"first", s[0]);
    EXPECT_STREQ(L"first", s[103]);
    EXPECT_STREQ(L"first", s[200]);
    EXPECT_STREQ(L"", s[199]);
}

TEST(Arrays, TypedPointerArrays)
{
    CDog a, b;
    CTypedPtrArray<CObArray, CDog*> dogs;
    // The dogs are locals, so the array holds plain pointers and must not delete them.
    dogs.Add(&a);
    dogs.InsertAt(0, &b);
    EXPECT_EQ(&b, dogs[0]);
    EXPECT_EQ(&a, dogs.GetAt(1));
    // ElementAt gives a reference to the slot, typed as CDog*, so assigning through it replaces
    // the stored pointer.
    dogs.ElementAt(1) = &b;
    EXPECT_EQ(&b, dogs[1]);
    EXPECT_TRUE(dogs.IsKindOf(RUNTIME_CLASS(CObArray)));

    CDWordArray words;
    words.Add(0xFFFFFFFFu);
    CUIntArray uints;
    uints.Add(7u);
    EXPECT_EQ(0xFFFFFFFFu, words[0]);
    EXPECT_EQ(7u, uints[0]);
}

TEST(Lists, OrderAndNavigation)
{
    CList<int, int> list;
    list.AddTail(2);
    list.AddTail(3);
    list.AddHead(1);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(list));

    std::vector<int> backwards;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;)
        backwards.push_back(list.GetPrev(pos));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), backwards);

    POSITION two = list.Find(2);
    ASSERT_NE(nullptr, two);
    // The position stays valid while neighbours are inserted, so the same one serves both calls.
    list.InsertBefore(two, 10);
    list.InsertAfter(two, 20);
    EXPECT_EQ((std::vector<int>{1, 10, 2, 20, 3}), Values(list));
    // The search begins after the given position, so the 2 standing there is not found again.
    EXPECT_EQ(nullptr, list.Find(2, two));
    EXPECT_EQ(20, list.GetAt(list.FindIndex(3)));
    // Indexes count from zero, so in a list of five, 5 is one past the end. Out-of-range indexes
    // give null here rather than an exception.
    EXPECT_EQ(nullptr, list.FindIndex(5));
    EXPECT_EQ(nullptr, list.FindIndex(-1));

    EXPECT_EQ(1, list.RemoveHead());
    EXPECT_EQ(3, list.RemoveTail());
    EXPECT_EQ(10, list.GetHead());
    EXPECT_EQ(20, list.GetTail());
    EXPECT_EQ(3, list.GetCount());
}

TEST(Lists, RemoveWhileWalkingAndEmptyListErrors)
{
    CList<int, int> list;
    for (int i = 0; i < 10; ++i)
        list.AddTail(i);
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        // The position is kept before GetNext moves pos on. Removing the node at here then leaves
        // pos valid, whereas removing the node at pos would break the walk.
        POSITION here = pos;
        if (list.GetNext(pos) % 2 == 0)
            list.RemoveAt(here);
    }
    EXPECT_EQ((std::vector<int>{1, 3, 5, 7, 9}), Values(list));

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetHeadPosition());
    ExpectInvalidArg([&] { list.RemoveHead(); });
    ExpectInvalidArg([&] { list.GetTail(); });
    ExpectInvalidArg([&] {
        POSITION none = nullptr;
        list.GetNext(none);
    });
    list.AddTail(4);
    // The failed calls above must leave the empty list usable, with a count that starts again from
    // zero.
    EXPECT_EQ(1, list.GetCount());
}

TEST(Lists, StringListsCrossThreads)
{
    // Built on one thread and emptied and deleted on another, as queued
    // file names are.
    CStringList* names = new CStringList(10);
    std::thread producer([names] {
        for (int i = 0; i < 100; ++i) {
            CString name;
            name.Format(L"file%03d.avi", i);
            names->AddTail(name);
        }
    });
    // The producer has finished before the consumer starts, so the list is handed over and never
    // used by both at once.
    producer.join();
    int seen = 0;
    std::thread consumer([names, &seen] {
        while (!names->IsEmpty()) {
            CString expected;
            expected.Format(L"file%03d.avi", seen);
            // The counter moves on only on a match, so it reaches 100 only if all names arrive in
            // order. A mismatch cannot hang the loop, because each pass removes one name.
            if (names->RemoveHead() == expected)
                ++seen;
        }
        delete names;
    });
    // The list is deleted by now, and joining first makes it correct to read seen from this
    // thread.
    consumer.join();
    EXPECT_EQ(100, seen);
}

TEST(Lists, PointerListsFreeNodesOnly)
{
    {
        Tracked a(1), b(2);
        CTypedPtrList<CPtrList, Tracked*> list;
        list.AddTail(&a);
        list.AddHead(&b);
        EXPECT_EQ(&b, list.GetHead());
        POSITION pos = list.GetHeadPosition();
        EXPECT_EQ(&b, list.GetNext(pos));
        EXPECT_EQ(&a, list.GetNext(pos));
        EXPECT_EQ(nullptr, pos);
        list.RemoveAll();
        // Both objects are still alive after RemoveAll, which dropped only the nodes pointing to
        // them.
        EXPECT_EQ(2, Tracked::live);
        EXPECT_EQ(1, a.value);

        CTypedPtrList<CObList, CDog*> dogs;
        CDog dog;
        dogs.AddTail(&dog);
        EXPECT_EQ(4, dogs.RemoveHead()->legs);
    }
    EXPECT_EQ(0, Tracked::live);
}

TEST(Maps, IterateInInsertionOrder)
{
    CMap<int, int, int, int> map;
    std::vector<int> expected;
    for (int k = 0; k < 20; ++k)
        map[k * 37 % 101] = k;  // keys far from sorted or hash order
    for (int k : {3, 8, 11, 15, 19})
        EXPECT_TRUE(map.RemoveKey(k * 37 % 101));
    // Keys are remainders of 101, so 1000 can never be present.
    EXPECT_FALSE(map.RemoveKey(1000));
    for (int k : {0, 5, 18})
        map.SetAt(k * 37 % 101, 100 + k);  // keeps its place
    for (int k = 0; k < 20; ++k)
        if (k != 3 && k != 8 && k != 11 && k != 15 && k != 19)
            expected.push_back(k * 37 % 101);

    std::vector<int> keys;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        int key = 0, value = 0;
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key);
        if (key == 0) {
            // Key 0 comes from k = 0, whose value was replaced by 100 + 0 without moving the
            // entry.
            EXPECT_EQ(100, value);
        }
    }
    EXPECT_EQ(expected, keys);
    // Twenty distinct keys less five removed; the SetAt calls replaced values and added nothing.
    EXPECT_EQ(15, map.GetCount());

    // A removed key that comes back goes to the end.
    map[3 * 37 % 101] = 1;
    // The walk overwrites key at every step, so after it key holds the last entry: 3 * 37 % 101 =
    // 10.
    pos = map.GetStartPosition();
    int key = 0, value = 0;
    while (pos != nullptr)
        map.GetNextAssoc(pos, key, value);
    EXPECT_EQ(3 * 37 % 101, key);
}

TEST(Maps, LookupGrowthAndTextKeys)
{
    CMapStringToString text;
    text.InitHashTable(17);
    text[L"Key"] = L"upper";
    text.SetAt(L"key", L"lower");
    // A failed lookup must leave the output alone, and the starting text makes a stray write
    // visible.
    CString value(L"untouched");
    EXPECT_FALSE(text.Lookup(L"KEY", value));
    EXPECT_STREQ(L"untouched", value);
    EXPECT_TRUE(text.Lookup(L"Key", value));
    EXPECT_STREQ(L"upper", value);
    EXPECT_EQ(2, text.GetCount());

    // Many pointer keys: the table grows and keeps both lookups and order.
    CMapPtrToPtr pointers;
    // Sized once and never resized, so the addresses used as keys stay distinct and unchanged.
    std::vector<int> cells(5000);
    for (int i = 0; i < 5000; ++i)
        pointers.SetAt(&cells[i], reinterpret_cast<void*>(static_cast<INT_PTR>(i)));
    EXPECT_GT(pointers.GetHashTableSize(), 17u);
    void* found = nullptr;
    ASSERT_TRUE(pointers.Lookup(&cells[4321], found));
    EXPECT_EQ(4321, static_cast<int>(reinterpret_cast<INT_PTR>(found)));
    POSITION pos = pointers.GetStartPosition();
    bool ordered = true;
    for (int i = 0; pos != nullptr; ++i) {
        void* key = nullptr;
        void* v = nullptr;
        pointers.GetNextAssoc(pos, key, v);
        // Gathered into one flag, so a broken order gives one failure instead of thousands.
        ordered = ordered && key == &cells[i];
    }
    EXPECT_TRUE(ordered);
    pointers.InitHashTable(17);  // a rehash keeps everything
    EXPECT_TRUE(pointers.Lookup(&cells[0], found));

    CMapWordToPtr words;
    // Indexing with a missing key adds an entry with a zero value, unlike Lookup, which only
    // reports failure.
    EXPECT_EQ(nullptr, words[7]);  // missing values are zero
    CMapPtrToWord handles;
    handles[GetModuleHandleW(nullptr)] = 3;
    WORD w = 0;
    // Asking for the module handle again gives the same pointer, so it finds the entry stored
    // above.
    EXPECT_TRUE(handles.Lookup(GetModuleHandleW(nullptr), w));
    EXPECT_EQ(3, w);

    CMapStringToPtr named;
    named[CString(L"a")] = &w;
    void* p = nullptr;
    EXPECT_TRUE(named.Lookup(L"a", p));
    named.RemoveAll();
    EXPECT_TRUE(named.IsEmpty());
    EXPECT_EQ(nullptr, named.GetStartPosition());
    ExpectInvalidArg([&] {
        POSITION none = nullptr;
        CString k;
        named.GetNextAssoc(none, k, p);
    });
}
