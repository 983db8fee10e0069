// The inventory's books page (five books of the notes found, each a list of
// seven lines a page with a dot on every note not read, and a note's text)
// and its mission log (seven missions a page, the achieved ones struck through).
#include "Library/MenuLogic/InventoryLogic.h"

#include "Library/Debug/RunAccount.h"
#include "Library/Math/Random.h"
#include "Library/Menu/Items/MenuImage.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/Menu.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "Library/MenuLogic/MenuLogicUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace
{

// Drives the inventory's note books and mission log. InitBooks and InitLogs fill the screens at
// opening, with the held notes kept in availableNotes. After that input arrives either as named
// menu messages, through HandleBookMessages and HandleLogMessages, or as directions, through
// HandleBookScreenInput. The two book routes share the page-turning methods, and inputState
// records the level reached: book list, note list or note text. Which notes are read is kept in
// FrontEndGame, so unread marks are worked out again from its flags.
const Color BOOK_GREY(128, 128, 128, 255);

// Tests a prefix, not the whole name, so longer names that begin alike also match. A null text
// counts as no match.
bool BookNameStarts(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// "Book3" -> 2; -1 for anything else.
int BookIndexOf(const char* name)
{
    if (!BookNameStarts(name, "Book"))
        return -1;
    // The digits start after the four letters of "Book". Text without digits there, as in
    // "BookInfoNext", makes atoi give 0 and so -1, which the range test below turns into the "not
    // a book" answer.
    const int book = std::atoi(name + 4) - 1;
    return book >= 0 && book < InventoryLogic::BOOK_COUNT ? book : -1;
}

int PagesOf(int count)
{
    // Rounds up without floating point. With seven lines a page, 15 entries give (15 + 6) / 7 = 3
    // pages, 7 give 1, and none give 0.
    return (count + InventoryLogic::LINES_PER_PAGE - 1) / InventoryLogic::LINES_PER_PAGE;
}

void SetCounterText(MenuItem* item, int first, int second)
{
    // An item that is missing or is not a text fails the cast and is skipped, so callers can pass
    // a lookup result unchecked.
    if (auto* text = dynamic_cast<MenuText*>(item))
    {
        char line[32];
        std::snprintf(line, sizeof line, "%i/%i", first, second);
        text->SetTextId(-1);
        text->SetText(line);
    }
}

// The run account's line of what a book holds, or of a note just read.
void NoteBook(const char* what, int book, int held, int unread)
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled())
        return;
    // The log counts books from 1, to agree with the item names "Book1" and on, while the code
    // counts from 0.
    char line[96];
    std::snprintf(line, sizeof line, "inventory: %s; book %i holds %i notes, %i unread", what, book + 1, held,
                  unread);
    account.Note(line);
}

} // namespace

// Counts the held notes whose item flag is not set. An index outside the books, such as the -1
// that stands for no selection, gives 0.
int InventoryLogic::UnreadCount(int book) const
{
    if (book < 0 || book >= BOOK_COUNT)
        return 0;
    const FrontEndGame& game = FrontEndGame::Get();
    return static_cast<int>(std::count_if(availableNotes[book].begin(), availableNotes[book].end(),
                                          [&game](int note) { return !game.GetItemFlag(note); }));
}

// ---- Books ----

int InventoryLogic::BookPageCount() const
{
    // selectedBook is -1 while the cursor has gone back up to the main buttons, so the index is
    // checked before use.
    if (selectedBook < 0 || selectedBook >= BOOK_COUNT)
        return 0;
    return PagesOf(static_cast<int>(availableNotes[selectedBook].size()));
}

bool InventoryLogic::BookHasUnread(int book) const
{
    return UnreadCount(book) > 0;
}

// Runs at each opening through InitLogic. It closes both sub-views, fetches the held notes afresh
// and sets every book's counter, colour and unread mark from them.
void InventoryLogic::InitBooks()
{
    FrontEndGame& game = FrontEndGame::Get();
    SetVisible(Item("BookInfoBackground"), false);
    SetVisible(Item("BookDetails"), false);
    ResetBookPages();
    SetBoolStates(Item("BookButtons"), true, true);
    for (int book = 0; book < BOOK_COUNT; ++book)
    {
        const int number = book + 1;
        if (MenuItem* button = Item("Book%i", number))
            button->SetBoolState(MenuItem::STATE_ENABLED, true, false);
        // The note types of the books follow one another, so the book index is simply added to the
        // first type. Book index 2 reads the first type plus 2.
        const int type = FrontEndGame::ITEM_TYPE_BOOK_1_NOTE + book;
        game.GetAvailableItemIds(type, availableNotes[book]);
        SetVisible(Item("Book%iButtonHighlight", number), false);
        // Shows the notes held against the game's count for that type, such as "3/12".
        SetCounterText(Item("Book%iPageCounter", number), static_cast<int>(availableNotes[book].size()),
                       game.GetItemIdCount(type));
        // An empty book is greyed here; OnBookConfirm also refuses to open it.
        if (MenuText* text = GetMenuText(Item("Book%iButtonText", number)))
            text->textColor = availableNotes[book].empty() ? BOOK_GREY : Color::WHITE;
        SetVisible(Item("Book%iPageCounterHighlight", number), BookHasUnread(book));
        if (!availableNotes[book].empty())
            NoteBook("books listed", book, static_cast<int>(availableNotes[book].size()), UnreadCount(book));
    }
}

void InventoryLogic::ResetBookPages()
{
    for (int line = 1; line <= LINES_PER_PAGE; ++line)
        if (MenuText* text = GetMenuText(Item("BookPages%02i", line)))
            text->textColor = BOOK_GREY;
}

// Moves the cursor to a book by code. The index is turned into the name a menu message would
// carry, so index 2 becomes "Book3", and OnBookEnter turns it back into selectedBook.
void InventoryLogic::SelectBook(int book)
{
    char name[16];
    std::snprintf(name, sizeof name, "Book%i", book + 1);
    MenuItem* image = Item("Book%iButtonImage", book + 1);
    OnBookEnter(image, name);
    SelectMenuItem(image);
}

void InventoryLogic::OnBookEnter(MenuItem*, const char* name)
{
    MenuImage* highlight = OnButtonEnter(name, highlightedBook, LIST_CURSOR);
    inputState = IS_BOOKS;
    // A name that is not a book leaves selectedBook as it was, but still hides the confirm button
    // below.
    const int book = BookIndexOf(name);
    if (book >= 0)
        selectedBook = book;
    // Must follow OnButtonEnter, which shows the confirm button whatever was entered. An empty
    // book has nothing to open, so it is hidden again here.
    SetConfirmButton(book >= 0 && !availableNotes[book].empty());
    ChangeCursorAnimationItem(highlight, 255);
}

// Opens a book in two steps: the note list is prepared now, while the book list stays on screen
// until the button's flash ends and StartBookInfo swaps the two.
void InventoryLogic::OnBookConfirm(MenuItem*, const char* name)
{
    const int book = BookIndexOf(name);
    selectedBook = book;
    if (book < 0 || availableNotes[book].empty())
        return;
    // The flash needs a highlight to work on. Without a flash UpdateButtonFlash returns early and
    // the event set below would not run.
    if (highlightedBook == nullptr)
        OnButtonEnter(name, highlightedBook, LIST_CURSOR);
    // This also empties highlightedBook, so the DisableHighlightedButtons call reached through
    // SelectBookPage below does not hide the highlight while it flashes.
    OnButtonConfirm(highlightedBook, LIST_FLASH);
    afterFlashEvent = EVENT_START_BOOK_INFO;
    ChangeCursorAnimationItem(nullptr, 255);
    currentBookPage = selectedNote = 0;
    inputState = IS_BOOKS_INFO;
    SetVisible(Item("BookInfoPrevious"), false);
    // Reads selectedBook, which was set at the top of this method.
    const int pages = BookPageCount();
    MenuItem* counter = Item("BookInfoPage");
    SetVisible(counter, pages > 1);
    SetVisible(Item("BookInfoNext"), pages > 1);
    if (pages > 1)
        SetCounterText(counter, 1, pages);
    ResetBookPages();
    LoadBookPages(0, availableNotes[book]);
    SelectBookPage(0);
    SetBackLabel(TEXT_BACK_SUBVIEW);
    // The book buttons take no input while a note list is open. DisableBookInfo enables them
    // again.
    for (int number = 1; number <= BOOK_COUNT; ++number)
        if (MenuItem* button = Item("Book%i", number))
            button->SetBoolState(MenuItem::STATE_ENABLED, false, false);
}

// Called by UpdateButtonFlash once the flash of the confirmed book has run out. DisableBookInfo
// undoes the swap.
void InventoryLogic::StartBookInfo()
{
    SetVisible(Item("MainButtonGroup"), false);
    SetVisible(Item("BookButtons"), false);
    SetVisible(Item("BookInfoBackground"), true);
    currentBookPage = selectedNote = 0;
}

// Fills the seven line items from notes, starting at index first, and hides the lines left over.
// It ends with the cursor on the top line, so a caller that wants another line must call
// SelectBookPage afterwards.
void InventoryLogic::LoadBookPages(int first, const std::vector<int>& notes)
{
    const FrontEndGame& game = FrontEndGame::Get();
    const int shown = std::min(LINES_PER_PAGE, static_cast<int>(notes.size()) - first);
    for (int line = 1; line <= LINES_PER_PAGE; ++line)
    {
        MenuItem* highlight = Item("BookPages%02iHighlight", line);
        // The items are reused from page to page, so the former page's highlight is cleared before
        // the new note goes in.
        ShowTextId(highlight, -1);
        SetVisible(highlight, false);
        MenuItem* dot = Item("BookDot%02i", line);
        ShowTextId(dot, -1);
        MenuItem* item = Item("BookPages%02i", line);
        if (line <= shown)
        {
            // A note's number serves both as its item id, for the read flag, and as the text id of
            // its line.
            const int note = notes[static_cast<size_t>(first + line - 1)];
            SetBoolStates(item, true, true);
            ShowTextId(item, note);
            ShowTextId(highlight, note);
            SetVisible(dot, !game.GetItemFlag(note));
        }
        else
        {
            SetVisible(item, false);
            SetVisible(dot, false);
        }
    }
    OnBookPageEnter(Item("BookPages01"));
}

// Takes a line counted from 0, as selectedNote is, while the items are numbered from 01.
void InventoryLogic::SelectBookPage(int line)
{
    MenuItem* item = Item("BookPages%02i", line + 1);
    OnBookPageEnter(item);
    SelectMenuItem(item);
}

void InventoryLogic::OnBookPageEnter(MenuItem* line)
{
    // This clears highlightedBookPage as well, so the new line has to be stored after it.
    DisableHighlightedButtons();
    highlightedBookPage = line;
    if (line == nullptr)
        return;
    // Finds the line again by its bare name under its own parent. A line without a parent is used
    // directly.
    MenuItem* own = line->GetParent() != nullptr ? GetChild(line->GetParent(), line->GetNameOnly()) : line;
    SetBoolStates(own, true, true);
    // The line is a text, so the pulse works on its text colour, and ChangeCursorAnimationItem
    // sets it back to grey when the cursor moves on.
    ChangeCursorAnimationItem(own, 255);
}

// Marks a note as read and opens its text. The number is the line on the page counted from 1; a
// number off the page, or a line past the last note, is ignored.
void InventoryLogic::OnBookPageConfirm(MenuItem*, int number)
{
    if (selectedBook < 0 || selectedBook >= BOOK_COUNT || number < 1 || number > LINES_PER_PAGE)
        return;
    const std::vector<int>& notes = availableNotes[selectedBook];
    const int index = currentBookPage * LINES_PER_PAGE + number - 1;
    if (index < 0 || index >= static_cast<int>(notes.size()))
        return;
    // Kept so that DisableBookDetails can put the cursor back on this line.
    selectedNote = number - 1;
    FrontEndGame& game = FrontEndGame::Get();
    const int note = notes[static_cast<size_t>(index)];
    // The flag has to be set before the unread count is taken below, or this note would still
    // count as unread and the book's mark would stay.
    game.SetItemFlag(note, true);
    char read[32];
    std::snprintf(read, sizeof read, "note %i read", note);
    NoteBook(read, selectedBook, static_cast<int>(notes.size()), UnreadCount(selectedBook));
    if (!BookHasUnread(selectedBook))
        SetVisible(Item("Book%iPageCounterHighlight", selectedBook + 1), false);
    SetVisible(Item("BookInfoBackground"), false);
    SetVisible(Item("BookDot%02i", number), false);
    SetVisible(Item("BookDetails"), true);
    const FrontEndGame::ItemData data = game.GetItemData(note);
    // The 20 is the distance from a note's name text id to its body text id. The call also moves
    // inputState to the note text level.
    OpenTextView("BookDetail", "BookDetailNext", "BookDetailPrevious", data.nameId, 20, IS_BOOKS_DETAILS);
}

// Turns the note list by a page and picks the line to land on. It sets selectedNote but leaves the
// cursor on the top line after a reload, so HandleBookScreenInput calls SelectBookPage next.
void InventoryLogic::TurnBookPage(bool forward)
{
    if (selectedBook < 0 || selectedBook >= BOOK_COUNT)
        return;
    const std::vector<int>& notes = availableNotes[selectedBook];
    const int count = static_cast<int>(notes.size());
    const int pages = PagesOf(count);
    const int was = currentBookPage;
    currentBookPage = HandleInfoInput(forward, currentBookPage, pages, Item("BookInfoNext"),
                                      Item("BookInfoPrevious"), Item("BookInfoPage"));
    const int rest = count % LINES_PER_PAGE;
    selectedNote = forward ? 0 : (currentBookPage == pages - 1 && rest != 0 ? rest - 1 : LINES_PER_PAGE - 1);
    if (currentBookPage != was)
        LoadBookPages(currentBookPage * LINES_PER_PAGE, notes);
}

void InventoryLogic::OnBookInfoPageEnter(MenuItem*, const char* name)
{
    ChangeCursorAnimationItem(OnButtonEnter(name, highlightedBookPageButton, PAGE_CURSOR), 255);
}

void InventoryLogic::OnBookInfoPageConfirm(MenuItem*, const char* name)
{
    if (selectedBook < 0 || selectedBook >= BOOK_COUNT)
        return;
    if (highlightedBookPageButton == nullptr)
        OnButtonEnter(name, highlightedBookPageButton, PAGE_CURSOR);
    // A copy is needed because turning the page runs DisableHighlightedButtons, which empties
    // highlightedBookPageButton.
    MenuItem* highlight = highlightedBookPageButton;
    OnClickButtonConfirm(highlightedBookPageButton, PAGE_FLASH);
    // A name that does not begin with "BookInfoPrevious" counts as forward.
    TurnBookPage(!BookNameStarts(name, "BookInfoPrevious"));
    // Reaching the first or last page hides the arrow just pressed. Its highlight must go too, and
    // with isClickButtonFlash cleared the flash ends by hiding the highlight instead of giving it
    // the cursor look again.
    if (!IsVisible(Item(name)))
    {
        SetVisible(highlight, false);
        if (flashItem == highlight)
            isClickButtonFlash = false;
    }
    LoadBookPages(currentBookPage * LINES_PER_PAGE, availableNotes[selectedBook]);
}

void InventoryLogic::OnBookDetailPageEnter(MenuItem*, const char* name)
{
    ChangeCursorAnimationItem(OnButtonEnter(name, highlightedBookDetailPage, PAGE_CURSOR), 255);
}

void InventoryLogic::OnBookDetailPageConfirm(MenuItem*, const char* name)
{
    if (highlightedBookDetailPage == nullptr)
        OnButtonEnter(name, highlightedBookDetailPage, PAGE_CURSOR);
    OnClickButtonConfirm(highlightedBookDetailPage, PAGE_FLASH);
    // Passes the pressed arrow itself, so TurnTextPage can drop its highlight if the arrow
    // disappears on the first or last page.
    TurnTextPage(Item(name), !BookNameStarts(name, "BookDetailPrevious"), "BookDetailNext",
                 "BookDetailPrevious", "BookDetailPage");
}

// Goes back from a note's text to the list. It answers false when no text is open, which lets
// OnBack try DisableBookInfo next.
bool InventoryLogic::DisableBookDetails()
{
    if (!CloseView("BookDetails", "BookDetailPreviousButtonHighlight", "BookDetailNextButtonHighlight"))
        return false;
    SetVisible(Item("BookInfoBackground"), true);
    inputState = IS_BOOKS_INFO;
    SelectBookPage(selectedNote);
    // OpenTextView hid the confirm button, so it is shown again for the list.
    SetConfirmButton(true);
    return true;
}

// Goes back from the note list to the books, reversing StartBookInfo and the disabling done in
// OnBookConfirm. False means that no list was open.
bool InventoryLogic::DisableBookInfo()
{
    if (!CloseView("BookInfoBackground", "BookInfoPreviousButtonHighlight", "BookInfoNextButtonHighlight"))
        return false;
    SetVisible(Item("MainButtonGroup"), true);
    SetVisible(Item("BookButtons"), true);
    for (int number = 1; number <= BOOK_COUNT; ++number)
        if (MenuItem* button = Item("Book%i", number))
            button->SetBoolState(MenuItem::STATE_ENABLED, true, false);
    if (selectedBook < 0)
        selectedBook = 0;
    // Also returns inputState to IS_BOOKS, by way of OnBookEnter.
    SelectBook(selectedBook);
    SetConfirmButton(true);
    SetBackLabel(TEXT_BACK);
    return true;
}

// Directions mean different things at each level, so inputState picks the branch. Left and right
// on the main buttons do not get here, as HandleScreenInput takes them first.
void InventoryLogic::HandleBookScreenInput(Input input)
{
    switch (inputState)
    {
    case IS_BOOKS:
        if (input == INPUT_UP)
        {
            // Up from the first book leaves the list for the main buttons, and -1 records that no
            // book is selected.
            if (selectedBook <= 0)
            {
                selectedBook = -1;
                SelectMainButton(selectedMainButtonId);
                inputState = IS_MAIN_BUTTONS;
                return;
            }
            SelectBook(selectedBook - 1);
        }
        else if (input == INPUT_DOWN)
        {
            // Down wraps round, so from the fifth book (4 + 1) % 5 gives the first. Up does not
            // wrap.
            SelectBook((selectedBook + 1) % BOOK_COUNT);
        }
        return;
    case IS_BOOKS_INFO:
    {
        if (selectedBook < 0 || selectedBook >= BOOK_COUNT)
            return;
        const int count = static_cast<int>(availableNotes[selectedBook].size());
        const int pages = PagesOf(count);
        // Index of the last filled line on this page. With 10 notes on the second page it is
        // min(7, 10 - 7) - 1 = 2, and moving down from there is up to the page test.
        const int lastLine = std::min(LINES_PER_PAGE, count - currentBookPage * LINES_PER_PAGE) - 1;
        switch (input)
        {
        case INPUT_UP:
            if (selectedNote > 0)
                --selectedNote;
            else if (currentBookPage > 0)
                TurnBookPage(false);
            break;
        case INPUT_DOWN:
            if (selectedNote < lastLine)
                ++selectedNote;
            else if (currentBookPage < pages - 1)
                TurnBookPage(true);
            break;
        case INPUT_LEFT:
            if (currentBookPage > 0)
                TurnBookPage(false);
            break;
        case INPUT_RIGHT:
            if (currentBookPage < pages - 1)
                TurnBookPage(true);
            break;
        }
        // Needed after a page turn, since LoadBookPages leaves the cursor on the top line while
        // TurnBookPage may have chosen the bottom one.
        SelectBookPage(selectedNote);
        return;
    }
    case IS_BOOKS_DETAILS:
        // Right and down go forward, left and up go back. No arrow was pressed, so there is no
        // button to pass.
        TurnTextPage(nullptr, input == INPUT_RIGHT || input == INPUT_DOWN, "BookDetailNext",
                     "BookDetailPrevious", "BookDetailPage");
        return;
    case IS_MAIN_BUTTONS:
        if (input == INPUT_DOWN)
        {
            SelectBook(0);
            inputState = IS_BOOKS;
        }
        return;
    default:
        return;
    }
}

// Answers true when the message was one of the books', and OnMessage then asks no further handler.
// Most handlers take the argument as an item name; OnBookPageConfirm takes it as a line number.
bool InventoryLogic::HandleBookMessages(int id, void* data)
{
    using MenuLogicUtil::IsMessage;
    const char* argument = MenuLogicUtil::Argument(data);
    MenuItem* sender = MenuLogicUtil::Sender(data);
    if (IsMessage(id, "OnBookEnter"))
        OnBookEnter(sender, argument);
    else if (IsMessage(id, "OnBookConfirm"))
        OnBookConfirm(sender, argument);
    else if (IsMessage(id, "OnBookInfoEnter"))
        OnBookInfoPageEnter(sender, argument);
    else if (IsMessage(id, "OnBookInfoConfirm"))
        OnBookInfoPageConfirm(sender, argument);
    else if (IsMessage(id, "OnBookPageEnter"))
        OnBookPageEnter(sender);
    else if (IsMessage(id, "OnBookPageConfirm"))
        OnBookPageConfirm(sender, std::atoi(argument));
    else if (IsMessage(id, "OnBookDetailEnter"))
        OnBookDetailPageEnter(sender, argument);
    else if (IsMessage(id, "OnBookDetailConfirm"))
        OnBookDetailPageConfirm(sender, argument);
    else
        return false;
    return true;
}

// ---- Mission log ----

int InventoryLogic::LogPageCount() const
{
    return PagesOf(FrontEndGame::Get().GetMissionCount());
}

void InventoryLogic::InitLogs()
{
    // The lines' own colours, read once per menu before any line is greyed.
    if (logColorsOf != (menu != nullptr ? menu->rootItem : nullptr))
    {
        // Keeping the root item makes the next opening of the same menu reuse the stored colours.
        // By then LoadLogPage may have left some lines grey, and reading them again would store
        // the grey.
        logColorsOf = menu != nullptr ? menu->rootItem : nullptr;
        for (int line = 1; line <= LINES_PER_PAGE; ++line)
        {
            const MenuText* text = GetMenuText(Item("LogLine%02i", line));
            logLineColors[line - 1] = text != nullptr ? text->textColor : Color::WHITE;
        }
    }
    const int count = FrontEndGame::Get().GetMissionCount();
    currentLogPage = 0;
    LoadLogPage(0);
    SetVisible(Item("LogPrevious"), false);
    MenuItem* next = Item("LogNext");
    MenuItem* counter = Item("LogPage");
    // Seven missions or fewer fit on one page and need neither arrow nor counter.
    SetVisible(next, count > LINES_PER_PAGE);
    SetVisible(counter, count > LINES_PER_PAGE);
    if (count > LINES_PER_PAGE)
        SetCounterText(counter, 1, LogPageCount());
}

void InventoryLogic::LoadLogPage(int first)
{
    const FrontEndGame& game = FrontEndGame::Get();
    const int count = game.GetMissionCount();
    for (int line = 1; line <= LINES_PER_PAGE; ++line)
    {
        MenuItem* item = Item("LogLine%02i", line);
        MenuText* text = GetMenuText(item);
        const int index = first + line - 1;
        if (index >= count || text == nullptr)
        {
            SetVisible(item, false);
            continue;
        }
        const FrontEndGame::Mission mission = game.GetMission(index);
        ShowTextId(text, mission.textId);
        SetBoolStates(text, true, true);
        if (mission.isAchieved)
        {
            text->textColor = BOOK_GREY;
            text->strikeThrough = true;
            text->strikeThroughColor = BOOK_GREY;
            // Takes 1 from the random number and turns degrees into radians; a result of 1 tilts
            // the stroke by pi / 180, about 0.017.
            text->strikeThroughAngle =
                static_cast<float>(Random::Int(3) - 1) * std::numbers::pi_v<float> / 180.0f;
        }
        else
        {
            // The same line may have shown an achieved mission on another page, so both the colour
            // and the stroke are put back.
            text->textColor = logLineColors[line - 1];
            text->strikeThrough = false;
        }
    }
}

void InventoryLogic::OnLogPageEnter(MenuItem*, const char* name)
{
    ChangeCursorAnimationItem(OnButtonEnter(name, highlightedLogPage, PAGE_CURSOR), 255);
}

void InventoryLogic::OnLogPageConfirm(MenuItem*, const char* name)
{
    if (highlightedLogPage == nullptr)
        OnButtonEnter(name, highlightedLogPage, PAGE_CURSOR);
    MenuItem* highlight = highlightedLogPage;
    OnClickButtonConfirm(highlightedLogPage, PAGE_FLASH);
    const int was = currentLogPage;
    // Clamps at both ends and refreshes arrows and counter. The page is loaded below only if the
    // number changed.
    currentLogPage = HandleInfoInput(!BookNameStarts(name, "LogPrevious"), currentLogPage, LogPageCount(),
                                     Item("LogNext"), Item("LogPrevious"), Item("LogPage"));
    if (!IsVisible(Item(name)))
    {
        SetVisible(highlight, false);
        if (flashItem == highlight)
            isClickButtonFlash = false;
    }
    if (currentLogPage != was)
        LoadLogPage(currentLogPage * LINES_PER_PAGE);
}

void InventoryLogic::HandleLogScreenInput(Input)
{
    // Left and right on the main level are the frame's; the log has nothing below.
}

// The last of the handlers OnMessage tries before the back and direction messages. False passes
// the message on.
bool InventoryLogic::HandleLogMessages(int id, void* data)
{
    using MenuLogicUtil::IsMessage;
    const char* argument = MenuLogicUtil::Argument(data);
    MenuItem* sender = MenuLogicUtil::Sender(data);
    if (IsMessage(id, "OnLogPageEnter"))
        OnLogPageEnter(sender, argument);
    else if (IsMessage(id, "OnLogPageConfirm"))
        OnLogPageConfirm(sender, argument);
    else
        return false;
    return true;
}
