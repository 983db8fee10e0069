/*
 * Makes seed blobs for menu screens and command texts in memory. A screen becomes an XML blob led
 * by a zero byte and, if BinXmlCompiler accepts it, a binary blob led by a one byte. The command
 * seeds carry two texts in one blob, split by a NUL, so the code works with string lengths
 * throughout and not with C strings.
 */
#include "tools/Builders/MenuSeeds.h"

#include "tools/Builders/BinXmlCompiler.h"

#include <string>

namespace
{

// The first screen nests items and effects and refers to them by name, as b1 does with
// HighlightEffect 'group'. The second holds edge cases: a slider whose minimum equals its maximum,
// and a disabled, invisible button.
const char* const MENU_SEED_SCREENS[] = {
    "<root><Menu name='Fuzz' MenuLogics='A,B;C' OnShow='Init;Select b1' OnBack='CloseThisMenu' "
    "Show='Start fade' Hide='Stop fade' Fullscreen='true'>"
    "<MenuFadeEffect name='fade' dynamic='true' FadeStart='255,255,255,0' FadeTime='0.3'/>"
    "<MenuColorPulseEffect name='pulse' dynamic='true' Speed='4' ReplaceColor='true'/>"
    "<MenuEffectGroup name='group' dynamic='true'><MenuMoveEffect name='m' dynamic='true' TargetOffset='0,100'/>"
    "<MenuRotationEffect name='r' dynamic='true'/><MenuScaleEffect name='s' dynamic='true'/></MenuEffectGroup>"
    "<MenuImage name='panel' dynamic='true' Size='312,138,400,300' TextureRect='0,0,64,32'/>"
    "<MenuGroup name='g' dynamic='true' Size='400,200,200,200' Left='5' Top='5'>"
    "<MenuButton name='b1' dynamic='true' TabOrder='1' Text='%message% %12%' HighlightEffect='group' "
    "BorderOnSelected='true' Angle='0.5' OnConfirmed='ShowMenu Fuzz;CloseMenu Fuzz'/></MenuGroup>"
    "<MenuButton name='b2' dynamic='true' TabOrder='2' Platform='1' HighlightEffect='pulse'/>"
    "<MenuText name='t' dynamic='true' TextID='90100' DropShadow='true' OnSelectedEffect='Start group'/>"
    "<MenuSlider name='sl' dynamic='true' TabOrder='3' MinValue='0' MaxValue='1' SlideInterval='0.1' "
    "ClickInterval='0.1' OnValueChanged='Changed' RenderFullBarSegment='true'/>"
    "<MenuModel name='model' dynamic='true'><MenuImage name='orphan' dynamic='true'/></MenuModel>"
    "</Menu></root>",
    "<root><Menu name='Fuzz' Interactive='false'><MenuSlider name='s' dynamic='true' MinValue='5' MaxValue='5'/>"
    "<MenuButton name='b' dynamic='true' Enabled='false' Visible='false'/></Menu></root>",
};

// Copies by iterator range, so zero bytes inside the string reach the blob.
NamedBlob MenuSeedBlob(const std::string& name, const std::string& bytes)
{
    return NamedBlob(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

} // namespace

std::vector<NamedBlob> MakeMenuScreenSeeds()
{
    std::vector<NamedBlob> seeds;
    int i = 0;
    for (const char* screen : MENU_SEED_SCREENS)
    {
        // Appended, not concatenated: GCC warns falsely on a sum of temporaries.
        const std::string name = "screen" + std::to_string(i);
        // The count and character form gives a string of one zero byte; built from the literal
        // "\0" it would be empty.
        std::string text(1, '\0');
        text += screen;
        seeds.push_back(MenuSeedBlob(name + ".xml", text));
        std::vector<unsigned char> binary;
        // A screen that does not compile still has its XML seed. The number advances either way,
        // so screen1.xml and screen1.binxml come from the same screen.
        if (BinXmlCompiler::CompileText(screen, binary))
        {
            std::string compiled(1, '\1');
            compiled.append(binary.begin(), binary.end());
            seeds.push_back(MenuSeedBlob(name + ".binxml", compiled));
        }
        ++i;
    }
    return seeds;
}

std::vector<NamedBlob> MakeMenuCommandsSeeds()
{
    // Adding '\0' to a std::string appends a real NUL character, which parts the message text from
    // the commands. The texts include unpaired percent signs, empty commands between semicolons
    // and commands without an argument.
    const std::string texts[] = {
        std::string("%12% and %message% at 100% %12") + '\0' + "ShowMenu Commands;Select b;;CloseThisMenu",
        std::string("%1%%%%1%%message%") + '\0' + " ;;;Select;CloseFrontMenu;CloseAll;Hello world",
        std::string("%%%") + '\0' + "CloseImmediately Commands;ShowMenu;Select b",
    };
    std::vector<NamedBlob> seeds;
    int i = 0;
    for (const std::string& text : texts)
        seeds.push_back(MenuSeedBlob("commands" + std::to_string(i++), text));
    return seeds;
}
