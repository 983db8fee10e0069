#pragma once
// An item (door, pickup) that a controlled context action of the player works
// on. Least form until the props are built: told the moment of contact and
// the end, doing nothing.

class PlayerContextItem
{
public:
    PlayerContextItem() = default;
    PlayerContextItem(const PlayerContextItem&) = delete;
    PlayerContextItem& operator=(const PlayerContextItem&) = delete;
    virtual ~PlayerContextItem() = default;
    virtual void ControlledAction(int) {}
    virtual void ControlledActionDone(int) {}
};
