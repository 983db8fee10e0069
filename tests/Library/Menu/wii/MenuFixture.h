#pragma once
// Menus on a test disc: screen files written by the test (XML under
// common/Menu/Screens, binary XML under wii/Menu/Screens), the menu manager
// started with two recording logics, the sound engine over the test project
// with the menus' sounds, a mapper of input actions, the recording pipe and
// a 1024 x 576 screen on which design units are pixels.

#include "Console/DVD/DVD.h"
#include "Console/Kits/Sound/SoundKitHost.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Input/InputController.h"
#include "Library/Input/InputMapper.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuItem.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Message/MessageServer.h"
#include "Library/Platform/GameQueries.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundGroup.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/SoundTestSupport.h"
#include "tests/Support/TempFolder.h"
#include "tests/Support/TestFont.h"
#include "tools/Builders/BinXmlCompiler.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MenuTest
{

// What the recording logics were sent, as "Logic:message" (the message by
// the name the test gave it) and what they answer.
struct LogicRecord
{
    static std::vector<std::string> calls;
    static std::vector<std::string> updates;
    static std::map<std::string, int> answers; // "Logic:message" -> answer, 0 when absent
    static std::vector<std::string> names;    // message names the test may see
    static std::string NameOf(int id)
    {
        for (const std::string& name : names)
            if (MessageServer::Instance().GetMessageId(name.c_str()) == id)
                return name;
        return "?";
    }
};

template <int N> class RecordingLogic : public MenuLogic
{
public:
    static const char* Name() { return N == 0 ? "TestLogicA" : "TestLogicB"; }
    int OnMessage(int id, void*) override
    {
        const std::string call = std::string(Name()) + ":" + LogicRecord::NameOf(id);
        LogicRecord::calls.push_back(call);
        auto it = LogicRecord::answers.find(call);
        return it != LogicRecord::answers.end() ? it->second : 0;
    }
    void Update(float) override { LogicRecord::updates.push_back(Name()); }
};

class ActionMapper : public InputMapper
{
public:
    bool StartInput(const char*) override { return true; }
    bool StopInput(const char*) override { return true; }
    float ReadInput(int action, int) override
    {
        auto it = actions.find(action);
        return it != actions.end() ? it->second : 0.0f;
    }
    void Update(float) override {}
    const char* GetClassName() const override { return "MenuTestMapper"; }
    std::map<int, float> actions;
};

// Counts the one-shot rumbles the menus ask for.
class RumbleQueries : public GameQueries
{
public:
    void PlaySingularRumble(const char* name, int, bool) override { rumbles.emplace_back(name); }
    std::vector<std::string> rumbles;
};

class MenuFixture : public GraphicsFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A screen file: the body goes inside <Menu name="NAME" ...attributes>.
    void Screen(const std::string& name, const std::string& attributes, const std::string& body,
                bool binary = false);
    // One frame of the manager (and the sound engine, which starts what the
    // menus asked for).
    void Frame(float dt = 1.0f / 30.0f);
    // Instances of a sound event the engine has started since the last call.
    int Played(const char* event);
    // The quads drawn since the last call.
    std::vector<GXPrimitiveRecord> Quads();
    std::vector<GXPrimitiveRecord> Glyphs();
    void Send(const char* commands, MenuItem* sender = nullptr)
    {
        Menu::NotifyListeners(sender, commands, nullptr);
    }

    TempFolder disc;
    std::optional<ScopedSoundEngine> sound;
    ActionMapper mapper;
    std::unique_ptr<Font> font = MakeTestFont(8.0f, 12.0f, 4.0f);
    MenuManager& manager = MenuManager::Instance();
    std::map<std::string, int> started;
    Vector2 saved[7];
};

} // namespace MenuTest
