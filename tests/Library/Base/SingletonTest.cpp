/*
 * Checks that a Singleton is constructed once and that the derived and the base spelling of
 * Instance reach the same object.
 */
#include "Library/Base/Singleton.h"

#include <gtest/gtest.h>

namespace
{

int g_constructed = 0;

class Registry : public Singleton<Registry>
{
    // Lets the base call the private constructor.
    friend class Singleton<Registry>;
    Registry() { ++g_constructed; }

public:
    int value = 0;
};

TEST(Singleton, TheFirstCallBuildsTheOneInstanceAndLaterCallsReturnIt)
{
    Registry& first = Registry::Instance();
    first.value = 7;
    Registry& second = Singleton<Registry>::Instance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.value, 7);
    EXPECT_EQ(g_constructed, 1);
}

} // namespace
