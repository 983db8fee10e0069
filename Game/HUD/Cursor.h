#pragma once
// The on-screen pointer. Least form until it is built: whether it is shown.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class Cursor : public Singleton<Cursor>
{
public:
    void Init() { CallTrace::Record("Cursor::Init"); }
    void Exit() { CallTrace::Record("Cursor::Exit"); }
    void Update(float) { CallTrace::Record("Cursor::Update"); }
    void Render() { CallTrace::Record("Cursor::Render"); }
    void ShowCursor(float) { isVisible = true; }
    void HideCursor(float) { isVisible = false; }

    bool isVisible = false;
};
