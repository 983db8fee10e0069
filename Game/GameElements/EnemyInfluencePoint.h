#pragma once
// A sphere that makes enemies more visible or slows them down.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"

#include <algorithm>
#include <vector>

// Least form until the helper elements are built: kind flags and an amount a caller sets.
class EnemyInfluencePoint : public GameElement
{
public:
    enum Influence
    {
        INFLUENCE_MAKE_ENEMIESVISIBLE = 0,
        INFLUENCE_SLOWDOWN = 1,
        INFLUENCE_COUNT = 2,
    };

    EnemyInfluencePoint() { influencePoints.push_back(this); }
    ~EnemyInfluencePoint() override
    {
        influencePoints.erase(std::remove(influencePoints.begin(), influencePoints.end(), this), influencePoints.end());
    }

    const char* GetClassName() const override { return "EnemyInfluencePoint"; }
    void Update(float) override {}
    void Render() override {}

    bool IsInfluenceActive(Influence influence) const { return IsEnabled() && influences[influence]; }
    float GetInfluenceAmount(float) const { return amount; }
    float GetInfluenceValueAmount(float) const { return amount; }

    // Appends the points exerting the influence whose centre is nearer than their outer radius.
    static void GetActiveInfluences(const Vector3& point, Influence influence, std::vector<EnemyInfluencePoint*>& out)
    {
        for (EnemyInfluencePoint* candidate : influencePoints)
        {
            const Vector3 offset = candidate->GetPosition() - point;
            if (candidate->IsInfluenceActive(influence) &&
                offset.DotProduct(offset) < candidate->outerRadius * candidate->outerRadius)
                out.push_back(candidate);
        }
    }

    static inline std::vector<EnemyInfluencePoint*> influencePoints;

    float innerRadius = 1.0f;
    float outerRadius = 2.5f;
    bool influences[INFLUENCE_COUNT] = {};
    float amount = 0.0f;
};
