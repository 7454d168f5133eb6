// The wizard's window design and its layouts: the control table (the frame and every sheet),
// the sheets' controls in the page area (shown with their sheet, moved in design coordinates),
// the placement by a location setting, the classic and the two modern layouts, and captions
// wider than their controls fitted within their room.
#include "SDialog.h"

#include "ControlIds.h"
#include "Ctrls.h"
#include "Layout.h"
#include "MsgMarkup.h"
#include "RichEd.h"
#include "SLang.h"
#include "SLayout.h"

#include <commctrl.h>

#include <algorithm>

namespace zk {

namespace {

using F = TSDialogForm;

// Builds the setup wizard's window from one control table, in which sheet 0 marks the frame
// controls and every other number marks the sheet a control belongs to. Sheet controls go into one
// static list with their design boxes, and showing a sheet, hiding a control and moving it all
// work through that list, hiddenControls_ and designMoves_. Each placement maps a design box into
// pageArea_ through SheetControlBox. A layout sets the frame controls and then calls
// PlacePageArea, and caption fitting reads the pageArea_ that call leaves. Window placement reads
// a location list from the script and positions within the background window or the work area.
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
// The label of the control after it: its mnemonic is underlined and moves the focus there.
constexpr DWORD kFieldLabel = SS_LEFT;
// Read-only multiline text with no border and no tab stop, so it reads as part of the page.
constexpr DWORD kBlock = ES_MULTILINE | ES_READONLY;
// Bordered, scrolling read-only text that takes the focus, so the user can scroll it with the
// keyboard.
constexpr DWORD kTextBox = ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
// A single-line edit that scrolls sideways as text passes its right edge.
constexpr DWORD kEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
// WS_GROUP starts a radio group and only this first button is a tab stop; the arrow keys move
// among the following buttons until the next WS_GROUP control, which is why Label10, Label17 and
// GroupBox2 carry that style.
constexpr DWORD kRadioFirst = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
// Group members: no WS_GROUP and no tab stop, so they join the group of the last kRadioFirst
// button before them.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// An owner-drawn list that keeps its strings and notifies its parent of clicks;
// LBS_NOINTEGRALHEIGHT keeps the designed height instead of rounding it to whole items.
constexpr DWORD kCheckList = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL |
                             WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT;
// The same style bits as kTextBox, used for the EDIT memos.
constexpr DWORD kMemo = ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
// The rich edit window class name that the text blocks are created with.
constexpr const char* kRich = RichEditClass;

// Stacking order is the table's: the picture and title lie over Panel1, the sheet controls
// over Panel0 (both clip their siblings), and the tab order runs through the page, then the
// buttons.
const ControlDef<F> kControls[] = {
    {&F::Image1, ids::Image1, "STATIC", "", 8, 14, 0, 0, SS_BITMAP},
    {&F::Label2, ids::Label2, "STATIC", "", 35, 23, 400, 16, kLabel, 0, 0, true},
    {&F::Panel1, ids::Panel1, "STATIC", "", 8, 14, 123, 260, WS_BORDER | WS_CLIPSIBLINGS},
    {&F::Bevel2, ids::Bevel2, "STATIC", "", 0, 60, 515, 2, SS_ETCHEDHORZ, 0, 0, true},
    {&F::Label21, ids::Label21, "STATIC", " Zelkon ", 16, 300, 52, 13, kLabel | WS_DISABLED},
    {&F::Bevel1, ids::Bevel1, "STATIC", "", 8, 307, 499, 2, SS_ETCHEDHORZ | WS_CLIPSIBLINGS},
    {&F::CompanyUrlLabel, ids::CompanyUrlLabel, "STATIC", "", 21, 336, 220, 13, kLabel | SS_NOTIFY,
     0, 0, true},
    // Welcome
    {&F::RichEdit1, ids::RichEdit1, kRich, "", 8, 8, 354, 259, kBlock, 0, 1},
    // License
    {&F::Label1, ids::Label1, "STATIC", "", 8, 8, 354, 26, kLabel, 0, 2},
    {&F::RichEdit11, ids::RichEdit11, kRich, "", 8, 34, 354, 140, kTextBox, 0, 2},
    {&F::Label3, ids::Label3, "STATIC", "", 8, 176, 354, 46, kLabel, 0, 2},
    {&F::YesRadioButton, ids::YesRadioButton, "BUTTON", "YES - I Accept", 8, 226, 354, 17,
     kRadioFirst, 0, 2},
    {&F::NoRadioButton, ids::NoRadioButton, "BUTTON", "NO  - I Decline", 8, 246, 354, 17, kRadio, 0,
     2},
    // Readme
    {&F::Label10, ids::Label10, "STATIC", "", 8, 8, 354, 26, kLabel | WS_GROUP, 0, 3},
    {&F::RichEdit12, ids::RichEdit12, kRich, "", 8, 36, 354, 229, kTextBox, 0, 3},
    // User information
    {&F::RichEdit9, ids::RichEdit9, kRich, "", 8, 8, 354, 60, kBlock, 0, 4},
    {&F::Label11, ids::Label11, "STATIC", "Name:", 16, 96, 72, 13, kFieldLabel, 0, 4},
    {&F::NameEdit, ids::NameEdit, "EDIT", "", 90, 94, 180, 21, kEdit, 0, 4},
    {&F::Label12, ids::Label12, "STATIC", "Company:", 16, 133, 72, 13, kFieldLabel, 0, 4},
    {&F::CompanyEdit, ids::CompanyEdit, "EDIT", "", 90, 131, 180, 21, kEdit, 0, 4},
    // Destination: the group box's contents above it
    {&F::RichEdit2, ids::RichEdit2, kRich, "", 8, 8, 354, 100, kBlock, 0, 5},
    {&F::BrowseButton, ids::BrowseButton, "BUTTON", "&Browse...", 276, 133, 71, 19, WS_TABSTOP, 0,
     5},
    {&F::TargetDirEdit, ids::TargetDirEdit, "EDIT", "", 18, 156, 329, 21, kEdit, 0, 5},
    {&F::GroupBox1, ids::GroupBox1, "BUTTON", " Destination Directory ", 8, 114, 350, 73,
     BS_GROUPBOX | WS_CLIPSIBLINGS, 0, 5},
    {&F::Label22, ids::Label22, "STATIC", "", 16, 201, 169, 13, kLabel, 0, 5},
    {&F::Label23, ids::Label23, "STATIC", "", 16, 217, 169, 13, kLabel, 0, 5},
    {&F::Label24, ids::Label24, "STATIC", "", 190, 201, 158, 13, kLabel | SS_RIGHT, 0, 5},
    {&F::Label25, ids::Label25, "STATIC", "", 190, 217, 158, 13, kLabel | SS_RIGHT, 0, 5},
    // Setup type: the descriptions end where the prompt does, so right to left mirrors them
    {&F::RichEdit7, ids::RichEdit7, kRich, "", 8, 8, 354, 50, kBlock, 0, 6},
    {&F::TypicalRadioButton, ids::TypicalRadioButton, "BUTTON", "Typical", 8, 64, 94, 17,
     kRadioFirst, 0, 6},
    {&F::CompactRadioButton, ids::CompactRadioButton, "BUTTON", "Compact", 8, 119, 94, 17, kRadio,
     0, 6},
    {&F::CustomRadioButton, ids::CustomRadioButton, "BUTTON", "Custom", 8, 174, 94, 17, kRadio, 0,
     6},
    {&F::Label17, ids::Label17, "STATIC", "", 113, 65, 249, 52, kLabel | WS_GROUP, 0, 6},
    {&F::Label18, ids::Label18, "STATIC", "", 113, 120, 249, 52, kLabel, 0, 6},
    {&F::Label19, ids::Label19, "STATIC", "", 113, 175, 249, 52, kLabel, 0, 6},
    // Components
    {&F::RichEdit8, ids::RichEdit8, kRich, "", 8, 8, 354, 42, kBlock, 0, 7},
    {&F::Label16, ids::Label16, "STATIC", "Components:", 8, 53, 350, 13, kFieldLabel, 0, 7},
    {&F::CheckListBox1, ids::CheckListBox1, "LISTBOX", "", 8, 68, 350, 121, kCheckList, 0, 7},
    {&F::Label20, ids::Label20, "STATIC", "Description:", 8, 197, 350, 13, kFieldLabel, 0, 7},
    {&F::Memo4, ids::Memo4, "EDIT", "", 8, 211, 350, 54, kMemo, 0, 7},
    // Shortcuts
    {&F::RichEdit3, ids::RichEdit3, kRich, "", 8, 8, 354, 100, kBlock, 0, 8},
    {&F::StartMenuCheckBox, ids::StartMenuCheckBox, "BUTTON", "", 24, 112, 330, 17, kCheck, 0, 8},
    {&F::DesktopCheckBox, ids::DesktopCheckBox, "BUTTON", "", 24, 136, 330, 17, kCheck, 0, 8},
    {&F::SendToCheckBox, ids::SendToCheckBox, "BUTTON", "", 24, 160, 330, 17, kCheck, 0, 8},
    {&F::StartUpCheckBox, ids::StartUpCheckBox, "BUTTON", "", 24, 184, 330, 17, kCheck, 0, 8},
    {&F::QuickLaunchCheckBox, ids::QuickLaunchCheckBox, "BUTTON", "", 24, 208, 330, 17, kCheck, 0,
     8},
    {&F::Label9, ids::Label9, "STATIC", "", 8, 232, 350, 13, kFieldLabel, 0, 8},
    {&F::ProgramShortCutEdit, ids::ProgramShortCutEdit, "EDIT", "", 8, 247, 350, 21, kEdit, 0, 8},
    // Confirm
    {&F::RichEdit4, ids::RichEdit4, kRich, "", 8, 8, 354, 54, kBlock, 0, 9},
    {&F::Memo1, ids::Memo1, "EDIT", "", 8, 64, 354, 180, kMemo, 0, 9},
    {&F::Panel4, ids::Panel4, "STATIC", "", 8, 250, 354, 17, kLabel, 0, 9},
    // Copy
    {&F::Label5, ids::Label5, "STATIC", "", 8, 24, 354, 13, kLabel | SS_PATHELLIPSIS, 0, 10},
    {&F::Label7, ids::Label7, "STATIC", "", 8, 42, 354, 13, kLabel | SS_PATHELLIPSIS, 0, 10},
    {&F::ProgressBar1, ids::ProgressBar1, PROGRESS_CLASSA, "", 8, 64, 354, 17, PBS_SMOOTH, 0, 10},
    {&F::ProgressBar2, ids::ProgressBar2, PROGRESS_CLASSA, "", 8, 90, 354, 17, PBS_SMOOTH, 0, 10},
    // Complete: the restart box's choices above it; the text ends where a restart moves the
    // readme box (the launch box's top - 30)
    {&F::RichEdit5, ids::RichEdit5, kRich, "", 8, 8, 354, 82, kBlock, 0, 11},
    {&F::DisplayReadmeCheckBox, ids::DisplayReadmeCheckBox, "BUTTON", "Display Readme", 35, 97, 320,
     17, kCheck, 0, 11},
    {&F::LaunchCheckBox, ids::LaunchCheckBox, "BUTTON", "Launch", 35, 120, 320, 17, kCheck, 0, 11},
    {&F::RadioButton1, ids::RadioButton1, "BUTTON", "Yes, I want to restart my computer now.", 40,
     154, 290, 17, kRadioFirst, 0, 11},
    {&F::RadioButton2, ids::RadioButton2, "BUTTON", "No, I will restart my computer later.", 40,
     173, 290, 17, kRadio, 0, 11},
    {&F::GroupBox2, ids::GroupBox2, "BUTTON", " Restart ", 26, 136, 314, 60, BS_GROUPBOX | WS_GROUP,
     0, 11},
    {&F::RichEdit10, ids::RichEdit10, kRich, "", 8, 236, 354, 32, kBlock, 0, 11},
    // Associate
    {&F::RichEdit6, ids::RichEdit6, kRich, "", 8, 8, 354, 50, kBlock, 0, 12},
    {&F::Label14, ids::Label14, "STATIC", "File Types:", 8, 64, 350, 13, kFieldLabel, 0, 12},
    {&F::CheckListBox2, ids::CheckListBox2, "LISTBOX", "", 8, 80, 350, 145, kCheckList, 0, 12},
    // The page area under the sheets, then the buttons
    {&F::Panel0, ids::Panel0, "STATIC", "", 132, 0, 382, 306, WS_CLIPSIBLINGS},
    {&F::BackButton, ids::BackButton, "BUTTON", "< &Back", 258, 318, 78, 25, WS_TABSTOP | WS_GROUP},
    {&F::NextButton, ids::NextButton, "BUTTON", "&Next >", 336, 318, 78, 25,
     WS_TABSTOP | BS_DEFPUSHBUTTON},
    {&F::CancelButton, ids::CancelButton, "BUTTON", "&Cancel", 428, 318, 78, 25, WS_TABSTOP},
};

// Sheet controls that take the page area's extra width.
const int kStretchIds[] = {ids::RichEdit1,    ids::Label1,       ids::RichEdit11, ids::Label3,
                           ids::Label10,      ids::RichEdit12,   ids::RichEdit9,  ids::RichEdit2,
                           ids::RichEdit7,    ids::RichEdit8,    ids::RichEdit3,  ids::RichEdit4,
                           ids::Memo1,        ids::Panel4,       ids::Label5,     ids::Label7,
                           ids::ProgressBar1, ids::ProgressBar2, ids::RichEdit5,  ids::RichEdit10,
                           ids::RichEdit6};

// The sheet controls with their design boxes and whether the page logic shows them.
struct SheetControl {
    // A pointer to the form's HWND field, so one static list serves any form object.
    HWND F::*member;
    // The sheet number from the table, never 0 here.
    int sheet;
    // The box in sheet design coordinates, before SheetControlBox maps it into the page area.
    Box design;
    // True when the control's id is in kStretchIds.
    bool stretch;
};

// Keeps the table's order and skips the frame controls; stretch is found by a linear search of
// kStretchIds.
std::vector<SheetControl> MakeSheetControls() {
    std::vector<SheetControl> list;
    for (const ControlDef<F>& d : kControls) {
        if (d.page == 0) continue;
        const bool stretch = std::find(std::begin(kStretchIds), std::end(kStretchIds), d.id) !=
                             std::end(kStretchIds);
        list.push_back({d.member, d.page, {d.x, d.y, d.width, d.height}, stretch});
    }
    return list;
}

const std::vector<SheetControl>& SheetControls() {
    // Built once on the first call and then shared by every form.
    static const std::vector<SheetControl> list = MakeSheetControls();
    return list;
}

// A linear search by window handle; returns null for frame controls and for handles not in the
// list.
const SheetControl* FindSheetControl(const F& form, HWND control) {
    for (const SheetControl& c : SheetControls())
        if (form.*c.member == control) return &c;
    return nullptr;
}

// Where a caption may widen its sheet control (sheet design coordinates): the room's edges,
// whether the control is anchored at its right edge (else it grows towards its reading end:
// right, or left in a right-to-left layout), and the description beside it that gives way.
struct CaptionRoom {
    // The sheet control whose caption may widen it.
    HWND F::*control;
    // The room's edges in sheet design coordinates; a right edge equal to kPageRight follows the
    // page area's width when fitting.
    int left, right;
    bool anchoredRight = false;
    // The description label that shrinks when the control widens; null when there is none.
    HWND F::*yields = nullptr;
};
// 8 inside each side of SheetDesignWidth.
constexpr int kPageLeft = 8, kPageRight = SheetDesignWidth - 8;
// Only the controls listed here are widened by FitSheetCaptions; the three setup type rows are the
// only ones with a yielding description.
const CaptionRoom kCaptionRooms[] = {
    {&F::YesRadioButton, kPageLeft, kPageRight},
    {&F::NoRadioButton, kPageLeft, kPageRight},
    {&F::BrowseButton, 16, 350, true}, // inside the group box, right-aligned with the edit
    {&F::TypicalRadioButton, kPageLeft, kPageRight, false, &F::Label17},
    {&F::CompactRadioButton, kPageLeft, kPageRight, false, &F::Label18},
    {&F::CustomRadioButton, kPageLeft, kPageRight, false, &F::Label19},
    {&F::StartMenuCheckBox, kPageLeft, kPageRight},
    {&F::DesktopCheckBox, kPageLeft, kPageRight},
    {&F::SendToCheckBox, kPageLeft, kPageRight},
    {&F::StartUpCheckBox, kPageLeft, kPageRight},
    {&F::QuickLaunchCheckBox, kPageLeft, kPageRight},
    {&F::DisplayReadmeCheckBox, kPageLeft, kPageRight},
    {&F::LaunchCheckBox, kPageLeft, kPageRight},
    {&F::RadioButton1, 34, 332}, // inside the restart group box
    {&F::RadioButton2, 34, 332},
};
// The gap kept between a widened button and its description, and the least width the description
// keeps.
constexpr int kDescriptionGap = 8, kLeastDescription = 120;

// The design box of a control of the table (frame controls keep theirs).
Box DesignBoxOf(int id) {
    // Returns the first row with that id, or an empty box when no row has it.
    for (const ControlDef<F>& d : kControls)
        if (d.id == id) return {d.x, d.y, d.width, d.height};
    return {};
}

// Tests only the window's own WS_VISIBLE bit, so a button counts as visible even while its parent
// is hidden.
bool HasVisibleStyle(HWND control) {
    return GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE;
}

} // namespace

// In the table's order, which is the stacking and tab order.
void TSDialogForm::CreateDesignControls() {
    CreateControls(*this, kControls);
}

// --- Sheet controls ---

void TSDialogForm::SetSheetControlVisible(HWND control, bool visible) {
    // hiddenControls_ records what was asked to be hidden; a control appears there at most once
    // and leaves it when shown again.
    auto it = std::find(hiddenControls_.begin(), hiddenControls_.end(), control);
    if (visible && it != hiddenControls_.end()) hiddenControls_.erase(it);
    if (!visible && it == hiddenControls_.end()) hiddenControls_.push_back(control);
    // A sheet control appears only while its sheet is active, so on another sheet this just
    // updates the record and keeps it hidden; other controls are shown or hidden directly.
    for (const SheetControl& c : SheetControls())
        if (this->*c.member == control) {
            ShowWindow(control, visible && c.sheet == activeSheet_ ? SW_SHOW : SW_HIDE);
            return;
        }
    ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

// Any control not in the hidden record counts as visible, frame controls included.
bool TSDialogForm::IsSheetControlVisible(HWND control) const {
    return std::find(hiddenControls_.begin(), hiddenControls_.end(), control) ==
           hiddenControls_.end();
}

// activeSheet_ is set first so later calls to SetSheetControlVisible and FitSheetCaptions use the
// new sheet.
void TSDialogForm::ShowSheet(int sheet) {
    activeSheet_ = sheet;
    for (const SheetControl& c : SheetControls()) {
        HWND h = this->*c.member;
        // Every sheet control is visited: those of the new sheet that are not hidden are shown,
        // and all others are hidden.
        ShowWindow(h, c.sheet == sheet && IsSheetControlVisible(h) ? SW_SHOW : SW_HIDE);
    }
    // Erases and repaints the whole window and its children so nothing of the previous sheet stays
    // painted.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A move recorded by MoveSheetControl takes precedence over the table's design box; an unknown
// control gets an empty box.
Box TSDialogForm::SheetDesignBox(HWND control) const {
    for (const auto& [moved, box] : designMoves_)
        if (moved == control) return box;
    for (const SheetControl& c : SheetControls())
        if (this->*c.member == control) return c.design;
    return {};
}

// Keeps the control's size and sets only its left and top, in design coordinates.
void TSDialogForm::MoveSheetControl(HWND control, int left, int top) {
    Box design = SheetDesignBox(control);
    design.left = left;
    design.top = top;
    // designMoves_ holds at most one entry per control; a later move replaces the earlier one.
    auto it = std::find_if(designMoves_.begin(), designMoves_.end(),
                           [control](const auto& m) { return m.first == control; });
    if (it != designMoves_.end())
        it->second = design;
    else
        designMoves_.push_back({control, design});
    // A sheet control is placed at once within the current page area; PlacePageArea reads the
    // recorded box again, so the move survives a later layout.
    for (const SheetControl& c : SheetControls())
        if (this->*c.member == control)
            SetControlBox(control, SheetControlBox(design, pageArea_, c.stretch));
}

// True for Panel0 and for every sheet control, on any sheet and whether hidden or not.
bool TSDialogForm::IsPageAreaControl(HWND control) const {
    if (control == Panel0) return true;
    for (const SheetControl& c : SheetControls())
        if (this->*c.member == control) return true;
    return false;
}

// --- Placement ---

void TSDialogForm::PlaceWindowByLocation(HWND window, const Text& location) const {
    // The area is the background window's client rectangle in screen coordinates when that window
    // exists, else the desktop work area.
    RECT area{};
    if (BackgroundWindow && IsWindow(BackgroundWindow)) {
        GetClientRect(BackgroundWindow, &area);
        // Passing 2 points converts both corners of the RECT at once.
        MapWindowPoints(BackgroundWindow, HWND_DESKTOP, reinterpret_cast<POINT*>(&area), 2);
    } else {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    const Box box = ControlBox(window);
    // The free space is negative when the window is larger than the area.
    const int freeWidth = area.right - area.left - box.width;
    const int freeHeight = area.bottom - area.top - box.height;
    // The location is a list: item 0 names the placement, and items 1 and 2 are x and y offsets
    // that fall back to 0 when missing or not numbers; offsets of 10 and 20 move the origin to
    // area.left + 10, area.top + 20.
    const int dx = StrToIntDef(ListItem(location, 1), 0);
    const int dy = StrToIntDef(ListItem(location, 2), 0);
    // HiddenPlacement forces "Hide" only for the dialog itself, never for the slider.
    const Text name = window == Handle() && HiddenPlacement ? Text("Hide") : ListItem(location, 0);
    PlaceControl(window, name, freeHeight, 0, area.top + dy, area.left + dx, freeWidth);
}

void TSDialogForm::SetDialogLocation() {
    PlaceWindowByLocation(Handle(), Script->GetDialogLocation());
}

void TSDialogForm::SetSliderLocation(HWND slider) const {
    PlaceWindowByLocation(slider, Script->GetBgWaveLocation());
}

// --- Layouts ---

void TSDialogForm::PlacePageArea(int left, int top, int width, int height) {
    // pageArea_ is stored before placing, since MoveSheetControl and FitSheetCaptions map design
    // boxes through it afterwards.
    const Box area{left, top, width, height};
    pageArea_ = area;
    SetControlBox(Panel0, area);
    // Re-places every sheet control, hidden ones and those of other sheets included, from its
    // current design box, moved ones included.
    for (const SheetControl& c : SheetControls())
        SetControlBox(this->*c.member,
                      SheetControlBox(SheetDesignBox(this->*c.member), area, c.stretch));
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TSDialogForm::LayoutClassic() {
    // The classic look: the Label21 text shown, the header title and its bevel hidden, and a page
    // area that is not white.
    pageAreaWhite_ = false;
    ShowWindow(Label21, SW_SHOW);
    ShowWindow(Label2, SW_HIDE);
    ShowWindow(Bevel2, SW_HIDE);
    SetWindowTextTo(Panel1, "");
    const Box area = ClassicPageArea(WizardClientWidth);
    PlacePageArea(area.left, area.top, area.width, area.height);
    // With no script there is no frame.
    const bool frame = Script && Script->GetDialogBitmap3DFrame();
    // WS_BORDER is cleared and then set again only when the script asks for a 3D frame.
    SetWindowLongPtrA(Panel1, GWL_STYLE,
                      (GetWindowLongPtrA(Panel1, GWL_STYLE) & ~WS_BORDER) |
                          (frame ? WS_BORDER : 0));
    // Restores Panel1's design box from the table, since the modern layouts resize it.
    SetControlBox(Panel1, {8, 14, 123, 260});
    const Box image = ControlBox(Image1);
    // Inside a border the picture moves by 1 pixel right and down, so the frame does not cover its
    // edge.
    SetControlBox(Image1, {8 + (frame ? 1 : 0), 14 + (frame ? 1 : 0), image.width, image.height});
    // A changed style bit does not redraw the non-client frame until SWP_FRAMECHANGED is sent.
    SetWindowPos(Panel1, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// The bevels run from -1 to WizardClientWidth + 1, so the etched line's ends lie beyond both
// client edges.
void TSDialogForm::StretchBevels() {
    const Box b1 = ControlBox(Bevel1), b2 = ControlBox(Bevel2);
    SetControlBox(Bevel1, {-1, b1.top, WizardClientWidth + 2, b1.height});
    SetControlBox(Bevel2, {-1, b2.top, WizardClientWidth + 2, b2.height});
    // The modern layouts never give Panel1 a border; the frame change is applied just as in
    // LayoutClassic.
    SetWindowLongPtrA(Panel1, GWL_STYLE, GetWindowLongPtrA(Panel1, GWL_STYLE) & ~WS_BORDER);
    SetWindowPos(Panel1, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    SetWindowTextTo(Panel1, "");
}

void TSDialogForm::LayoutModernBigPicture() {
    StretchBevels();
    ShowWindow(Label21, SW_HIDE);
    ShowWindow(Label2, SW_HIDE);
    ShowWindow(Bevel2, SW_HIDE);
    const Box image = ControlBox(Image1);
    // The picture's width counts only when pageBitmap_ is set; otherwise the panel width comes
    // from a picture width of 0.
    const int width = BigPicturePanelWidth(pageBitmap_ ? image.width : 0);
    SetControlBox(Panel1, {0, 0, width, Bevel1Top});
    // The picture is centred in a panel that reaches from the top down to Bevel1Top.
    const Box placed = CenteredImage(width, Bevel1Top, image.width, image.height);
    SetControlBox(Image1, placed);
    // Here the page area is white and the header is not.
    pageAreaWhite_ = true;
    const Box area = BigPicturePageArea(WizardClientWidth, width);
    PlacePageArea(area.left, area.top, area.width, area.height);
    headerWhite_ = false;
}

void TSDialogForm::LayoutModernHeader() {
    StretchBevels();
    ShowWindow(Label21, SW_SHOW);
    ShowWindow(Label2, SW_SHOW);
    // The panel becomes a band across the top, HeaderHeight tall, with Bevel2 just below it.
    SetControlBox(Panel1, {0, 0, WizardClientWidth, HeaderHeight});
    const Box b2 = ControlBox(Bevel2);
    SetControlBox(Bevel2, {b2.left, HeaderHeight, b2.width, Bevel2Height});
    ShowWindow(Bevel2, SW_SHOW);
    const Box image = ControlBox(Image1);
    SetControlBox(Image1, HeaderImage(WizardClientWidth, image.width, image.height));
    // The title starts at x 35 and stops 20 short of the picture: a client width of 500 and a
    // picture 55 wide give 500 - 35 - 55 - 20 = 390, and the width never drops below 0.
    SetControlBox(Label2, {35, 23, std::max(0, WizardClientWidth - 35 - image.width - 20), 16});
    pageAreaWhite_ = false;
    headerWhite_ = true;
    const Box area = ModernHeaderPageArea(WizardClientWidth);
    PlacePageArea(area.left, area.top, area.width, area.height);
}

// --- Captions wider than their controls ---

Box TSDialogForm::PlacedSheetBox(HWND control) const {
    // Sheet controls are computed from the design box and pageArea_, not from the window's current
    // box, so earlier fitting does not accumulate; other controls return their current box.
    const SheetControl* c = FindSheetControl(*this, control);
    return c ? SheetControlBox(SheetDesignBox(control), pageArea_, c->stretch)
             : ControlBox(control);
}

// Needs the layout's pageArea_ in place first.
void TSDialogForm::FitCaptions() {
    FitSheetCaptions();
    FitFrameButtons();
}

// From the boxes the layout gave, so fitting again changes nothing. The setup type buttons
// share the widest caption's width: their descriptions start in one column.
void TSDialogForm::FitSheetCaptions() {
    // A right-to-left language makes every caption grow to the left.
    const bool rtl = IsRtlCharset(GetLangCharset());
    // Only controls of the active sheet that are not hidden take part; controls of other sheets
    // keep their boxes until fitting runs while their sheet is active.
    auto onPage = [this](HWND control) {
        const SheetControl* c = FindSheetControl(*this, control);
        return c && c->sheet == activeSheet_ && IsSheetControlVisible(control);
    };
    // The widest caption among the setup type buttons on the page, or 0 when none is there.
    int column = 0;
    for (const CaptionRoom& r : kCaptionRooms)
        if (r.yields && onPage(this->*r.control))
            column = std::max(column, CaptionWidth(this->*r.control));
    for (const CaptionRoom& r : kCaptionRooms) {
        const HWND control = this->*r.control;
        if (!onPage(control)) continue;
        // Growing left, the limit is the room's left edge; growing right, it is the right edge,
        // and a kPageRight edge moves by as much as the page area is wider than SheetDesignWidth,
        // e.g. 30 pixels wider moves the limit 30 right. Both are offset by pageArea_.left.
        const bool growLeft = r.anchoredRight || rtl;
        // The page's own edge follows the layout's page area; a group box's does not.
        int limit =
            pageArea_.left +
            (growLeft ? r.left
                      : r.right + (r.right == kPageRight ? pageArea_.width - SheetDesignWidth : 0));
        Box description;
        // A description keeps at least kLeastDescription + kDescriptionGap: growing right, the
        // limit stays at least 128 pixels left of the description's right edge; growing left, at
        // least 128 right of its left edge.
        if (r.yields) {
            description = PlacedSheetBox(this->*r.yields);
            limit = growLeft
                        ? std::max(limit, description.left + kLeastDescription + kDescriptionGap)
                        : std::min(limit, description.left + description.width - kLeastDescription -
                                              kDescriptionGap);
        }
        // The fitted box is derived from the placed box, the wanted width (the shared column for
        // setup type buttons) and the limit.
        const Box placed = PlacedSheetBox(control);
        const Box fitted =
            WidenTowards(placed, r.yields ? column : CaptionWidth(control), limit, growLeft);
        // The box is set only when it differs, so repeated fitting causes no extra moves.
        if (!(fitted == ControlBox(control))) SetControlBox(control, fitted);
        // The description is touched only when its button changed.
        if (!r.yields || fitted == placed) continue;
        // The description's right edge is taken before either branch changes the box.
        const int right = description.left + description.width;
        // Growing left, the description keeps its left edge and ends kDescriptionGap before the
        // button; growing right, it keeps its right edge and starts kDescriptionGap after the
        // button, e.g. a button ending at 200 moves the description's start to 208.
        if (growLeft)
            description.width = std::min(right, fitted.left - kDescriptionGap) - description.left;
        else {
            description.left =
                std::max(description.left, fitted.left + fitted.width + kDescriptionGap);
            description.width = right - description.left;
        }
        SetControlBox(this->*r.yields, description);
    }
}

// Back, Next and Cancel keep their right edge and gaps; a longer caption pushes the buttons to
// its left, as far as the end of the company link's text, which gives up its empty rest.
void TSDialogForm::FitFrameButtons() {
    // Only buttons whose own style has WS_VISIBLE join the row, in Back, Next, Cancel order, each
    // paired with its table design box by its control id.
    std::vector<HWND> row;
    std::vector<Box> design;
    for (HWND F::*button : {&F::BackButton, &F::NextButton, &F::CancelButton}) {
        if (!HasVisibleStyle(this->*button)) continue;
        row.push_back(this->*button);
        design.push_back(DesignBoxOf(GetDlgCtrlID(this->*button)));
    }
    // The company link is passed with its table design width.
    FitButtonRowBesideLabel(row, design, CompanyUrlLabel, DesignBoxOf(ids::CompanyUrlLabel).width);
}

} // namespace zk
