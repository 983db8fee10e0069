#pragma once
// The one place game code reads the controllers: an action number and a
// controller index give a float (0 or 1 for buttons, an axis value, a screen
// coordinate or an acceleration), answered by the first registered mapper
// that knows the action.

#include "Library/Base/Singleton.h"

#include <vector>

class InputMapper;

class InputController : public Singleton<InputController>
{
public:
    void RegisterInputMapper(InputMapper* mapper);
    // Removes the first registration of the mapper; warns if there is none.
    void UnregisterInputMapper(InputMapper* mapper);
    // Every mapper's Update, from the last registered to the first.
    void Update(float dt);
    // 0 while disabled or when no mapper knows the action. Controller -1 is
    // the first controller.
    float ReadInput(int action, int controller);

    // Written directly by the state switching: off while a switch is under way.
    bool enabled = false;
    std::vector<InputMapper*> inputMapper;
};
