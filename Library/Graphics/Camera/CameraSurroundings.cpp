/*
 * Holds one replaceable pointer to the game's view of player and wind, and answers with a neutral
 * object while none is set.
 */
#include "Library/Graphics/Camera/CameraSurroundings.h"

namespace
{

class Empty : public CameraSurroundings
{
public:
    GameElement* GetPlayer() const override { return nullptr; }
    Vector3 GetPlayerMovementThisFrame() const override { return Vector3::ZERO; }
    bool IsPlayerSensing() const override { return false; }
    Wind GetWind() const override { return Wind(); }
};

const CameraSurroundings* registered = nullptr;

} // namespace

const CameraSurroundings& CameraSurroundings::Get()
{
    static const Empty none;
    return registered != nullptr ? *registered : none;
}

const CameraSurroundings* CameraSurroundings::Set(const CameraSurroundings* surroundings)
{
    // Ownership does not change hands: the object must outlive its registration, and the caller
    // can restore the returned one later.
    const CameraSurroundings* previous = registered;
    registered = surroundings;
    return previous;
}
