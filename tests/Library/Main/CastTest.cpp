/*
 * Exercises casts of named objects and the single manager that creates, finds, lists and destroys
 * them. The Cast tests build a cast by hand and fill it with objects that live in the test, so
 * those are added as non-dynamic and the cast is emptied before they die. The manager tests all
 * work on the same instance, which is why their fixture clears it afterwards. Names carry
 * structure throughout: a "|" separates a parent from its child, and the lookups, hierarchies and
 * trimming depend on it.
 */
#include "Library/Main/Cast.h"

#include "Library/Base/ObjectHierarchy.h"
#include "Library/Main/CastManager.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SerializationTest;

namespace
{

// Counts its destructions.
class Tracked : public Object
{
public:
    explicit Tracked(int* deaths_) : deaths(deaths_) {}
    ~Tracked() override { ++*deaths; }
    const char* GetClassName() const override { return "Tracked"; }

private:
    // Belongs to the test and must outlive the object, since the destructor writes through it.
    int* deaths;
};

// Leaves the cast manager empty for the next test.
class CastManagerTest : public ::testing::Test
{
protected:
    void TearDown() override { CastManager::Instance().Clear(); }
    CastManager& manager = CastManager::Instance();
};

TEST(Cast, FindMemberTakesTheNthOfAName)
{
    Cast cast(String("C"), String(""), Cast::GROUP_PERSISTENT);
    Pair nameless, a, b, c;
    cast.AddMember(&nameless, nullptr, false, false); // skipped by lookups by name
    cast.AddMember(&a, "Torch", false, false);
    cast.AddMember(&b, "Other", false, false);
    cast.AddMember(&c, "Torch", false, false);
    // The index counts from 0 among the members of exactly that name: a is 0 and c is 1, because b
    // between them has another name.
    EXPECT_EQ(cast.FindMember("Torch", 0)->object, &a);
    EXPECT_EQ(cast.FindMember("Torch", 1)->object, &c);
    EXPECT_EQ(cast.FindMember("Torch", 2), nullptr);
    EXPECT_EQ(cast.FindMember("torch", 0), nullptr); // case-sensitive
    EXPECT_EQ(cast.FindMember(&b)->object, &b);
    EXPECT_TRUE(cast.RemoveMember(&b));
    EXPECT_FALSE(cast.RemoveMember(&b));
    // The objects were declared after the cast and so are destroyed before it; emptying it here
    // keeps it from holding pointers to dead objects.
    cast.Clear(false);
}

// Large casts are searched by name hash: the answers stay those of a search
// in order, across additions, removals and renames of members.
TEST(Cast, FindMemberInALargeCastFollowsAdditionsRemovalsAndRenames)
{
    Cast cast(String("C"), String(""), Cast::GROUP_PERSISTENT);
    // Sized once and never grown, because the cast keeps the addresses of the elements.
    std::vector<Pair> objects(300);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // Every tenth object shares the name "Twin".
        const std::string name = i % 10 == 0 ? "Twin" : "Object" + std::to_string(i);
        cast.AddMember(&objects[i], name.c_str(), false, false);
        // Searching after each addition makes the lookup keep up while the cast grows. For a twin,
        // i / 10 is its place among the twins: i = 20 is the third, index 2.
        ASSERT_EQ(cast.FindMember(name.c_str(), i % 10 == 0 ? static_cast<int>(i / 10) : 0)->object, &objects[i]);
    }
    EXPECT_EQ(cast.FindMember("Object299", 0)->object, &objects[299]);
    // The twins are objects 0, 10, ... 290, thirty in all, so 29 is the last valid index and 30 is
    // past the end.
    EXPECT_EQ(cast.FindMember("Twin", 29)->object, &objects[290]);
    EXPECT_EQ(cast.FindMember("Twin", 30), nullptr);
    // Object 0 is itself a twin (0 % 10 is 0), so this name was never given.
    EXPECT_EQ(cast.FindMember("Object0", 0), nullptr);

    // No method of the cast is called here, yet the next lookup must find the new name and no
    // longer the old one.
    objects[5].SetName("Renamed"); // outside the cast
    EXPECT_EQ(cast.FindMember("Renamed", 0)->object, &objects[5]);
    EXPECT_EQ(cast.FindMember("Object5", 0), nullptr);

    // Takes out the second twin, so the later ones move up by one: index 1 now gives object 20
    // instead of 10.
    EXPECT_TRUE(cast.RemoveMember(&objects[10]));
    EXPECT_EQ(cast.FindMember("Twin", 1)->object, &objects[20]);
    EXPECT_EQ(cast.FindMember("Object11", 0)->object, &objects[11]);
    cast.Clear(false);
    EXPECT_EQ(cast.FindMember("Object11", 0), nullptr);
}

TEST(Cast, IsChildNeedsTheSeparatorAfterTheParent)
{
    EXPECT_TRUE(Cast::IsChild("Main", "Main|Left"));
    EXPECT_TRUE(Cast::IsChild("Main", "Main|Left|Deep"));
    EXPECT_FALSE(Cast::IsChild("Main", "MainLeft"));
    EXPECT_FALSE(Cast::IsChild("Main", "Main"));
    EXPECT_FALSE(Cast::IsChild("Main", "Other|Main|Left"));
    EXPECT_FALSE(Cast::IsChild("Main", "Mane|Left")); // another parent of the same length
}

TEST(Cast, CreateHierarchyHoldsTheRootsChildrenInMemberOrder)
{
    Cast cast(String("C"), String(""), Cast::GROUP_PERSISTENT);
    Pair root, left, deep, other;
    cast.AddMember(&root, "Main", false, false);
    cast.AddMember(&left, "Main|Left", false, false);
    cast.AddMember(&other, "Mainly", false, false);
    cast.AddMember(&deep, "Main|Left|Deep", false, false);
    ObjectHierarchy* tree = cast.CreateHierarchy(&root);
    std::vector<Object*> flat;
    tree->Flatten(flat);
    // "Mainly" begins with the root's name but lacks the separator, so it stays out although it
    // was added between the two children.
    EXPECT_EQ(flat, (std::vector<Object*>{&root, &left, &deep}));
    delete tree;
    cast.Clear(false);
}

TEST_F(CastManagerTest, DestroyCastDeletesOnlyDynamicMembers)
{
    // Declared before both objects because the listed one still counts its death here when the
    // test ends.
    int deaths = 0;
    Tracked* owned = new Tracked(&deaths);
    Tracked listed(&deaths);
    Cast* cast =
        manager.CreateCast(String("Level"), String("<LP>\\Settings\\level.txt"), Cast::GROUP_GAMESTATE);
    ASSERT_NE(cast, nullptr);
    // The third argument marks the member as dynamic, which hands its deletion to the cast. The
    // listed object is a local and must not be deleted that way.
    cast->AddMember(owned, "Owned", true, false);
    cast->AddMember(&listed, "Listed", false, false);
    EXPECT_EQ(manager.GetCast(String("Level")), cast);
    EXPECT_EQ(manager.FindCastFromObject(&listed), cast);
    manager.DestroyCast(String("Level"));
    // Only the owned object has died by now; the listed one follows at the end of the test.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(manager.GetCast(String("Level")), nullptr);
    manager.DestroyCast(String("Level")); // unknown now: nothing happens
    EXPECT_EQ(manager.FindCastFromObject(&listed), nullptr);
}

TEST_F(CastManagerTest, CastsAreListedInTheOrderTheyWereMadeAfterRemovals)
{
    const char* names[] = {"Level", "LevelSettings", "Scripting", "Particles", "Sounds", "Cameras"};
    for (const char* name : names)
        manager.CreateCast(String(name), String(""), Cast::GROUP_GAMESTATE);
    // Leaves a gap in the middle: the later casts must keep their order, and the new one must go
    // to the end rather than into the freed place.
    manager.DestroyCast(String("Scripting"));
    manager.CreateCast(String("SaveGame"), String(""), Cast::GROUP_GAMESTATE);
    std::vector<std::string> listed;
    for (Cast* cast : manager.GetAllCasts())
        listed.emplace_back(cast->GetName().c_str());
    EXPECT_EQ(listed, (std::vector<std::string>{"Level", "LevelSettings", "Particles", "Sounds", "Cameras",
                                                "SaveGame"}));
}

TEST_F(CastManagerTest, FindNextObjectNameCountsPastTheHighestNumberAnyCase)
{
    EXPECT_STREQ(manager.FindNextObjectName("Torch").c_str(), "Torch1");
    Cast* first = manager.CreateCast(String("A"), String(""), Cast::GROUP_PERSISTENT);
    Cast* second = manager.CreateCast(String("B"), String(""), Cast::GROUP_PERSISTENT);
    Pair plain, three, seven, unrelated;
    first->AddMember(&plain, "Torch", false, false);
    first->AddMember(&three, "Level|Torch3", false, false);
    second->AddMember(&seven, "torch7", false, false);
    second->AddMember(&unrelated, "Lamp9", false, false);
    // The highest number over both casts is 7, so 8 follows. "Level|Torch3" counts by its last
    // part, "torch7" counts despite its case, and the plain "Torch" carries no number.
    EXPECT_STREQ(manager.FindNextObjectName("Torch").c_str(), "Torch8");
    EXPECT_STREQ(manager.FindNextObjectName("Lamp").c_str(), "Lamp10");
    EXPECT_STREQ(manager.FindNextObjectName("Box").c_str(), "Box1");
    // The objects die when the test body ends, before TearDown clears the manager, so the casts
    // must let go of them first.
    first->Clear(false);
    second->Clear(false);
}

TEST_F(CastManagerTest, TrimCastFromObjectNameKeepsOnlyTheRestAfterTheCastName)
{
    Cast* cast = manager.CreateCast(String("Menu"), String(""), Cast::GROUP_PERSISTENT);
    // Each pair is a name and what should remain of it. The cast's name is cut only at the very
    // start and only with a separator behind it, so "Menu" alone and "Menu" in the middle stay
    // whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Menu|Main|Left", "Main|Left"},
        {"Menus|Main", "Menus|Main"},
        {"Menu", "Menu"},
        {"Other|Menu|X", "Other|Menu|X"},
    };
    for (const auto& c : cases)
    {
        String name(c.first);
        CastManager::TrimCastFromObjectName(cast, name);
        EXPECT_STREQ(name.c_str(), c.second) << c.first;
    }
}

TEST_F(CastManagerTest, AThirtyThirdCastIsRefusedWithAReport)
{
    ScopedReportCapture reports;
    for (unsigned i = 0; i < CastManager::MAX_CASTS; ++i)
        ASSERT_NE(manager.CreateCast(String::Create("Cast%u", i), String(""), Cast::GROUP_PERSISTENT),
                  nullptr);
    // The limit is already reached, so this must give null, leave the list as it is and name the
    // refused cast in the report.
    EXPECT_EQ(manager.CreateCast(String("OneTooMany"), String(""), Cast::GROUP_PERSISTENT), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "OneTooMany"));
    EXPECT_EQ(manager.GetAllCasts().size(), CastManager::MAX_CASTS);
    // After one goes, there is room again.
    manager.DestroyCast(String("Cast3"));
    EXPECT_NE(manager.CreateCast(String("Again"), String(""), Cast::GROUP_PERSISTENT), nullptr);
}

// Records each notification as the member's name plus "+" for a dynamic member or "-" for another,
// so one comparison checks names, order and flags.
class CountingObserver : public CastManagerObserver
{
public:
    void OnMemberAdded(Cast*, CastMember* member, bool dynamic) override
    {
        names.push_back(std::string(member->object->GetName()) + (dynamic ? "+" : "-"));
    }
    std::vector<std::string> names;
};

TEST_F(CastManagerTest, ObserversHearOfMembersAddedWithNotification)
{
    CountingObserver observer;
    manager.AddObserver(&observer);
    Cast* cast = manager.CreateCast(String("C"), String(""), Cast::GROUP_PERSISTENT);
    Pair a, b;
    cast->AddMember(&a, "Quiet", false, false);
    cast->AddMember(&b, "Loud", true, true);
    // The observer is a local while the manager lives on, so it has to be taken out before the
    // test ends.
    manager.RemoveObserver(&observer);
    EXPECT_EQ(observer.names, (std::vector<std::string>{"Loud+"}));
    // Loud was added as dynamic but is a local, so the cast must release it here without deleting
    // it.
    cast->Clear(false);
}

} // namespace
