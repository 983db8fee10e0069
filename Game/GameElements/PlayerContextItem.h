#pragma once
// A level object a controlled context action of the player works on (a
// pickup, a door): it is called when the hand reaches it and when the action
// has played out. An item that goes while the player is still acting on it
// takes itself out of the action, so that nothing calls it back.

class PlayerContextItem
{
public:
    PlayerContextItem() = default;
    PlayerContextItem(const PlayerContextItem&) = delete;
    PlayerContextItem& operator=(const PlayerContextItem&) = delete;
    virtual ~PlayerContextItem();
    // The action is a Player::ContextControlledAction.
    virtual void ControlledAction(int) {}
    virtual void ControlledActionDone(int action) = 0;
};
