/*
 * Shows one text by the chosen method and, if asked, holds the script until it is over. Execute
 * looks the text up, works out a display time from its length or the override, and passes both to
 * the HUD, GameText or InnerMonologue; the switch may then change displayTime, because IsFinished
 * reads it as the time to wait. Comments take another path: DisplayComment draws ids from a
 * shuffled list that lives in the command between runs, and RandomizeComments refills it.
 */
#include "Game/Script/ScriptCommands/CommandDisplayText.h"

#include "Game/HUD/Hud.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptItemText.h"
#include "Game/Text/GameText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/Text/TextManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>

static FactoryRegister<ScriptCommand, CommandDisplayText> registerCommandDisplayText("CommandDisplayText");

// buttonAText holds an index into this table, not a text id, so reordering the entries would
// change what existing scripts show. Index 0 gives 1090 and index 13 gives 1070.
const int CommandDisplayText::BUTTON_A_TEXTS[BUTTON_A_TEXT_COUNT] = {1090, 1100, 1110, 1120, 1130, 1140, 1150,
                                                                     1160, 1170, 1180, 1190, 1200, 1210, 1070};
// The arrays from here on hold text ids for the comment categories. RandomizeComments decides
// which of them a category draws from, so one array can serve several categories.
const int CommandDisplayText::genericIdleLines[5] = {800220, 800230, 800240, 800250, 800260};
const int CommandDisplayText::climbSummitIdleLines[5] = {800270, 800280, 800290, 800300, 800310};
const int CommandDisplayText::campIdleLines[4] = {201250, 201260, 201270, 201280};
const int CommandDisplayText::iceIdleLines[1] = {190140};
const int CommandDisplayText::oxygenLowLines[5] = {211030, 211031, 211032, 211033, 211034};
const int CommandDisplayText::peliaLines[7] = {121780, 121790, 121791, 121792, 121793, 121794, 121795};

namespace
{
constexpr float DISPLAY_TEXT_FADE_OUT = 1.0f;
// Long enough to bridge the gap between frames when a script repeats the command, short enough
// that the text goes soon after it stops. Monologue lines also use it as the pause after the line.
constexpr float DISPLAY_TEXT_EACH_FRAME_TIME = 0.2f;
constexpr float DISPLAY_TEXT_COMMENT_DUCKING = 0.9f;

// Indexed by TextMethod, so the order has to follow the enum; a method beyond the end gets an
// empty label in GetItemString.
const char* const DISPLAY_TEXT_METHOD_LABELS[] = {"Display Hud Text",
                                     "Display Game Text",
                                     "Display Monologue Text",
                                     "Display Game Text each frame",
                                     "Display Game Text above all",
                                     "Display Game Text each frame fadeout immediately",
                                     "Display Hud Text each frame fadeout immediately",
                                     "Display Monologue Text wiiRemote",
                                     "Display Mission Text",
                                     "Display God Text",
                                     "Display ContextText",
                                     "Persistent GodText",
                                     "Display A Button",
                                     "Display Comment",
                                     "Hide God Text"};

// 1 s and a tenth of a second per character.
float DisplayTextReadingTime(const char* text)
{
    // A text of 40 characters gets 5 s, and a null or empty one 1 s. strlen counts bytes, so a
    // character stored in several bytes counts several times.
    return 1.0f + 0.1f * static_cast<float>(text != nullptr ? std::strlen(text) : 0u);
}

// Taking the array by reference keeps its length N, so the search needs no separate count and also
// works for the list with one entry.
template <size_t N> bool IsCommentLine(const int (&lines)[N], int id)
{
    return std::find(std::begin(lines), std::end(lines), id) != std::end(lines);
}

template <size_t N> void AppendCommentLines(std::vector<int>& list, const int (&lines)[N])
{
    list.insert(list.end(), std::begin(lines), std::end(lines));
}
} // namespace

CommandDisplayText::CommandDisplayText()
{
    textMethod.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    textNumber.SetInt(1000);
    textType.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    buttonAText.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    commentType.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    waitUntilFinished.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    // Zero means no override: Execute then keeps the time it worked out itself.
    displayTimeOverride.SetFloat(0.0f);
    volumeDucking.SetFloat(0.5f);
}

void CommandDisplayText::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandDisplayText", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("TextMethod", &textMethod);
    serializer->Update("TextNumber", &textNumber);
    serializer->Update("TextType", &textType);
    serializer->Update("Button A Text", &buttonAText);
    serializer->Update("CommentType", &commentType);
    serializer->Update("WaitUntilFinished", &waitUntilFinished);
    serializer->Update("DisplayTimeOverride", &displayTimeOverride);
    serializer->Update("Volume ducking", &volumeDucking);
    serializer->SectionEnd();
}

String CommandDisplayText::GetItemString() const
{
    const int method = textMethod.GetInt();
    String text = GetActiveBoxString();
    const char* label = method >= 0 && method < static_cast<int>(std::size(DISPLAY_TEXT_METHOD_LABELS)) ? DISPLAY_TEXT_METHOD_LABELS[method] : "";
    text += ScriptItemText::Field(label, "");
    // A comment picks its own line and time, so the text number, waiting and override fields are
    // left out.
    if (method == METHOD_COMMENT)
    {
        text += " from category ";
        text += ScriptItemText::Field(commentType);
        return text;
    }
    if (method == METHOD_HIDE_GOD_TEXT)
        return text;
    text += " #";
    if (method == METHOD_A_BUTTON)
    {
        text += ScriptItemText::Field(buttonAText);
        text += ", override display time: ";
        text += ScriptItemText::Field(displayTimeOverride);
        return text;
    }
    text += ScriptItemText::Field(textNumber);
    if (method == METHOD_GAME_TEXT)
    {
        text += " as ";
        text += ScriptItemText::Field(textType);
    }
    const bool monologue = method == METHOD_MONOLOGUE || method == METHOD_MONOLOGUE_REMOTE;
    text += monologue ? ", and" : ", and ";
    text += ScriptItemText::Field(waitUntilFinished);
    text += ", override display time: ";
    text += ScriptItemText::Field(displayTimeOverride);
    if (monologue)
    {
        text += " volume ducking: ";
        text += ScriptItemText::Field(volumeDucking);
    }
    return text;
}

bool CommandDisplayText::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= 5;
    return false;
}

String CommandDisplayText::Validate(const Script*, int&) const
{
    // The A button is exempt because its text comes from BUTTON_A_TEXTS; Execute looks up
    // textNumber for every other method.
    if (textMethod.GetInt() != METHOD_A_BUTTON && !TextManager::Instance().HasText(textNumber.GetInt(), 0))
        return String("CL2|Text with that id does not exist");
    return String();
}

ScriptCommand::CommandResult CommandDisplayText::Execute()
{
    // The same command object can run again, and without this reset IsFinished would go on
    // counting from the previous run.
    elapsedTime = 0.0f;
    const int method = textMethod.GetInt();
    const char* text = "";
    if (method != METHOD_A_BUTTON)
    {
        text = TextManager::Instance().GetText(textNumber.GetInt(), 0);
        displayTime = DisplayTextReadingTime(text);
    }
    else
        displayTime = 0.0f;
    const float override = displayTimeOverride.GetFloat();
    // A text of 20 characters would get 3 s; an override of 5 makes that 5 s, and a negative one
    // gives 0 rather than a negative time. For the A button, which starts at 0, the override is
    // the only source of a time.
    if (override != 0.0f)
        displayTime = std::max(override, 0.0f);

    // Any type other than the warning, including an unknown value, is shown as information.
    const auto style = textType.GetInt() == GameText::GAMETEXT_WARNING ? GameText::GAMETEXT_WARNING
                                                                        : GameText::GAMETEXT_INFO;
    Hud& hud = Hud::Instance();
    GameText& gameText = GameText::Instance();
    switch (method)
    {
    case METHOD_HUD_TEXT:
        hud.DisplayContextActionText(text, displayTime, false);
        break;
    case METHOD_GAME_TEXT:
        gameText.DisplayTextOnce(String(text), style, displayTime, DISPLAY_TEXT_FADE_OUT, false);
        // The extra second is added after the call, so it lengthens only the script's wait and
        // covers the fade-out: a text shown for 3 s holds a waiting script for 4 s.
        displayTime += 1.0f;
        break;
    case METHOD_MONOLOGUE:
    case METHOD_MONOLOGUE_REMOTE:
        InnerMonologue::Instance().DisplaySingleLine(textNumber.GetInt(), displayTime,
                                                     method == METHOD_MONOLOGUE_REMOTE, volumeDucking.GetFloat());
        // The line itself has already received the full time. IsFinished keeps its timer at zero
        // while the monologue plays, so this is only the pause after it; keeping the full time
        // would make the script wait for it a second time.
        displayTime = DISPLAY_TEXT_EACH_FRAME_TIME;
        break;
    case METHOD_GAME_TEXT_EACH_FRAME:
        gameText.DisplayText(String(text), style, displayTime, false);
        displayTime += 1.0f;
        break;
    case METHOD_GAME_TEXT_ABOVE_ALL:
        gameText.DisplayTextOnce(String(text), style, displayTime, DISPLAY_TEXT_FADE_OUT, true);
        displayTime += 1.0f;
        break;
    case METHOD_GAME_TEXT_FADE_AT_ONCE:
        gameText.DisplayText(String(text), style, DISPLAY_TEXT_EACH_FRAME_TIME, false);
        break;
    case METHOD_HUD_TEXT_FADE_AT_ONCE:
        hud.DisplayContextActionText(text, DISPLAY_TEXT_EACH_FRAME_TIME, false);
        break;
    case METHOD_MISSION_TEXT:
        hud.DisplayMissionText(text, displayTime);
        // The inventory gets the text id, not the text, as the current mission.
        PlayerInventory::Instance().SetMission(textNumber.GetInt(), false);
        break;
    case METHOD_GOD_TEXT:
        hud.DisplayGodText(text, displayTime);
        break;
    case METHOD_CONTEXT_TEXT:
        // No time is passed: this text and the persistent god text stay until the HUD clears
        // persistentTextDisplayed, which is what IsFinished checks for both.
        hud.DisplayContextText(text);
        break;
    case METHOD_PERSISTENT_GOD_TEXT:
        hud.DisplayPersistentGodText(text);
        break;
    case METHOD_A_BUTTON:
    {
        const int choice = buttonAText.GetInt();
        // An index outside the table shows nothing instead of reading past its end.
        if (choice >= 0 && choice < BUTTON_A_TEXT_COUNT)
            hud.DisplayAButton(TextManager::Instance().GetText(BUTTON_A_TEXTS[choice], 0), displayTime, false);
        break;
    }
    case METHOD_COMMENT:
        // Replaces the time worked out above, override included. It is 0 when no line was started,
        // so the command then ends at the next check.
        displayTime = DisplayComment(commentType.GetInt());
        break;
    case METHOD_HIDE_GOD_TEXT:
        hud.HideGodText(true);
        break;
    default:
        break;
    }
    // A comment holds the script whatever waitUntilFinished says; the other methods do so only
    // when it is 1.
    return waitUntilFinished.GetInt() == 1 || method == METHOD_COMMENT ? COMMAND_NOTYETFINISHED : COMMAND_FINISHED;
}

bool CommandDisplayText::IsFinished()
{
    const int method = textMethod.GetInt();
    if (method == METHOD_CONTEXT_TEXT || method == METHOD_PERSISTENT_GOD_TEXT)
        return !Hud::Instance().persistentTextDisplayed;
    if ((method == METHOD_MONOLOGUE || method == METHOD_MONOLOGUE_REMOTE) &&
        InnerMonologue::Instance().IsInnermonologuePlaying())
    {
        // Restarting the count each time makes the pause begin when the line has ended, not when
        // it was started.
        elapsedTime = 0.0f;
        return false;
    }
    // Comments are timed here too, by their reading time alone, since the monologue check above
    // does not include them.
    elapsedTime += Script::mElapsedTime;
    return elapsedTime >= displayTime;
}

// Replaces the list with the lines of the category in random order. Category 2, for example, joins
// 5 generic and 4 camp lines into 9; an unknown category leaves the list empty.
void CommandDisplayText::RandomizeComments(int category)
{
    randomizedComments.clear();
    switch (category)
    {
    case 0:
        AppendCommentLines(randomizedComments, genericIdleLines);
        break;
    case 1:
        AppendCommentLines(randomizedComments, climbSummitIdleLines);
        break;
    case 2:
        AppendCommentLines(randomizedComments, genericIdleLines);
        AppendCommentLines(randomizedComments, campIdleLines);
        break;
    case 3:
        AppendCommentLines(randomizedComments, genericIdleLines);
        AppendCommentLines(randomizedComments, iceIdleLines);
        break;
    case 4:
        AppendCommentLines(randomizedComments, oxygenLowLines);
        break;
    case 5:
        AppendCommentLines(randomizedComments, peliaLines);
        break;
    default:
        break;
    }
    const int count = static_cast<int>(randomizedComments.size());
    // Each place swaps with itself or a later one, so no line is lost or doubled. The index stays
    // inside the list as long as Random::Int returns less than its argument.
    for (int i = 0; i + 1 < count; ++i)
        std::swap(randomizedComments[static_cast<size_t>(i)],
                  randomizedComments[static_cast<size_t>(i + Random::Int(count - i))]);
}

// Takes lines from the back of the shuffled list, so none repeats until the list is used up or the
// category changes. After a refill the first line can be the one spoken last.
float CommandDisplayText::DisplayComment(int category)
{
    InnerMonologue& monologue = InnerMonologue::Instance();
    const Player* player = Player::singletonPointer;
    // Leaving before the list is touched means that a comment which cannot be spoken uses up no
    // line.
    if (monologue.IsInnermonologuePlaying() || player == nullptr || !player->isAlive)
        return 0.0f;
    if (category != lastUsedComments || randomizedComments.empty())
        RandomizeComments(category);
    lastUsedComments = category;
    // Still empty after the refill means an unknown category; back() on an empty vector would be
    // undefined.
    if (randomizedComments.empty())
        return 0.0f;
    const int id = randomizedComments.back();
    randomizedComments.pop_back();
    // Decided for each line, not for the whole category: in category 2 a camp line sets this,
    // while a generic line from the same list does not.
    const bool onRemote = (category == 2 && IsCommentLine(campIdleLines, id)) || (category == 3 && IsCommentLine(iceIdleLines, id));
    const float time = DisplayTextReadingTime(TextManager::Instance().GetText(id, 0));
    monologue.DisplaySingleLine(id, time, onRemote, DISPLAY_TEXT_COMMENT_DUCKING);
    return time;
}

// The timers and the shuffled list are left out, so the copy starts with no comment used and fills
// its own list.
ScriptCommand* CommandDisplayText::Copy() const
{
    auto* copy = new CommandDisplayText();
    copy->mIsActive = mIsActive;
    copy->textMethod = textMethod;
    copy->textNumber = textNumber;
    copy->textType = textType;
    copy->buttonAText = buttonAText;
    copy->commentType = commentType;
    copy->waitUntilFinished = waitUntilFinished;
    copy->displayTimeOverride = displayTimeOverride;
    copy->volumeDucking = volumeDucking;
    return copy;
}
