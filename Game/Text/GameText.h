#pragma once
// The on-screen game texts. Least form until they are built: it keeps its area.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Util/FRect.h"

class GameText : public Singleton<GameText>
{
public:
    void Exit() { CallTrace::Record("GameText::Exit"); }
    void Clear() { CallTrace::Record("GameText::Clear"); }
    void Update(float) { CallTrace::Record("GameText::Update"); }
    void Render() { CallTrace::Record("GameText::Render"); }
    void Render2d() { CallTrace::Record("GameText::Render2d"); }
    void Render2dAboveAll() { CallTrace::Record("GameText::Render2dAboveAll"); }
    void Init(const FRect& area_, float lineHeight_)
    {
        CallTrace::Record("GameText::Init");
        area = area_;
        lineHeight = lineHeight_;
    }

    FRect area;
    float lineHeight = 0.0f;
};
