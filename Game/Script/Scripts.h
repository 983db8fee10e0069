#pragma once
// The scripts of one element. An element class with scripts embeds one list
// constructed with itself, returns it from GetScripts, forwards every event
// it receives to OnEvent, calls Reset from its own Reset and serializes it
// with its properties. Engine elements get theirs through ElementScripts.

#include "Library/GameElements/ElementScripts.h"

#include <vector>

class GameElement;
class GameEvent;
class Script;
class ScriptRunGuard;
class Serializer;

class Scripts : public ElementScripts
{
public:
    // A list with more scripts than this is taken as corrupt data.
    static constexpr int MAX_SCRIPTS = 4096;

    explicit Scripts(GameElement* owner);
    ~Scripts() override;
    Scripts(const Scripts&) = delete;
    Scripts& operator=(const Scripts&) = delete;

    const char* GetClassName() const override { return "Scripts"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // TYPE_UPDATE_STILL_EXECUTING_SCRIPTS only resumes waiting scripts; any
    // other event starts every idle script of its type whose condition holds.
    void OnEvent(const GameEvent& event) override;
    // Resumes every waiting script, in list order.
    void RunAllStillExecutingScripts();
    // Appends (the list owns the script); returns the new script's index.
    unsigned AddScript(Script* script);
    void Reset() override;
    Scripts* GetScripts() override { return this; }
    // Deletes every script.
    void Clear();

    unsigned GetCount() const { return static_cast<unsigned>(scripts.size()); }
    Script* GetScript(unsigned index) const { return scripts[index]; }
    GameElement* GetOwner() const { return ownerGameElement; }

    static void PrintScriptsInfo() {}

private:
    GameElement* ownerGameElement;
    std::vector<Script*> scripts;
    // The innermost event dispatch over the list, told when the list is deleted.
    ScriptRunGuard* activeRun = nullptr;
};
