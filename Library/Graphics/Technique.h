#pragma once
// A render technique, registered by name in its factory and created once on
// first use. Least form until the rendering core is built.

class Technique
{
public:
    virtual ~Technique() = default;

    // The technique registered under the name, created on the first call;
    // null (reported) for an unknown name.
    static Technique* GetTechnique(const char* name);
    static void DestroyAllTechniques();
    // Host addition: techniques created so far.
    static unsigned GetCreatedCount();
};
