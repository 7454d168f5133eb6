/*
 * Runs the setup's background window. It is created hidden over the desktop work area; when shown,
 * it creates the wizard through the hooks, loads the optional picture and starts a 500 ms start-up
 * timer that runs the wizard's start. A 100 ms timer, running from creation onwards, keeps the
 * window directly behind the wizard once the wizard is shown. Painting draws the gradient, the
 * picture and the shadowed titles into an off-screen bitmap and copies it in one step. Closing
 * asks the exit hook first; once the close goes ahead, the module-wide closing flag is set and the
 * dynamic-data registry key is removed.
 */
#include "SMain.h"
#include "Common.h"
#include "ControlIds.h"
#include "Global.h"
#include "Grafics.h"
#include "RegOp.h"
#include "SysLibs.h"
#include "UtilPlus.h"

#include <utility>

namespace zk {

namespace {

constexpr UINT_PTR StartupTimer = 1, SetOnTopTimer = 2;
constexpr UINT StartupTimerMs = 500, SetOnTopTimerMs = 100;
constexpr DWORD Style =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;

// Module-wide rather than per window: IsBackgroundClosing reads it, Make clears it and FormClose
// sets it.
bool closing = false;

const ControlDef<TSMainForm> Controls[] = {
    // Only the picture's place: the picture itself is painted with the background.
    {&TSMainForm::Image1, ids::SetupMainImage, "STATIC", "", 0, 0, 0, 0, 0, 0, 0, true},
};
const TimerRoute<TSMainForm> Timers[] = {
    {StartupTimer, &TSMainForm::StartupTimerTimer},
    {SetOnTopTimer, &TSMainForm::SetOnTopTimerTimer},
};

Rgb RgbOf(int color) {
    COLORREF c = static_cast<COLORREF>(color);
    // A colour held as an int is a COLORREF, whose low three bytes are red, green and blue.
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

Text FileNamePart(const Text& path) {
    size_t slash = LastCharOf(path, "\\/:");
    // Only the file name is kept, so the picture is always looked for in the program's folder:
    // "C:\Pics\bg.bmp" gives "bg.bmp".
    return slash == Text::npos ? path : path.substr(slash + 1);
}

// The title font at its drawn size: scaled to the screen, halved for a subtitle.
HFONT TitleFontOf(HDC dc, const TitleFont& f, bool half) {
    int size = ScaledTitleSize(f.size, GetDeviceCaps(dc, LOGPIXELSY));
    // Halving comes after the scaling, so a subtitle is half the drawn title size.
    if (half) size /= 2;
    FontDesc d;
    d.face = InstalledFontOr(f.name, "Arial");
    d.height = -MulDiv(size, GetDeviceCaps(dc, LOGPIXELSY), 72);
    d.weight = f.style & StyleBold ? FW_BOLD : FW_NORMAL;
    d.italic = (f.style & StyleItalic) != 0;
    d.underline = (f.style & StyleUnderline) != 0;
    d.strikeOut = (f.style & StyleStrikeOut) != 0;
    d.charset = f.charset;
    return SharedFont(d);
}

void DrawShadowed(HDC dc, const Text& text, int x, int y, COLORREF color) {
    // The black copy, two pixels right and down, is drawn first so that the coloured text lands on
    // top of its shadow.
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, x + 2, y + 2, text.c_str(), static_cast<int>(text.size()));
    SetTextColor(dc, color);
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

} // namespace

bool IsBackgroundClosing() {
    return closing;
}

TSMainForm::TSMainForm(const TScript& script, Hooks hooks)
    : script_(script), hooks_(std::move(hooks)) {}

bool TSMainForm::Make() {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    closing = false;
    // Sized to the work area, so the window covers the desktop but not the taskbar.
    return Create({ids::SetupMainClass, CS_HREDRAW | CS_VREDRAW, -1}, nullptr, "Zelkon", Style, 0,
                  work.left, work.top, work.right - work.left, work.bottom - work.top);
}

void TSMainForm::FormCreate() {
    SetFormFont(SharedFont({"Tahoma", -11}));
    CreateControls(*this, Controls);
    // This timer runs for the window's whole life; KeepBehindWizard does nothing until the wizard
    // has been started.
    StartTimer(SetOnTopTimer, SetOnTopTimerMs);
}

void TSMainForm::Show() {
    ShowWindow(Handle(), SW_SHOW);
    FormShow();
}

void TSMainForm::FormShow() {
    CreateWizardForm();
    // Without a program name, the caption given by Make stays.
    if (!script_.GetProgName().empty()) SetWindowTextTo(Handle(), script_.GetProgName());
    InvalidateRect(Handle(), nullptr, FALSE);
    UpdateWindow(Handle());
    // The wizard is started from a timer rather than here, so the window has been shown and
    // painted first.
    StartTimer(StartupTimer, StartupTimerMs);
}

void TSMainForm::CreateWizardForm() {
    if (hooks_.createWizard) wizard_ = hooks_.createWizard(*this);
    LoadBackgroundImage();
}

// A picture that cannot be loaded leaves the plain background.
void TSMainForm::LoadBackgroundImage() {
    Text name = FileNamePart(script_.GetBgBitmapFileName());
    if (name.empty()) return;
    picture_ = LoadAnyPictureFile(GetExeDir(true) + name);
    if (!picture_) return;
    PlaceBackgroundImage(PictureSize(picture_.get()));
}

void TSMainForm::PlaceBackgroundImage(SIZE picture) {
    RECT client{};
    GetClientRect(Handle(), &client);
    SetControlBox(Image1, {0, 0, picture.cx, picture.cy});
    const Text& row = script_.GetBgBitmapLocation();
    // PlaceControl gets the row's first item, its third and second items as numbers (0 when they
    // are not numbers), and the space left below and to the right of the picture.
    PlaceControl(Image1, ListItem(row, 0), client.bottom - picture.cy, 0,
                 StrToIntDef(ListItem(row, 2), 0), StrToIntDef(ListItem(row, 1), 0),
                 client.right - picture.cx);
    // Kept for PaintBackground, which draws the picture into this box.
    pictureBox_ = ControlBox(Image1);
}

Box TSMainForm::ClientAreaOnScreen() const {
    RECT client{};
    GetClientRect(Handle(), &client);
    POINT origin{0, 0};
    ClientToScreen(Handle(), &origin);
    // The client rectangle starts at 0,0, so its right and bottom are the width and height; the
    // converted origin gives the position on screen.
    return {origin.x, origin.y, client.right, client.bottom};
}

void TSMainForm::Timer(UINT_PTR id) {
    Route(*this, Timers, id);
}

// Not inside the exit question of an early close: the timer comes again until it is answered.
void TSMainForm::StartupTimerTimer() {
    if (PumpScope::Active()) return;
    StopTimer(StartupTimer);
    PumpScope step(Handle()); // the wizard's before-dialogs stage pumps
    // A missing start hook counts as a started wizard.
    const bool started = !hooks_.startWizard || hooks_.startWizard();
    // A stop that closed nothing (a run-time folder's abort) still ends the run.
    if (!started && Exists()) return ForceCloseProg();
    if (!step.Continue()) return; // closed meanwhile
    // Only from now on may the timers move the window behind the wizard.
    wizardShown_ = true;
    KeepBehindWizard();
}

void TSMainForm::SetOnTopTimerTimer() {
    KeepBehindWizard();
}

// Only when something came between: re-inserting every tick would churn the z-order.
void TSMainForm::KeepBehindWizard() {
    if (!wizardShown_ || !wizard_ || !IsWindow(wizard_)) return;
    // The window right below the wizard in the z-order is already this one, so nothing moves.
    if (GetWindow(wizard_, GW_HWNDNEXT) == Handle()) return;
    // Inserting after the wizard puts this window directly behind it, without moving, sizing or
    // activating it.
    SetWindowPos(Handle(), wizard_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool TSMainForm::FormCloseQuery() {
    // The question box is this window's: while it is open the window stays where it is.
    bool shown = std::exchange(wizardShown_, false);
    // A missing confirmation hook lets the window close.
    bool mayClose = !hooks_.confirmExit || hooks_.confirmExit(Handle());
    // On a refusal the flag is restored, or set when the wizard was started while the question was
    // open; on consent it stays false, so the timer no longer moves the window.
    wizardShown_ = !mayClose && (shown || wizardShown_); // a start meanwhile keeps its flag
    return mayClose;
}

void TSMainForm::ForceCloseProg() {
    if (hooks_.setExitConfirmed) hooks_.setExitConfirmed();
    Close();
}

void TSMainForm::FormClose() {
    ShowWindow(Handle(), SW_SHOW);
    closing = true;
    // The key is deleted on every close, whether the wizard ran or not.
    DeleteRegKey(DynDataKey);
    if (hooks_.closing) hooks_.closing();
}

bool TSMainForm::Message(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    // Returning 1 skips the erase; FormPaint covers the whole client area, so the class brush
    // never flashes.
    if (msg == WM_ERASEBKGND) return result = 1, true;
    return false;
}

// Drawn off screen and copied whole: no flicker while windows move over it.
bool TSMainForm::FormPaint(HDC dc, const RECT& client) {
    int width = client.right, height = client.bottom;
    // A minimized or empty client area has nothing to draw.
    if (width <= 0 || height <= 0) return true;
    UniqueBitmap frame =
        PaintPicture(width, height, [&](HDC memory) { PaintBackground(memory, width, height); });
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, frame.get());
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

void TSMainForm::PaintBackground(HDC dc, int width, int height) {
    int top = BackgroundColor(script_.GetTopBgColor());
    // When the script asks for no bottom colour, both ends are the top colour, which gives a solid
    // fill.
    int bottom = script_.GetBottomBgColorReq() ? BackgroundColor(script_.GetBottomBgColor()) : top;
    FillVerticalGradient(dc, RgbOf(top), RgbOf(bottom), width, height);
    if (picture_) {
        SIZE size = PictureSize(picture_.get());
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, picture_.get());
        const Box& b = pictureBox_;
        // COLORONCOLOR drops the stretched-out rows and columns instead of blending them.
        SetStretchBltMode(dc, COLORONCOLOR);
        if (script_.GetBgBitmapTransparent())
            sys::TransparentBlt(dc, b.left, b.top, b.width, b.height, source, 0, 0, size.cx,
                                size.cy, GetPixel(source, 0, size.cy - 1));
        else
            StretchBlt(dc, b.left, b.top, b.width, b.height, source, 0, 0, size.cx, size.cy,
                       SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    DrawTitles(dc, width, height);
}

void TSMainForm::DrawTitles(HDC dc, int width, int height) {
    const TScript& s = script_;
    // The program version becomes the top title's subtitle only when the script asks for it; the
    // other two titles never have one.
    TitleSetting top{s.GetTopLabelText(), s.GetTopLabelVer() ? s.GetProgVersion() : Text(),
                     s.GetTopLabelFont(), s.GetTopLabelSide()};
    TitleSetting top2{s.GetTopLabelText2(), "", s.GetTopLabelFont2(), s.GetTopLabelSide2()};
    TitleSetting bottom{s.GetBottomLabelText(), "", s.GetBottomLabelFont(), s.GetBottomLabelSide()};
    HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
    // Measuring selects each font into the DC, so the DC's first font is kept and put back at the
    // end.
    auto measure = [&](const Text& text, const TitleFont& font, bool half) {
        SelectObject(dc, TitleFontOf(dc, font, half));
        SIZE extent{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        TEXTMETRICA metric{};
        GetTextMetricsA(dc, &metric);
        return TextExtent{extent.cx, extent.cy, metric.tmAscent};
    };
    // The screen width goes into the layout together with the client size.
    TitleArea area{width, height, GetSystemMetrics(SM_CXSCREEN)};
    SetBkMode(dc, TRANSPARENT);
    for (const PlacedTitle& t : LayoutTitles(top, top2, bottom, measure, area)) {
        COLORREF color = static_cast<COLORREF>(t.font.color);
        SelectObject(dc, TitleFontOf(dc, t.font, false));
        DrawShadowed(dc, t.text, t.place.x, t.place.top, color);
        if (t.subtitle.empty()) continue;
        SelectObject(dc, TitleFontOf(dc, t.font, true));
        DrawShadowed(dc, t.subtitle, t.place.subX, t.place.subTop, color);
    }
    SelectObject(dc, original);
}

} // namespace zk
