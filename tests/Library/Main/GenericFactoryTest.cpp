/*
 * Checks a registry that creates objects from class names, using small class families made for the
 * purpose. The file-scope FactoryRegister objects fill the Shape and Drawable registries during
 * static initialization, and the tests then reach them through GenericFactory<Base>::Instance().
 * Registrations stay in place from one test to the next, so the test that fills a registry
 * completely does so with a base class of its own.
 */
#include "Library/Main/GenericFactory.h"

#include "Library/Main/FactoryRegister.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// A base of its own, so that these registrations touch no other factory.
class Shape
{
public:
    virtual ~Shape() = default;
};
class Circle : public Shape
{
};
class Ring : public Circle
{
};
class Square : public Shape
{
};

// A second base in which Ring also registers.
class Drawable
{
public:
    virtual ~Drawable() = default;
};
class Sprite : public Drawable
{
};

FactoryRegister<Shape, Circle> registerCircle("Circle");
FactoryRegister<Shape, Ring> registerRing("Ring");
FactoryRegister<Shape, Square> registerSquare("Square");
// Uses the name "Ring" a second time on purpose: each base type has a registry of its own, so this
// does not collide with registerRing.
FactoryRegister<Drawable, Sprite> registerSprite("Ring");

TEST(GenericFactory, CreatesANewObjectOfTheRegisteredClassEachCall)
{
    GenericFactory<Shape>* factory = GenericFactory<Shape>::Instance();
    // The caller owns what Create returns, so each result goes straight into a unique_ptr.
    std::unique_ptr<Shape> a(factory->Create("Circle", false));
    std::unique_ptr<Shape> b(factory->Create("Circle", false));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(dynamic_cast<Circle*>(a.get()), nullptr);
    std::unique_ptr<Shape> ring(factory->Create("Ring", false));
    EXPECT_NE(dynamic_cast<Ring*>(ring.get()), nullptr);
}

TEST(GenericFactory, NamesAreCaseSensitiveAndUnknownNamesGiveNull)
{
    GenericFactory<Shape>* factory = GenericFactory<Shape>::Instance();
    {
        // With false as the second argument a failed lookup stays silent, even for a null name.
        // The inner scope ends this capture before the reporting case starts its own.
        ScopedReportCapture reports;
        EXPECT_EQ(factory->Create("circle", false), nullptr);
        EXPECT_EQ(factory->Create(nullptr, false), nullptr);
        EXPECT_EQ(reports.Count(), 0);
    }
    ScopedReportCapture reports;
    EXPECT_EQ(factory->Create("Triangle", true), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Message, "Factory: could not create: [Triangle]"));
}

TEST(GenericFactory, TypeEqualsIsTrueForTheClassAndItsSubclasses)
{
    GenericFactory<Shape>* factory = GenericFactory<Shape>::Instance();
    Circle circle;
    Ring ring;
    Square square;
    EXPECT_TRUE(factory->TypeEquals("Circle", &circle));
    EXPECT_TRUE(factory->TypeEquals("Circle", &ring));
    EXPECT_TRUE(factory->TypeEquals("Ring", &ring));
    // The relation goes one way: a Ring is a Circle, but a plain Circle is no Ring.
    EXPECT_FALSE(factory->TypeEquals("Ring", &circle));
    EXPECT_FALSE(factory->TypeEquals("Circle", &square));
    EXPECT_FALSE(factory->TypeEquals("Triangle", &circle));
}

TEST(GenericFactory, OneNameCanLiveInTwoFactories)
{
    std::unique_ptr<Shape> shape(GenericFactory<Shape>::Instance()->Create("Ring", false));
    std::unique_ptr<Drawable> drawable(GenericFactory<Drawable>::Instance()->Create("Ring", false));
    EXPECT_NE(dynamic_cast<Ring*>(shape.get()), nullptr);
    EXPECT_NE(dynamic_cast<Sprite*>(drawable.get()), nullptr);
}

class Crowded
{
public:
    virtual ~Crowded() = default;
};

Crowded* MakeCrowded()
{
    return new Crowded();
}

bool IsCrowded(Crowded* object)
{
    return object != nullptr;
}

TEST(GenericFactory, AFullRegistryRefusesWithAReport)
{
    GenericFactory<Crowded>* factory = GenericFactory<Crowded>::Instance();
    // The keys are kept, not copied: they must outlive the factory.
    static std::vector<std::string> names;
    names.reserve(GenericFactory<Crowded>::SLOTS + 1);
    // Runs up to and including SLOTS, so there is one name more than fits: Class0 to Class128 for
    // 128 slots. The names are complete before the first is registered, because a growing vector
    // could move its strings and leave the factory with dangling keys.
    for (unsigned i = 0; i <= GenericFactory<Crowded>::SLOTS; ++i)
        names.push_back("Class" + std::to_string(i));
    for (unsigned i = 0; i < GenericFactory<Crowded>::SLOTS; ++i)
        ASSERT_TRUE(factory->Register(names[i].c_str(), &MakeCrowded, &IsCrowded));
    ScopedReportCapture reports;
    EXPECT_FALSE(factory->Register(names.back().c_str(), &MakeCrowded, &IsCrowded));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Class128"));
    // The last slot can be used, and the refused name has left no entry behind.
    std::unique_ptr<Crowded> last(factory->Create("Class127", false));
    EXPECT_NE(last, nullptr);
    EXPECT_EQ(factory->Create("Class128", false), nullptr);
}

} // namespace
