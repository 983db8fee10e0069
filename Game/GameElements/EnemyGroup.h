#pragma once
// Up to four enemies that share a centre and radii and turn active together:
// the group is active while any member is aware of the player.

#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameElementDeletionListener.h"
#include "Library/GameElements/GameElementPointer.h"

class Enemy;

class EnemyGroup : public GameElement, public GameElementDeletionListener
{
public:
    static constexpr int MAX_MEMBERS = 4;

    EnemyGroup() = default;
    ~EnemyGroup() override;

    const char* GetClassName() const override { return "EnemyGroup"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override {}
    void Update(float dt) override;
    void Reset() override;

    // A deleted member leaves the group.
    void OnGameElementDeleted(GameElement* element) override;

    // Resolves the members and hands them the group's centre and radii.
    void Init();
    Enemy* GetMember(int index) const { return index >= 0 && index < MAX_MEMBERS ? enemies[index] : nullptr; }

    float maxDistance = 5.0f;
    float awarenessDistance = 4.0f;
    bool isGroupActive = false;
    bool isInitialized = false;
    Enemy* enemies[MAX_MEMBERS] = {};
    GameElementPointer gameElementPointers[MAX_MEMBERS];

private:
    // A pointer naming no enemy leaves its member as it was, or clears it.
    void AssignMembers(bool clearUnnamed);
    void UpdateListening();
};
