/*
 * Compares Random draw by draw with a small reference generator started from the same seed.
 * Because both must stay in step, a draw too many or too few shows up in the next comparison.
 * Private sequences are scoped objects that replace the shared one while they live and nest.
 */
#include "Library/Math/Random.h"

#include <gtest/gtest.h>

namespace
{

// The console C library's generator, written out.
struct Reference
{
    unsigned state;
    int Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

TEST(Random, DrawsFromTheConsoleGenerator)
{
    Random::Seed(1234);
    Reference ref{1234};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Random::Int(), ref.Next());
    EXPECT_EQ(Random::Int(10), ref.Next() % 10);
    // The upper bound is excluded: a remainder by 8 - 3 = 5 gives 3 to 7.
    EXPECT_EQ(Random::Int(3, 8), 3 + ref.Next() % 5);
}

TEST(Random, DegenerateRangesDrawNothing)
{
    Random::Seed(99);
    Reference ref{99};
    EXPECT_EQ(Random::Int(0), 0);
    EXPECT_EQ(Random::Int(5, 5), 5);
    EXPECT_EQ(Random::Int(), ref.Next()); // the sequence did not move
    EXPECT_FLOAT_EQ(32767 * Random::INV_RAND_MAX_FLOAT, 1.0f);
}

TEST(Random, APrivateSequenceLeavesTheSharedOneAlone)
{
    Random::Seed(7);
    Reference shared{7};
    EXPECT_EQ(Random::Int(), shared.Next());
    {
        Random::PrivateSequence outer(5);
        Reference privateRef{5};
        EXPECT_EQ(Random::Int(), privateRef.Next());
        {
            Random::PrivateSequence inner(3);
            Reference innerRef{3};
            EXPECT_EQ(Random::Int(), innerRef.Next());
        }
        EXPECT_EQ(Random::Int(), privateRef.Next()) << "the outer sequence resumes";
        Random::Seed(11); // seeds the private sequence only
        privateRef.state = 11;
        EXPECT_EQ(Random::Int(), privateRef.Next());
    }
    EXPECT_EQ(Random::Int(), shared.Next()) << "the shared sequence did not move";
}

} // namespace
