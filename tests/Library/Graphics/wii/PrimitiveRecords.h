/*
 * Checks two logged primitives for equal vertex positions and reports the first difference in the
 * assertion's message.
 */
#pragma once
// Comparisons of what the recording pipe logged.

#include "Console/GX/GX.h"

#include <gtest/gtest.h>

// The drawn primitive's vertices lie where the expected one's do.
inline ::testing::AssertionResult SamePositions(const GXPrimitiveRecord& drawn, const GXPrimitiveRecord& expected)
{
    // The counts are compared first, as the loop indexes both lists with one counter.
    if (drawn.vertices.size() != expected.vertices.size())
        return ::testing::AssertionFailure() << drawn.vertices.size() << " vertices, not "
                                             << expected.vertices.size();
    // Positions must match exactly, without tolerance; colours and texture coordinates are not
    // looked at.
    for (size_t i = 0; i < drawn.vertices.size(); ++i)
        for (int k = 0; k < 3; ++k)
            if (drawn.vertices[i].position[k] != expected.vertices[i].position[k])
                return ::testing::AssertionFailure() << "vertex " << i << ", axis " << k << ": "
                                                     << drawn.vertices[i].position[k] << " instead of "
                                                     << expected.vertices[i].position[k];
    return ::testing::AssertionSuccess();
}
