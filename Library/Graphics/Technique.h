#pragma once
// A technique: a named, shared recipe of render states. It sets states
// through the undo buffer the caller gives to Begin (and PreRender), so
// that the caller's Reset undoes them. Techniques are created by class name
// through the technique factory, one shared instance per name, and carry a
// table of named, typed parameters that drawables fill before drawing, a
// blend weight scaled for level-of-detail cross-fades and a sort priority.
//
// Calling contract: copy the parameters; scale blendWeight for a
// cross-fade; give GetLight's light to slot 0; Begin (false: draw nothing);
// per batch PreRender, draw, PostRender; End; then Reset the buffer.
// Main thread (or a draw thread) under the render lock; the registry takes
// no lock.

#include "Library/Graphics/RenderStates.h"
#include "Library/Util/Parameters.h"

class Light;

class Technique
{
public:
    static constexpr int PARAMETER_COUNT = 32;

    Technique();
    virtual ~Technique();
    Technique(const Technique&) = delete;
    Technique& operator=(const Technique&) = delete;

    virtual bool Begin(RenderStatesBuffer*) { return true; }
    virtual void End() {}
    virtual void PreRender(RenderStatesBuffer*) {}
    virtual void PostRender() {}
    virtual bool IsSupported() { return true; }
    virtual bool NeedsAlphaSorting() const { return false; }
    virtual Light* GetLight() { return nullptr; }
    virtual bool CanReceiveShadows() { return true; }
    // (packed parameter values, depth bias out)
    virtual bool ChangesDepthBias(const unsigned char*, float&) const { return false; }

    // The shared instance of the class registered under the name. A name
    // that failed once stays null without asking the factory again.
    static Technique* GetTechnique(const char* name);
    // Deletes every created technique and empties the registry.
    static void DestroyAllTechniques();
    // Host addition: names requested so far (null results included).
    static unsigned GetCreatedCount();
    // Host addition: the name a shared instance was created under (null
    // for any other technique).
    static const char* GetName(const Technique* technique);

    Parameters parameters;
    float blendWeight = 1.0f;
    int priority = 0;
};
