#pragma once
// A spot with a heading to which a script snaps the player; the chase camera
// turns to look along the player's new heading.

#include "Library/GameElements/GameElement.h"
#include "Library/Util/PerformanceTimer.h"

class PlayerPosition : public GameElement
{
public:
    // How long the debug note of the last snap stays.
    static constexpr float NOTE_TIME = 2.0f;

    PlayerPosition();
    ~PlayerPosition() override;

    const char* GetClassName() const override { return "PlayerPosition"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float) override {}
    void Render() override;

    // Without a player nothing happens.
    void SnapPlayerToPosition();
    // The heading of the element's rotation, radians in [0, 2 pi].
    float GetRotationY() const;

    static inline PlayerPosition* recentlySwitchedToPlayerPosition = nullptr;
    static inline PerformanceTimer timer;
};
