/*
 * Checks how an Object stores its name and how ObjectHierarchy turns such names into a tree. Names
 * are paths whose parts are split by bars; the object tests cover the copy in the string heap, the
 * shared rename counter and the last part. The hierarchy tests insert objects by path and read
 * them back with Flatten, where the order of insertion decides the shape of the tree.
 */
#include "Library/Base/Object.h"
#include "Library/Base/ObjectHierarchy.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Util/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Heap entries of the string heap, wholly free pool chunks returned first.
unsigned StringHeapBlocks()
{
    // Without this, pool chunks that are empty but still held would count as entries, and a
    // comparison of before and after could fail with no name left behind.
    static_cast<SmartHeap*>(String::GetHeap())->Minimize();
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    String::GetHeap()->GetStatistics(allocated, freeBytes, largest);
    return allocated;
}

// The name is set first, so this also shows that null and "" clear an existing one. An unnamed
// object gives null from GetName but "" from GetNameOnly, and it does not match the empty string.
TEST(Object, EmptyAndNullNamesLeaveTheObjectUnnamed)
{
    for (const char* name : {static_cast<const char*>(nullptr), ""})
    {
        Object o;
        o.SetName("something");
        o.SetName(name);
        EXPECT_EQ(o.GetName(), nullptr);
        EXPECT_STREQ(o.GetNameOnly(), "");
        EXPECT_FALSE(o.HasName(""));
        EXPECT_FALSE(o.HasName("something"));
    }
}

TEST(Object, NameOnlyIsTheLastPart)
{
    struct Case
    {
        const char* name;
        const char* only;
    };
    // A trailing bar leaves an empty last part, while the full name keeps its bar.
    for (const Case& c : {Case{"A|B|C", "C"}, Case{"Plain", "Plain"}, Case{"A|B|", ""}})
    {
        Object o;
        o.SetName(c.name);
        EXPECT_STREQ(o.GetName(), c.name);
        EXPECT_STREQ(o.GetNameOnly(), c.only) << c.name;
        EXPECT_TRUE(o.HasName(c.name));
    }
}

TEST(Object, AnEqualNameKeepsTheBufferAndCopiesHaveTheirOwn)
{
    Object o;
    // The counter is shared by the whole class, so only its change within this test means
    // something.
    const unsigned renames = Object::GetRenameCount();
    o.SetName("Cast|Member");
    EXPECT_EQ(Object::GetRenameCount(), renames + 1); // name indexes rebuild on it
    const char* held = o.GetName();
    std::string same = "Cast|Member";
    o.SetName(same.c_str());
    EXPECT_EQ(o.GetName(), held);
    // Here the argument is the object's own buffer. Releasing it before comparing would leave the
    // name reading freed memory.
    o.SetName(held);
    EXPECT_EQ(o.GetName(), held);
    EXPECT_EQ(Object::GetRenameCount(), renames + 1);
    EXPECT_FALSE(o.HasName(nullptr));
    // One letter short: a prefix is not a match.
    EXPECT_FALSE(o.HasName("Cast|Membe"));

    Object copy(o);
    EXPECT_STREQ(copy.GetName(), "Cast|Member");
    EXPECT_NE(copy.GetName(), held);
    Object assigned;
    assigned = o;
    EXPECT_STREQ(assigned.GetName(), "Cast|Member");
    EXPECT_NE(assigned.GetName(), held);
    assigned = assigned;
    EXPECT_STREQ(assigned.GetName(), "Cast|Member");
}

TEST(Object, NamesAreExactBlocksInTheStringHeapAndGoBackToIt)
{
    // A name too long for the pools takes a heap entry of its own.
    const std::string longName = "Level|" + std::string(200, 'n');
    // Taken after longName is built, so only what the object allocates shows up in the difference.
    const unsigned before = StringHeapBlocks();
    {
        Object o;
        o.SetName(longName.c_str());
        EXPECT_TRUE(String::GetHeap()->Contains(o.GetName()));
        EXPECT_EQ(StringHeapBlocks(), before + 1);
        // The source lies inside the buffer being replaced, so the new copy must be made before
        // the old one is released.
        o.SetName(o.GetNameOnly()); // a part of its own name
        EXPECT_EQ(std::string(o.GetName()), std::string(200, 'n'));
    }
    EXPECT_EQ(StringHeapBlocks(), before);
}

TEST(Object, BaseSerializationDoesNothing)
{
    Object o;
    o.Serialize(nullptr, "x");
    o.SerializeSaveData(nullptr, "x");
    EXPECT_FALSE(o.IsUsingSaveData());
}

TEST(ObjectHierarchy, ParentsAbsorbTheLeadingPartsOfTheirChildren)
{
    Object a, b, c, d;
    a.SetName("A");
    b.SetName("A|B");
    c.SetName("A|B|C");
    d.SetName("A|D");
    // The last argument is the length of the name's part to compare, since a node name may point
    // into a longer path.
    ObjectHierarchy root(&a, a.GetName(), 1);
    ObjectHierarchy* nodeB = root.Insert(b.GetName(), &b);
    ObjectHierarchy* nodeC = root.Insert(c.GetName(), &c);
    root.Insert(d.GetName(), &d);
    ASSERT_EQ(root.GetChildren().size(), 2u);
    EXPECT_EQ(root.GetChildren()[0], nodeB);
    ASSERT_EQ(nodeB->GetChildren().size(), 1u);
    EXPECT_EQ(nodeB->GetChildren()[0], nodeC);
    EXPECT_TRUE(nodeC->NameEquals("C", 1));

    std::vector<Object*> flat;
    root.Flatten(flat);
    // Each object comes before those below it, and siblings keep their order of insertion: C
    // follows its parent B and precedes D.
    EXPECT_EQ(flat, (std::vector<Object*>{&a, &b, &c, &d}));
    // A null path has no part left to descend into, so the insert ends at the node it was called
    // on.
    EXPECT_EQ(root.Insert(nullptr, &d), &root);
}

TEST(ObjectHierarchy, AChildBeforeItsParentMakesAnIntermediateNode)
{
    Object b, c;
    b.SetName("R|B");
    c.SetName("R|B|C");
    ObjectHierarchy root(nullptr, "R", 1);
    root.Insert(c.GetName(), &c);
    root.Insert(b.GetName(), &b);
    // Inserting B later does not fill in the node made for its child; it adds a sibling of the
    // same name. Parents therefore have to be inserted before their children to get a single node.
    ASSERT_EQ(root.GetChildren().size(), 2u); // the intermediate B and B with its object
    EXPECT_EQ(root.GetChildren()[0]->GetObject(), nullptr);
    EXPECT_EQ(root.GetChildren()[1]->GetObject(), &b);
    std::vector<Object*> flat;
    root.Flatten(flat);
    // Nodes without an object, here the root and the intermediate B, are left out, so the child
    // comes out ahead of its parent.
    EXPECT_EQ(flat, (std::vector<Object*>{&c, &b}));
}

TEST(ObjectHierarchy, FrontLengthAndNameTests)
{
    ObjectHierarchy node(nullptr, "Name", 4);
    EXPECT_EQ(node.GetFrontLength("ab|cd"), 2u);
    EXPECT_EQ(node.GetFrontLength("abcd"), 4u);
    EXPECT_EQ(node.GetFrontLength(nullptr), 0u);
    EXPECT_TRUE(node.NameEquals("Name|x", 4));
    // The length must match too: "Nam" agrees in three letters with "Name" but is shorter.
    EXPECT_FALSE(node.NameEquals("Nam", 3));
    EXPECT_FALSE(node.NameEquals("Nome", 4));
    // A nameless node matches an empty front: a path with a leading bar
    // continues below it rather than below a new empty-named child.
    ObjectHierarchy nameless(nullptr, nullptr, 0);
    EXPECT_TRUE(nameless.NameEquals("|B", 0));
    Object b;
    ObjectHierarchy* leaf = nameless.Insert("|B", &b);
    ASSERT_EQ(nameless.GetChildren().size(), 1u);
    EXPECT_EQ(nameless.GetChildren()[0], leaf);
    EXPECT_EQ(leaf->GetObject(), &b);
}

} // namespace
