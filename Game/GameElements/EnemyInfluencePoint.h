#pragma once
// A sphere that makes enemies more visible or slows them down: full influence
// inside the inner radius, falling off linearly to none at the outer one.
// Scripts switch each influence through the parameters.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Parameters.h"

#include <vector>

class EnemyInfluencePoint : public GameElement
{
public:
    enum Influence
    {
        INFLUENCE_MAKE_ENEMIESVISIBLE = 0,
        INFLUENCE_SLOWDOWN = 1,
        INFLUENCE_COUNT = 2,
    };

    static constexpr int PARAMETER_COUNT = 32;

    EnemyInfluencePoint();
    ~EnemyInfluencePoint() override;

    const char* GetClassName() const override { return "EnemyInfluencePoint"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float) override {}
    void Render() override {}
    Parameters* GetParameters() override { return &parameters; }

    bool IsInfluenceActive(Influence influence) const;
    // The weight 0..1 at a squared distance.
    float GetInfluenceAmount(float distanceSqr) const;
    float GetInfluenceValueAmount(float distanceSqr) const { return value * GetInfluenceAmount(distanceSqr); }

    // Appends the points exerting the influence whose centre is nearer than their outer radius.
    static void GetActiveInfluences(const Vector3& point, Influence influence, std::vector<EnemyInfluencePoint*>& out);

    float innerRadius = 1.0f;
    float outerRadius = 2.5f;
    float value = 0.5f;
    Parameters parameters{PARAMETER_COUNT};

    static inline std::vector<EnemyInfluencePoint*> influencePoints;
};
