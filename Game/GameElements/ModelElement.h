#pragma once
// A placed model (prop) of a level, streamed around the sector indicator.
// Least form until the props are built: the list of model elements, their
// loaded and ready flags, and the level hooks, recorded for tests.

#include "Library/Debug/CallTrace.h"
#include "Library/GameElements/GameElement.h"

#include <algorithm>
#include <vector>

class Sector;

class ModelElement : public GameElement
{
public:
    ModelElement() { modelElements.push_back(this); }
    ~ModelElement() override
    {
        std::vector<ModelElement*>::iterator it = std::find(modelElements.begin(), modelElements.end(), this);
        if (it != modelElements.end())
            modelElements.erase(it);
    }

    const char* GetClassName() const override { return "ModelElement"; }
    void Update(float) override {}
    void Render() override {}

    static void OnLevelLoaded() { CallTrace::Record("ModelElement::OnLevelLoaded"); }
    // Every element that belongs to the level start is ready.
    static bool AreLevelStartElementsReady()
    {
        for (const ModelElement* element : modelElements)
            if (element->isLevelStartElement && !element->IsReady())
                return false;
        return true;
    }
    static void OnSectorLoaded(Sector* sector) { OnSectorLoadedChanged(sector, true); }
    static void OnSectorUnloaded(Sector* sector) { OnSectorLoadedChanged(sector, false); }
    static void OnSectorLoadedChanged(Sector*, bool loaded)
    {
        CallTrace::Record(loaded ? "ModelElement::OnSectorLoaded" : "ModelElement::OnSectorUnloaded");
    }

    static unsigned GetModelElementCount() { return static_cast<unsigned>(modelElements.size()); }
    static ModelElement* GetModelElement(unsigned index) { return modelElements[index]; }

    bool IsReady() const { return ready; }
    void Unload(bool) { isLoaded = false; }

    static inline std::vector<ModelElement*> modelElements;
    bool isLoaded = false;
    // Host additions (least form): readiness and level-start membership set by tests.
    bool ready = true;
    bool isLevelStartElement = false;
};
