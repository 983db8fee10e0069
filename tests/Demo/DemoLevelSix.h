#pragma once
// What both of level 6's runs go through: the account's lines from the title
// to the level and the pause menu's quit back to the title.

namespace LevelSixCourse
{

// In this order: the slot's "Level select", the level select's "Level 6" and
// its message to the level-select logic, the switch, level 6 built and
// entered, the player at its start position.
inline constexpr const char* LEVEL_SELECT_COURSE[] = {
    "menu SaveSlotMenu shown",
    "menu item SaveSlotMenu|levelSelect sent ShowMenu LevelSelectMenu",
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level6 selected",
    "menu item LevelSelectMenu|level6 sent SetMode GameZavState;SetLevel 6;StartLevel",
    "switch GameZavState",
    "level 6 Level006 built with 1 sectors",
    "sector loaded A",
    "GameZavState entered (level casts: ",
    "player in sector A at (0.00, 0.03, -6.00)",
};

// The pause menu's quit, then the title again with the level's casts gone.
inline constexpr const char* QUIT_COURSE[] = {
    "menu PauseMenu shown",
    "menu item PauseMenu|quit sent OnQuitToMainMenu",
    "MainMenuState entered (level casts: 0)",
};

} // namespace LevelSixCourse
