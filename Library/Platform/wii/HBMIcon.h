#pragma once
// The small icon telling that the HOME menu is unavailable. Least body until
// the home-button menu is built.

#include "Library/Base/Singleton.h"

class HBMIcon : public Singleton<HBMIcon>
{
public:
    void Init() {}
    void Exit() {}
    void Update() {}
    void Render() {}
    void Reset() { isVisible = false; }

    bool isVisible = false;
};
