#pragma once
// A named chase-camera profile (look-at offset and distance) that a script
// command looks up by element name and pushes onto the player's chase camera.

#include "Game/Camera/ChaseCameraController.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Util/String.h"

#include <vector>

class PlayerCameraProfile : public GameElement
{
public:
    PlayerCameraProfile();
    ~PlayerCameraProfile() override;

    const char* GetClassName() const override { return "PlayerCameraProfile"; }
    // Only the profile: no position, flags or other element keys.
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float) override {}
    void Render() override {}

    // The first profile constructed with that element name (case-sensitive); null for none.
    static PlayerCameraProfile* GetProfile(const char* name);
    static void GetProfileNames(std::vector<String>& names);

    ChaseCameraController::Profile profile;

    static inline std::vector<PlayerCameraProfile*> allProfiles;
};
