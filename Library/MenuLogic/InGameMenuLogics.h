#pragma once
// The small logics of the in-game and sequence screens: the death screen,
// the artwork gallery, the picked-item panel, the logo sequence, and a logic
// that hands every message to the main program.

#include "Library/Menu/MenuManager.h"
#include "Library/Util/String.h"

#include <vector>

class DeathMenuLogic : public MenuLogic
{
public:
    static constexpr const char* MENU = "DeathMenu";
    static constexpr float BOX_ALPHA = 0.4f;

    int OnMessage(int id, void* data) override;
    // The choices fade in over the second after the first update.
    void Update(float dt) override;
    void Init();

    String nextMode;
    float waitTimer = 0.0f;
};

class GalleryMenuLogic : public MenuLogic
{
public:
    static constexpr const char* MENU = "GalleryMenu";

    GalleryMenuLogic();
    int OnMessage(int id, void* data) override;
    // A one-second cross-fade through transparent, the picture swapped half way.
    void Update(float dt) override;
    void Init();
    void NextArtwork();
    void PreviousArtwork();
    void LoadArtwork();

    bool doLoadNextArtwork = false;
    float artworkLoadingTimer = -1.0f;
    int currentArtworkIndex = -1;
    std::vector<String> artworkList;
};

// Answers 0 to its messages so that the menu's other logics see them too.
class PickItemMenuLogic : public MenuLogic
{
public:
    int OnMessage(int id, void* data) override;
    void Update(float) override {}
};

// Shows the front menu's images "Logo0", "Logo1", ... for five seconds each
// with a second's fade at both ends, then the title screen.
class LogoScreenLogic : public MenuLogic
{
public:
    static constexpr float SHOW_SECONDS = 5.0f;

    int OnMessage(int id, void* data) override;
    void Update(float dt) override;
    void DisplayNext();

    float timer = 0.0f;
    int actualImage = -1;
};

class PassThroughMenuLogic : public MenuLogic
{
public:
    int OnMessage(int id, void* data) override;
    void Update(float) override {}
};
