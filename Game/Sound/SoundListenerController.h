#pragma once
// Where the listener of 3D sound stands. Least form until it is built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class GameElement;

class SoundListenerController : public Singleton<SoundListenerController>
{
public:
    void Init() { CallTrace::Record("SoundListenerController::Init"); }
    void Exit() { CallTrace::Record("SoundListenerController::Exit"); }
    void Update(float) { CallTrace::Record("SoundListenerController::Update"); }
    enum ListenerType
    {
        LISTENER_PLAYER = 0,
        LISTENER_CAMERA = 1,
        LISTENER_ELEMENT = 2,
    };

    void SetListener(ListenerType type, const GameElement* element)
    {
        CallTrace::Record("SoundListenerController::SetListener");
        listenerType = type;
        listenerElement = element;
    }

    ListenerType listenerType = LISTENER_PLAYER;
    const GameElement* listenerElement = nullptr;
};
