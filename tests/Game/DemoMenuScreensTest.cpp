// The demo's four menu screens, read from the demo disc (binary XML, the
// menu textures, the "normal" font, the English text table) and drawn on the
// software pipe: each shows its panel and captions written on it.
#include "Console/DVD/DVD.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Text/Font.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

class DemoMenuScreensTest : public PixelFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::is_directory("demo_disc"))
            GTEST_SKIP() << "no demo disc in the working folder";
        PixelFixture::SetUp();
        DVDSetRoot(std::filesystem::absolute("demo_disc").string().c_str());
        FileSystem& fs = FileSystem::Instance();
        fs.Init();
        fs.SetShortcut("<CP>", "common");
        fs.SetShortcut("<PP>", "wii");
        fs.SetShortcut("<TP>", "Textures");
        TextureManager::Instance().Init(); // after the shortcuts: it maps common paths to the platform's
        font.Create("<CP>\\misc\\fonts\\<TP>\\normal.tga", Font::CHARSET_EUROPE);
        TextDisplay& display = TextDisplay::Instance();
        display.Exit();
        display.AddFont("default", &font);
        display.AddFont("normal", &font);
        display.Reset();
        ASSERT_TRUE(TextManager::Instance().AddTextFile("<CP>\\Text\\text_ENUK.csv"));
        MenuManager::Instance().Init();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        for (const void* memory : registered)
            GXHostUnregisterMemory(memory);
        MenuManager::Instance().Exit();
        TextManager::Instance().Exit();
        TextDisplay& display = TextDisplay::Instance();
        display.Exit();
        display.Reset();
        TextureManager::Instance().Exit();
        FileSystem::Instance().Exit();
        PixelFixture::TearDown();
    }

    Font font;
    std::vector<const void*> registered;
};

TEST_P(DemoMenuScreensTest, ThePanelIsDrawnWithCaptionsOnIt)
{
    MenuManager& menus = MenuManager::Instance();
    ASSERT_NE(menus.ShowMenu(GetParam()), nullptr) << "the screen loads from the disc";
    // Read on the main thread, the textures sit in memory the game's heaps
    // would hand to the pipe; here the test hands it over.
    TextureManager& textures = TextureManager::Instance();
    for (int i = 0; i < textures.Count(); ++i)
        if (Texture* texture = textures.Get(i))
        {
            if (texture->memoryBuffer)
            {
                GXHostRegisterMemory(texture->memoryBuffer, texture->memoryLength);
                registered.push_back(texture->memoryBuffer);
            }
            texture->RemoveReference(); // Get's
        }
    for (int frame = 0; frame < 15; ++frame) // past the 0.3 s fade-in
        menus.Update(1.0f / 30.0f);
    GXHostFillEfb(pixels::BLACK, 0xFFFFFF);
    menus.Render();

    // The panel's deep blue field (1E3C78 in its texture) and, inside the
    // field's bounds, caption pixels lighter than any the textures hold.
    const GXColor field{0x1E, 0x3C, 0x78, 255};
    int left = pixels::WIDTH, right = -1, top = pixels::HEIGHT, bottom = -1, panel = 0;
    for (int y = 0; y < pixels::HEIGHT; ++y)
        for (int x = 0; x < pixels::WIDTH; ++x)
        {
            if (!pixels::Near(pixels::Pixel(x, y), field, 12))
                continue;
            ++panel;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_GT(panel, pixels::WIDTH * pixels::HEIGHT / 20) << "the panel is drawn";
    int caption = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
        {
            const GXColor c = pixels::Pixel(x, y);
            caption += c.r + c.g + c.b >= 540 ? 1 : 0;
        }
    EXPECT_GT(caption, 40) << "a caption is written on the panel";
    // The panel stands in the screen's middle third, as every screen places it.
    EXPECT_LT(left, pixels::WIDTH / 2);
    EXPECT_GT(right, pixels::WIDTH / 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoMenuScreensTest,
                         ::testing::Values("SaveSlotSelectionMenu", "SaveSlotMenu", "PauseMenu", "DeathMenu",
                                           "PopupMessage", "SystemMessage", "FileSystemError", "ProfileErrorMenu"));

} // namespace
