#pragma once
// The cast the settings fuzz targets read into: the seed objects, a creator
// for dynamic members, the HUD ("Hud") and the game texts ("GameText"), and
// the scripts of a small world of two elements ("Owner", whose scripts are
// the member "Scripts", and "Gate"), which run once after reading.

#include "Game/Gameplay/Counter.h"
#include "Game/Gameplay/Flags.h"
#include "Game/HUD/Hud.h"
#include "Game/Text/GameText.h"
#include "Game/Script/Script.h"
#include "Game/Script/Scripts.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/Cast.h"
#include "Library/Util/Parameters.h"
#include "tools/Builders/SettingsSeeds.h"

class FuzzScriptElement : public GameElement
{
public:
    explicit FuzzScriptElement(const char* name) : scripts(this), flags(this), counter(this), parameters(4)
    {
        SetName(name);
        parameters.AddParameter("Speed", 1.0f, -1);
        parameters.AddParameter("Count", 3, -1);
    }
    const char* GetClassName() const override { return "FuzzScriptElement"; }
    void Render() override {}
    void Update(float) override {}
    void OnEvent(const GameEvent& event) override { scripts.OnEvent(event); }
    Scripts* GetScripts() override { return &scripts; }
    Flags* GetFlags() override { return &flags; }
    Counter* GetCounter() override { return &counter; }
    Parameters* GetParameters() override { return &parameters; }

    Scripts scripts;
    Flags flags;
    Counter counter;
    Parameters parameters;
};

struct FuzzSettingsCast
{
    Cast cast{String("Fuzz"), String(""), Cast::GROUP_PERSISTENT};
    SeedSettings main;
    SeedSettings child;
    SeedChild extra;
    SeedCreator creator;
    FuzzScriptElement owner{"Owner"};
    FuzzScriptElement gate{"Gate"};

    FuzzSettingsCast()
    {
        AddSeedMembers(&cast, &main, &child, &extra);
        cast.AddMember(&owner.scripts, "Scripts", false, false);
        // Its panels exist once, as in the game; what a run reads stays for the next.
        static const bool hudStarted = (Hud::Instance().Init(), true);
        (void)hudStarted;
        cast.AddMember(&Hud::Instance(), "Hud", false, false);
        cast.AddMember(&GameText::Instance(), "GameText", false, false);
    }
    // Deletes the members made while reading, keeps those above.
    ~FuzzSettingsCast() { cast.Clear(true); }

    // Each script read runs once (a waiting one stays where it waits), with
    // the trigger event of the gate.
    void RunScripts()
    {
        ScriptParameter entering;
        entering.SetGameElement(&gate);
        for (unsigned i = 0; i < owner.scripts.GetCount(); ++i)
        {
            Script* script = owner.scripts.GetScript(i);
            script->SetTriggeringEvent(GameEvent(script->GetEventType(), entering));
            script->Execute(&owner);
        }
    }
};
