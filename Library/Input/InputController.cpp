/*
 * Keeps an ordered list of input mappers and passes updates and queries on to them. The list holds
 * plain pointers and never deletes a mapper, so a mapper must be unregistered before it is
 * destroyed.
 */
#include "Library/Input/InputController.h"

#include "Library/Debug/Debug.h"
#include "Library/Input/InputMapper.h"

#include <algorithm>

void InputController::RegisterInputMapper(InputMapper* mapper)
{
    inputMapper.push_back(mapper);
}

void InputController::UnregisterInputMapper(InputMapper* mapper)
{
    const auto it = std::find(inputMapper.begin(), inputMapper.end(), mapper);
    if (it == inputMapper.end())
    {
        Warning("InputController::UnregisterInputMapper: could not find Mapper");
        return;
    }
    inputMapper.erase(it);
}

void InputController::Update(float dt)
{
    for (auto it = inputMapper.rbegin(); it != inputMapper.rend(); ++it)
        (*it)->Update(dt);
}

float InputController::ReadInput(int action, int controller)
{
    if (!enabled)
        return 0.0f;
    if (controller == -1)
        controller = 0;
    for (InputMapper* mapper : inputMapper)
    {
        const float value = mapper->ReadInput(action, controller);
        // A reading of 0 is an answer too and ends the search; only the exact NOT_FOUND value
        // moves on to the next mapper.
        if (value != InputMapper::NOT_FOUND)
            return value;
    }
    return 0.0f;
}
