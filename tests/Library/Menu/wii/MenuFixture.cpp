/*
 * Runs the menu manager against a temporary disc with graphics, sound, text and input set up
 * around it, and puts the shared settings back afterwards. A test writes its screens with Screen,
 * moves time on with Frame and then asks Played, Quads or Glyphs what came of it. Those three use
 * up what they read, so a later call sees only what happened since. Quads and Glyphs draw on the
 * same primitive record: calling one also discards what the other would have found.
 */
#include "tests/Library/Menu/wii/MenuFixture.h"

#include "Library/Main/GenericFactory.h"
#include "Library/Main/FactoryRegister.h"

namespace MenuTest
{

// Static, so that a test can read them without holding the logic objects. They outlive each test,
// which is why SetUp empties or refills them.
std::vector<std::string> LogicRecord::calls;
std::vector<std::string> LogicRecord::updates;
std::map<std::string, int> LogicRecord::answers;
std::vector<std::string> LogicRecord::names;

namespace
{
// The two template arguments make two distinct classes, one for each registered name.
FactoryRegister<MenuLogic, RecordingLogic<0>> registerTestLogicA("TestLogicA");
FactoryRegister<MenuLogic, RecordingLogic<1>> registerTestLogicB("TestLogicB");

std::vector<std::string> startedLines;
void ObserveSound(const char* line)
{
    startedLines.emplace_back(line);
}
} // namespace

void MenuFixture::SetUp()
{
    GraphicsFixture::SetUp();
    // The slots are read back by the same index in TearDown, so the two lists must keep the same
    // order.
    saved[0] = Align2d::referenceSize;
    saved[1] = Align2d::currentSize;
    saved[2] = Align2d::framebufferSize;
    saved[3] = Align2d::windowSize;
    saved[4] = Align2d::correctionRatio;
    saved[5] = Align2d::halfFramebuffer;
    // Reference, current, frame buffer and window size are all equal and the ratio is 1, so one
    // menu unit is one pixel and expected positions need no conversion.
    Align2d::referenceSize = Vector2(1024.0f, 576.0f);
    Align2d::SetCurrentSize(1024.0f, 576.0f);
    Align2d::framebufferSize = Align2d::windowSize = Vector2(1024.0f, 576.0f);
    Align2d::correctionRatio = Vector2(1.0f, 1.0f);
    Align2d::halfFramebuffer = Vector2(512.0f, 288.0f);

    WriteTestSoundProject(disc);
    DVDSetDriveStatus(DVD_STATE_END);
    DVDSetRoot(disc.String().c_str());
    FileSystem::Instance().SetShortcut("<CP>", "common");
    FileSystem::Instance().SetShortcut("<PP>", "wii");
    sound.emplace(true);
    SoundEngine& engine = SoundEngine::Instance();
    engine.AddSoundProject("ZAV_01.fev", false);
    for (const char* group : {"ZAV_01/Sfx/GUI", "ZAV_01/Sfx/_not_used"})
        if (SoundGroup* loaded = engine.GetSoundGroup(group))
            loaded->LoadEventData(true);
    startedLines.clear();
    // Attached after the loading above, so that nothing from the set-up counts as played.
    SoundKitHost::SetObserver(&ObserveSound);

    Render2d::Instance().Init();
    TextDisplay& display = TextDisplay::Instance();
    display.Exit();
    display.AddFont("default", font.get());
    display.AddFont("normal", font.get());
    display.Reset();
    display.ratioCorrection = false;
    TextManager::Instance().text.clear();

    InputController& input = InputController::Instance();
    input.RegisterInputMapper(&mapper);
    input.enabled = true;
    Cursor::Instance().ShowCursor(0.0f);
    CommonSettings::Instance().dpadJoystickInputEnabled = false;
    LogicRecord::calls.clear();
    LogicRecord::updates.clear();
    LogicRecord::answers.clear();
    LogicRecord::names = {"Hello", "Init", "Other", "Focus", "Lost", "Shown", "Closed", "Back", "Loaded",
                          "Unload", "Confirmed", "Selected", "Deselected", "Enter", "Leave", "Click",
                          "OnMenuLeft", "OnMenuUp", "Changed", "Stop", "Go", ""};
    manager.Init();
    manager.inputTimer = 1.0f;
    // Both records are emptied last, so a test starts without anything the initialisation may have
    // drawn.
    GXHostTakePrimitives();
    Render2d::Instance().TakeQuads();
}

void MenuFixture::TearDown()
{
    // The manager goes first, while the input, text, drawing and sound it was initialised with are
    // still there.
    manager.Exit();
    InputController::Instance().UnregisterInputMapper(&mapper);
    InputController::Instance().enabled = false;
    TextDisplay& display = TextDisplay::Instance();
    display.Exit();
    display.fontStyle = FontStyle();
    display.ratioCorrection = true;
    display.Reset();
    TextManager::Instance().text.clear();
    Render2d::Instance().Exit();
    // Detached before the sound goes, so that closing it logs nothing.
    SoundKitHost::SetObserver(nullptr);
    sound.reset();
    DVDSetDriveStatus(DVD_STATE_END);
    FileSystem::Instance().Exit();
    CommonSettings::Instance().dpadJoystickInputEnabled = false;
    Align2d::referenceSize = saved[0];
    Align2d::SetCurrentSize(saved[1].x, saved[1].y);
    Align2d::framebufferSize = saved[2];
    Align2d::windowSize = saved[3];
    Align2d::correctionRatio = saved[4];
    Align2d::halfFramebuffer = saved[5];
    GraphicsFixture::TearDown();
}

void MenuFixture::Screen(const std::string& name, const std::string& attributes, const std::string& body,
                         bool binary)
{
    // The name serves both as the menu's name and as the file's. Attributes and body are pasted in
    // as they are, so they must already be valid XML.
    const std::string xml =
        "<root>\n<Menu name=\"" + name + "\" " + attributes + ">\n" + body + "\n</Menu>\n</root>\n";
    if (binary)
    {
        std::vector<unsigned char> bytes;
        std::string error;
        // A failure here leaves Screen only; the calling test runs on.
        ASSERT_TRUE(BinXmlCompiler::CompileText(xml, bytes, &error)) << error;
        disc.Write("wii/Menu/Screens/" + name + ".binxml", std::string(bytes.begin(), bytes.end()));
    }
    else
    {
        disc.Write("common/Menu/Screens/" + name + ".xml", xml);
    }
    DVDSetRoot(disc.String().c_str()); // the disc's listings are read again
}

void MenuFixture::Frame(float dt)
{
    // The menu comes first, so a sound it asks for reaches the engine in the same frame.
    manager.Update(dt);
    SoundEngine::Instance().Update(dt);
}

int MenuFixture::Played(const char* event)
{
    // A sound asked for starts in the kit at the engine's next updates.
    for (int i = 0; i < 2; ++i)
        SoundEngine::Instance().Update(1.0f / 30.0f);
    const std::string wanted = std::string("sound event ") + event + " started";
    int count = 0;
    for (const std::string& line : startedLines)
        count += line == wanted ? 1 : 0;
    // Drops the lines of all events, not just the one counted. To check two events from one
    // action, the second call would find nothing of the first run.
    startedLines.clear();
    return count;
}

std::vector<GXPrimitiveRecord> MenuFixture::Quads()
{
    std::vector<GXPrimitiveRecord> quads;
    // A strip of four vertices is taken as a quad; other primitives are dropped from the record as
    // well.
    for (const GXPrimitiveRecord& primitive : GXHostTakePrimitives())
        if (primitive.type == GX_TRIANGLESTRIP && primitive.count == 4)
            quads.push_back(primitive);
    return quads;
}

std::vector<GXPrimitiveRecord> MenuFixture::Glyphs()
{
    std::vector<GXPrimitiveRecord> lists;
    for (const GXPrimitiveRecord& primitive : GXHostTakePrimitives())
        if (primitive.immediate && primitive.type == GX_TRIANGLES)
            lists.push_back(primitive);
    return lists;
}

} // namespace MenuTest
