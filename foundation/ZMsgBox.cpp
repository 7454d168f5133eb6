/*
 * A custom message box: a topmost modal window with a blue icon band on the left, a read-only rich
 * edit body whose bold runs come from message markup, and a row of buttons whose captions are
 * items of a delimited list. Show disables the active window, creates the form off-screen, fills
 * and measures the body, widens it until nothing wraps, then sizes and centres the box, lays out
 * the buttons, loads the icon, shows it and pumps messages until it closes. A button click stores
 * that button's result and closes. Closing or destroying the form re-enables and reactivates the
 * window that was active before. ShowZMsgBox adjusts the flags for the charset and settles the
 * owner, and the four wrappers below it fix the icon and buttons.
 */
#include "ZMsgBox.h"
#include "CodePage.h"
#include "ControlIds.h"
#include "Forms.h"
#include "Global.h"
#include "RichEd.h"
#include "SysLibs.h"

#include <richedit.h>

#include <algorithm>

namespace zk {

namespace {

constexpr int BandWidth = 54;  // icon band on the left
constexpr int ButtonBand = 36; // button band at the bottom
constexpr int ButtonWidth = 70;
constexpr int ButtonHeight = 23;
constexpr int ButtonGap = 13;         // between two buttons, as in the other boxes
constexpr int ButtonRightMargin = 10; // the last button ends 10 pixels before the edge
constexpr int MaxTextWidth = 400;
// FitBody tries 21 widths: the measured width plus 0, 10, ... 200 pixels.
constexpr int FitSteps = 21;

struct Size {
    int cx = 0, cy = 0;
};

class TMsgBoxForm : public TForm {
  public:
    TMsgBoxForm(const Text& captions, unsigned flags) : captions_(captions), flags_(flags) {}
    int Show(HWND owner, const Text& text, const Text& caption);

  protected:
    void Command(int id, int code, HWND control) override;
    void FormClose() override { RestorePrevious(); }
    void FormDestroy() override { RestorePrevious(); }
    LRESULT Notify(const NMHDR& header) override;
    bool FormPaint(HDC dc, const RECT& client) override;

  private:
    void CreateBody(const MarkedText& text);
    Size MeasureText(const Text& plain) const;
    Size FitBody(Size measured);
    void PlaceBox(Size body);
    void CreateButtons();
    int ButtonRowWidth() const;
    void PlaceButtons();
    void RestorePrevious();

    // A delimited list; each button's caption is the item its captionItem names.
    Text captions_;
    unsigned flags_;
    HWND previous_ = nullptr; // the active window when the box was asked for
    HFONT font_ = nullptr;
    HWND body_ = nullptr;
    HWND defaultButton_ = nullptr;
    std::vector<HWND> buttons_;
    HICON icon_ = nullptr;
    // The size the rich edit last asked for. Notify fills it during the EM_REQUESTRESIZE send, so
    // FitBody can read it on the next line.
    Size requested_;
    // Stays 0 when the box closes without a button click, for example through the system menu.
    int result_ = 0;
};

int TMsgBoxForm::Show(HWND owner, const Text& text, const Text& caption) {
    previous_ = GetActiveWindow();
    // The disabled window makes the box modal to it; RestorePrevious enables it again.
    if (previous_) EnableWindow(previous_, FALSE);
    font_ = SharedFont(
        {"Tahoma", 13, FW_NORMAL, ANSI_CHARSET, false, false, false, VARIABLE_PITCH | FF_SWISS});
    FormClass cls{ids::MsgBoxClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_BTNFACE};
    // Shown once laid out, buttons and all: nobody sees or finds a half-made box.
    if (!Create(cls, owner, caption, WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME | WS_EX_TOPMOST,
                -100, -100, 10, 10)) {
        // Creation failed: the previous window is enabled again and 0 is returned, as for a box
        // closed without a choice.
        RestorePrevious();
        return 0;
    }
    MarkedText marked = ParseMessageMarkup(text);
    // The order matters: FitBody resizes the body created here, PlaceBox reads ButtonRowWidth,
    // which measures the buttons' captions, and PlaceButtons needs the client size that PlaceBox
    // sets.
    CreateBody(marked);
    Size body = FitBody(MeasureText(marked.plain));
    CreateButtons();
    PlaceBox(body);
    PlaceButtons();
    // Every BoxIcon except Program indexes the four system icons; Program loads the "MainIcon"
    // resource of the running executable.
    icon_ = [this] {
        static const LPCSTR system[] = {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
        BoxIcon icon = BoxIconOf(flags_);
        if (icon == BoxIcon::Program) return LoadIconA(GetModuleHandleA(nullptr), "MainIcon");
        return LoadIconA(nullptr, system[static_cast<int>(icon)]);
    }();
    ShowWindow(Handle(), SW_SHOW);
    if (defaultButton_) SetFocus(defaultButton_); // after activation, which focuses the box
    PumpScope modal(Handle());
    RunUntilClosed();
    return result_;
}

void TMsgBoxForm::CreateBody(const MarkedText& text) {
    DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_WANTRETURN;
    if (flags_ & FlagRightAligned) style |= ES_RIGHT;
    DWORD ex = flags_ & FlagRtlReading ? WS_EX_RTLREADING : 0;
    // The position and size are placeholders; FitBody sizes the body and PlaceBox moves it.
    body_ = CreateWindowExA(ex, "RICHEDIT", "", style, 86, 30, 100, 13, Handle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids::MsgBoxBody)),
                            GetModuleHandleA(nullptr), nullptr);
    // Without this mask the control sends no EN_REQUESTRESIZE, and requested_ would never change.
    SendMessageA(body_, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
    SendMessageA(body_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SendMessageA(body_, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
    SetWindowTextTo(body_, text.plain);
    for (const BoldRun& run : text.runs) {
        CHARRANGE range{run.start, run.end};
        SendMessageA(body_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMATA format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
        // The mask also names italic, underline and strikeout while the effects hold only bold, so
        // each run is made bold and those three are cleared.
        format.dwEffects = CFE_BOLD;
        SendMessageA(body_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    }
    // Collapses the selection to the start, so that no run is left showing as selected.
    SendMessageA(body_, EM_SETSEL, 0, 0);
}

// Width of the widest CR LF line and the sum of all line heights, in the box's font.
// "Hi\r\n\r\nThere" counts three lines, the empty one measured as a blank. Only the width is
// capped at MaxTextWidth.
Size TMsgBoxForm::MeasureText(const Text& plain) const {
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, font_);
    Size total;
    size_t from = 0;
    while (true) {
        size_t end = plain.find("\r\n", from);
        size_t length = (end == Text::npos ? plain.size() : end) - from;
        const char* line = length ? plain.c_str() + from : " "; // an empty line is a blank
        SIZE s{};
        GetTextExtentPoint32A(dc, line, length ? static_cast<int>(length) : 1, &s);
        total.cx = std::max<int>(total.cx, s.cx);
        total.cy += s.cy;
        if (end == Text::npos) break;
        from = end + 2;
    }
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    total.cx = std::min(total.cx, MaxTextWidth);
    return total;
}

// Widens the body in steps of 10 until the rich edit needs no more height than measured.
// The resize request is asked for explicitly each time: the control only reports changes.
Size TMsgBoxForm::FitBody(Size measured) {
    int widest = 0;
    for (int i = 0; i < FitSteps; ++i) {
        Size trial{measured.cx + 10 * i, measured.cy};
        SetWindowPos(body_, nullptr, 0, 0, trial.cx, trial.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageA(body_, EM_REQUESTRESIZE, 0, 0);
        // The body is wide enough once the requested height is no more than the measured height,
        // meaning no line wraps.
        if (requested_.cy <= measured.cy) return trial;
        widest = std::max(widest, requested_.cx);
    }
    // No trial fitted: the widest width the control asked for, or the measured width if that is
    // larger, plus 10. If the largest request was 430 and the measured width 400, the body is 440
    // wide.
    Size body{std::max(widest, measured.cx) + 10, measured.cy};
    SetWindowPos(body_, nullptr, 0, 0, body.cx, body.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return body;
}

void TMsgBoxForm::PlaceBox(Size body) {
    // Bodies under 200 pixels wide get 64 pixels on each side, others 32. Bodies under 39 pixels
    // high get 45 above and below, others 32. A 150 x 26 body thus gets a window 150 + 54 + 128 +
    // two frame widths wide.
    int mx = body.cx < 200 ? 64 : 32;
    int my = body.cy < 39 ? 45 : 32;
    int width = body.cx + BandWidth + 2 * mx + 2 * GetSystemMetrics(SM_CXSIZEFRAME);
    int height = body.cy + ButtonBand + 2 * my + 2 * GetSystemMetrics(SM_CYSIZEFRAME) +
                 GetSystemMetrics(SM_CYCAPTION);
    // At least 360 wide, and wide enough for the button row with its margins and frames.
    width =
        std::max({width, 360,
                  ButtonRowWidth() + 2 * ButtonRightMargin + 2 * GetSystemMetrics(SM_CXSIZEFRAME)});
    SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER);
    RECT client;
    GetClientRect(Handle(), &client);
    // Centres the body in the client area right of the icon band and above the button band.
    SetWindowPos(body_, nullptr, BandWidth + (client.right - body.cx - BandWidth) / 2,
                 (client.bottom - body.cy - ButtonBand) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMsgBoxForm::CreateButtons() {
    std::vector<BoxButton> buttons = BoxButtons(flags_);
    const int focus = DefaultButtonIndex(flags_);
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        DWORD style =
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == focus ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // Button ids run from MsgBoxButton1 upward, while Command acts only on MsgBoxButton1
        // through MsgBoxButton3.
        HWND b =
            CreateWindowExA(0, "Button", ListItem(captions_, buttons[i].captionItem).c_str(), style,
                            0, 0, ButtonWidth, ButtonHeight, Handle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids::MsgBoxButton1 + i)),
                            GetModuleHandleA(nullptr), nullptr);
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        // The result travels with the button itself; Command reads it back from the clicked
        // control, so the id only marks the control as a box button.
        SetWindowLongPtrA(b, GWLP_USERDATA, buttons[i].result);
        if (i == focus) defaultButton_ = b;
        buttons_.push_back(b);
    }
}

// Each button as wide as its caption needs, at least ButtonWidth.
int TMsgBoxForm::ButtonRowWidth() const {
    int width = 0;
    // For two buttons whose captions need 50 and 90 pixels: 70 + 13 + 90 + 13 - 13 = 173. No
    // buttons give 0.
    for (HWND b : buttons_) width += std::max(ButtonWidth, CaptionWidth(b)) + ButtonGap;
    return buttons_.empty() ? 0 : width - ButtonGap;
}

// Right-aligned, the last one's left edge at client width - 80 while the captions fit.
void TMsgBoxForm::PlaceButtons() {
    RECT client;
    GetClientRect(Handle(), &client);
    std::vector<Box> design(buttons_.size());
    // Laid out from right to left: each button starts 83 pixels (ButtonWidth + ButtonGap) left of
    // the one after it, and all sit 29 pixels above the client bottom.
    int left = client.right - ButtonRightMargin - ButtonWidth;
    for (size_t i = buttons_.size(); i-- > 0; left -= ButtonWidth + ButtonGap)
        design[i] = {left, client.bottom - 29, ButtonWidth, ButtonHeight};
    FitButtonRowToCaptions(buttons_, design, ButtonRightMargin);
}

void TMsgBoxForm::RestorePrevious() {
    // Clearing previous_ makes the second call, from FormDestroy after FormClose, do nothing.
    HWND previous = std::exchange(previous_, nullptr);
    if (!previous || !IsWindow(previous)) return;
    EnableWindow(previous, TRUE);
    SetActiveWindow(previous);
    SetFocus(previous);
}

void TMsgBoxForm::Command(int id, int code, HWND control) {
    if (code != BN_CLICKED || id < ids::MsgBoxButton1 || id > ids::MsgBoxButton3) return;
    result_ = static_cast<int>(GetWindowLongPtrA(control, GWLP_USERDATA));
    Close();
}

LRESULT TMsgBoxForm::Notify(const NMHDR& header) {
    if (header.hwndFrom == body_ && header.code == EN_REQUESTRESIZE) {
        // An EN_REQUESTRESIZE notification carries a REQRESIZE that begins with this NMHDR, so the
        // cast reaches its rc.
        const RECT& r = reinterpret_cast<const REQRESIZE&>(header).rc;
        requested_ = {r.right - r.left, r.bottom - r.top};
    }
    return 0;
}

bool TMsgBoxForm::FormPaint(HDC dc, const RECT& client) {
    auto fill = [dc](RECT r, COLORREF color) {
        UniqueBrush brush(CreateSolidBrush(color));
        FillRect(dc, &r, brush.get());
    };
    const int w = client.right, h = client.bottom;
    // Window colour under the body, a dark line and a white line at the top of the 35-pixel button
    // strip, button face below them, and the blue band down to the dark line.
    fill(client, GetSysColor(COLOR_WINDOW));
    fill({0, h - 37, w, h - 36}, GetSysColor(COLOR_3DDKSHADOW));
    fill({0, h - 36, w, h - 35}, RGB(255, 255, 255));
    fill({0, h - 35, w, h}, GetSysColor(COLOR_BTNFACE));
    fill({0, 0, BandWidth, h - 37}, RGB(0, 78, 152));
    if (icon_) DrawIcon(dc, 11, 20, icon_);
    return true;
}

} // namespace

int ZMsgBox(HWND owner, const Text& text, const Text& caption, const Text& buttonCaptions,
            unsigned flags) {
    // Loaded before the rich edit window is created and released only after Show returns.
    UniqueModule richEdit(LoadSystemLibrary(RichEditLibrary)); // outlives the box's window
    TMsgBoxForm box(buttonCaptions, flags);
    return box.Show(owner, text, caption);
}

int ShowZMsgBox(HWND owner, const Text& text, const Text& caption, const Text& buttonCaptions,
                int charset, unsigned flags) {
    flags = FlagsForCharset(flags, charset);
    // With no owner, the upper-cased caption goes into the body text through BoxTextWithCaption.
    Text body = owner ? text : BoxTextWithCaption(text, UpperCaseAnsi(caption));
    // Both a null owner and OwnerActiveWindow become the window active at this moment.
    if (!owner || owner == OwnerActiveWindow) owner = GetActiveWindow();
    int result = ZMsgBox(owner, body, caption, buttonCaptions, flags);
    WaitWithMessages(100); // windows the box uncovered repaint before the caller goes on
    return result;
}

void ShowErrorBox(HWND owner, const Text& text, const Text& caption, const Text& buttons,
                  int charset) {
    ShowZMsgBox(owner, text, caption, buttons, charset, MB_ICONHAND | MB_OK);
}

void ShowWarningBox(HWND owner, const Text& text, const Text& caption, const Text& buttons,
                    int charset) {
    ShowZMsgBox(owner, text, caption, buttons, charset, MB_ICONEXCLAMATION | MB_OK);
}

bool AskYesNo(HWND owner, const Text& text, const Text& caption, const Text& buttons, int charset) {
    // A box closed without a click returns 0, which counts as no.
    return ShowZMsgBox(owner, text, caption, buttons, charset, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

bool AskOkCancel(HWND owner, const Text& text, const Text& caption, const Text& buttons,
                 int charset) {
    return ShowZMsgBox(owner, text, caption, buttons, charset, MB_ICONQUESTION | MB_OKCANCEL) ==
           IDOK;
}

} // namespace zk
