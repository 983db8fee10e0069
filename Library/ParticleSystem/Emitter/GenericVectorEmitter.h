#pragma once
// The owning holder of a particle system's position or velocity emitters:
// entry 0 is the main emitter and always exists; entries 1 and up are clones
// of it, each tagged with an identifier (the object it emits at), with its
// own alive timer and enabled flag.

#include "Library/Base/Object.h"

#include <vector>

class VectorEmitter;
class Vector3;

class GenericVectorEmitter : public Object
{
public:
    struct EmitterInfo
    {
        VectorEmitter* emitter = nullptr; // owned
        // Seconds this emitter has emitted; -1: it no longer emits.
        float aliveTimer = 0.0f;
        // Cleared by game code to take the entry out of the linked choice.
        bool enabled = true;
    };

    // Null gives a point emitter at the origin.
    explicit GenericVectorEmitter(VectorEmitter* emitter);
    ~GenericVectorEmitter() override;
    GenericVectorEmitter(const GenericVectorEmitter&) = delete;
    GenericVectorEmitter& operator=(const GenericVectorEmitter&) = delete;

    const char* GetClassName() const override { return "GenericVectorEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // Deletes every emitter and keeps the one entry.
    void Set(VectorEmitter* emitter);
    void Add(VectorEmitter* emitter);
    // Null outside the entries.
    VectorEmitter* Get(int index) const;
    int GetCount() const { return static_cast<int>(emitters.size()); }
    // The origin outside the entries.
    Vector3 Create(unsigned index);
    void MarkEmitterAsNotAlive(int index);
    // The first clone (never the main emitter) with the identifier.
    void DeleteEmitter(void* id);
    // A clone of the main emitter at its position, not added.
    VectorEmitter* CloneEmitter(void* id);
    VectorEmitter* CloneAndAddEmitter(void* id);
    void Refresh(GenericVectorEmitter& source);
    // Whether any emitter may emit this frame; ages them (lifeTime 0: for ever).
    bool Update(float dt, float lifeTime, bool keepEntries);
    int ChooseRandomEmitterIndex(bool excludeMain) const;
    // -1 when no entry is enabled.
    int ChooseRandomEnabledEmitterIndex(bool excludeMain) const;
    void Reserve(unsigned count) { emitters.reserve(count); }
    // Entries there is room for without growing.
    unsigned GetCapacity() const { return static_cast<unsigned>(emitters.capacity()); }
    EmitterInfo& GetInfo(int index) { return emitters[static_cast<size_t>(index)]; }

    // Cleared by owners that build their emitters in code: then not written.
    bool isSerializable = true;

private:
    void DeleteAll();
    bool MainIsAlive() const { return emitters[0].aliveTimer != -1.0f; }

    std::vector<EmitterInfo> emitters;
};
