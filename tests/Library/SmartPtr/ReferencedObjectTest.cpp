/*
 * Checks that a counted object starts with one reference for its creator, outlives a matched add
 * and remove, and is deleted when the last reference is removed.
 */
#include "Library/SmartPtr/ReferencedObject.h"

#include <gtest/gtest.h>

namespace
{

int g_destroyed = 0;

class Shared : public ReferencedObject
{
public:
    ~Shared() override { ++g_destroyed; }
};

TEST(ReferencedObject, TheLastReferenceDeletesTheObject)
{
    g_destroyed = 0;
    auto* shared = new Shared();
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    shared->AddReference();
    shared->RemoveReference();
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    shared->RemoveReference();
    EXPECT_EQ(g_destroyed, 1);
}

} // namespace
