#pragma once
// A lightning attack in an arena picture: where its bolts fall (the box
// round every active bolt, its two ends widened by its farthest side offset
// and its drawn width, projected onto the frame) and whether the frame's
// corners show its darkening.

#include "Game/Enemy/VisualFx/LightningAttackFx.h"
#include "Game/VisualFx/Lightning.h"
#include "tests/Game/Enemy/ArenaPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Arena
{

// Empty when no bolt is active.
inline Rect AroundBolts(const Picture& picture, const LightningAttackFx& fx)
{
    Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    bool any = false;
    auto take = [&](const Lightning* bolt) {
        if (bolt == nullptr || !bolt->IsActive())
            return;
        any = true;
        const Vector3 a = bolt->GetSubPosition(0);
        const Vector3 b = bolt->GetSubPosition(1);
        float side = 0.0f;
        for (const Lightning::Vertex& v : bolt->vertices)
            side = std::max(side, std::fabs(v.radius));
        const float widen = side * (b - a).Length() + bolt->parameters.renderSize + bolt->parameters.billboardSize;
        const Vector3 w(widen, widen, widen);
        low = Vector3(std::min({low.x, a.x - w.x, b.x - w.x}), std::min({low.y, a.y - w.y, b.y - w.y}),
                      std::min({low.z, a.z - w.z, b.z - w.z}));
        high = Vector3(std::max({high.x, a.x + w.x, b.x + w.x}), std::max({high.y, a.y + w.y, b.y + w.y}),
                       std::max({high.z, a.z + w.z, b.z + w.z}));
    };
    for (const Lightning* bolt : fx.lightnings)
        take(bolt);
    for (const Lightning* bolt : fx.lightningsPlayer)
        take(bolt);
    return any ? picture.AroundBox(low, high) : Rect{};
}

// The four corners of the dark picture are the plain one's with the black
// quad of the alpha over them.
inline void ExpectCornersDarkened(const Picture& plain, const Picture& dark, float alpha, int tolerance = 2)
{
    const int w = plain.width - 1, h = plain.height - 1;
    const int corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (const auto& corner : corners)
    {
        const GXColor was = plain.At(corner[0], corner[1]);
        const float keep = 1.0f - alpha;
        const GXColor expected{static_cast<uint8_t>(was.r * keep + 0.5f), static_cast<uint8_t>(was.g * keep + 0.5f),
                               static_cast<uint8_t>(was.b * keep + 0.5f), 255};
        EXPECT_TRUE(Picture::Near(dark.At(corner[0], corner[1]), expected, tolerance))
            << corner[0] << ", " << corner[1];
    }
}

} // namespace Arena
