// The presentation during the copy, end to end: a host program shows the billboard slide show,
// the floating volume window and the background music; the UI driver watches them from
// outside and closes them mid-way. Music plays on the sandbox's null sound device, whose
// position runs to the end: no test waits for the music itself to end.
#include "ControlIds.h"
#include "MediaFiles.h"
#include "TestEnv.h"
#include "UiDriver.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ids = zk::ids;

namespace {

using zktest::Bmp;
using zktest::FadeAndStopMs;
using zktest::Midi;
using zktest::Png;
using zktest::Row;
using zktest::Wav;
using zkui::WaitFor;
using zkui::WorkArea;

struct Files {
    // Members are initialized in declaration order, so dir must stay declared before the paths
    // built from it. Every test that makes a Files reuses the same "presentation" scratch folder.
    // missing.bmp is named but never written, which gives the slide show a page whose file is
    // absent.
    std::string dir = zktest::ScratchDir("presentation");
    std::string text = dir + "\\page.TXT", bmp = dir + "\\checks.bmp", png = dir + "\\green.png",
                missing = dir + "\\missing.bmp", wav = dir + "\\tone.wav", mid = dir + "\\tune.MID";
    Files() {
        // Three CRLF-terminated lines, the middle one starting with '~', as the text page of the
        // slide show.
        zktest::WriteBytes(text,
                           "Welcome\r\n~Big line\r\nA longer line that wraps in the window\r\n");
        // A 160 x 100 checkerboard of 20-pixel squares: x=25, y=5 gives 1 + 0 = 1, odd, so red;
        // x=5, y=5 gives 0, so yellow. The size drives the centring checks below: (400 - 160) / 2
        // = 120 and (300 - 100) / 2 = 100.
        zktest::WriteBytes(bmp, Bmp(160, 100, [](int x, int y) {
                               return (x / 20 + y / 20) % 2 ? RGB(255, 0, 0) : RGB(255, 255, 0);
                           }));
        // A solid green 90 x 60 picture, centred in 400 x 300 at (400 - 90) / 2 = 155 and (300 -
        // 60) / 2 = 120. The green is checked by an exact pixel match at the window's middle.
        zktest::WriteBytes(png, Png(90, 60, [](int, int) { return RGB(0, 200, 0); }));
        zktest::WriteBytes(wav, Wav());
        zktest::WriteBytes(mid, Midi());
    }
};

std::string Host() {
    return zktest::BinDir() + "\\presenthost.exe";
}

// Each argument is quoted on its own, so a row full of '|' or a path with spaces reaches the host
// as one argument after the command word.
zkui::Program StartHost(const std::string& cmd, const std::vector<std::string>& args) {
    std::string line = cmd;
    for (const std::string& a : args) line += " " + zkui::Quote(a);
    return zkui::Start(Host(), line);
}

// Each line is split at its first '=', so a value may itself hold '='. Lines without '=' are
// skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> values;
    std::istringstream in(zktest::ReadBytes(path));
    std::string line;
    while (std::getline(in, line))
        if (size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// The map is taken by non-const reference because operator[] inserts an empty string for an absent
// key, and atoi of that is 0. A key the host never wrote therefore reads as 0.
int Num(std::map<std::string, std::string>& r, const std::string& key) {
    return std::atoi(r[key].c_str());
}

// The text lines on the window's client area as the screen shows it: runs of rows that hold
// the ink colour.
int InkedLines(HWND window, COLORREF ink) {
    // Copies the screen pixels under the client area into a memory bitmap, so it counts what is
    // actually visible there. A line is a run of consecutive rows holding at least one pixel
    // exactly equal to ink: inked rows 10-20 and 31-40 with a clear gap between them count 2.
    const RECT client = zkui::ClientBox(window);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(copy, bitmap);
    // The client origin was converted to screen coordinates above, because the source DC is the
    // whole screen.
    BitBlt(copy, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < client.bottom; ++y) {
        bool inked = false;
        // The row scan stops at the first inked pixel; one is enough to mark the row.
        for (int x = 0; x < client.right && !inked; ++x) inked = GetPixel(copy, x, y) == ink;
        // Only the step from an uninked row to an inked one adds 1, so a tall glyph spanning many
        // rows counts once.
        lines += inked && !inLine;
        inLine = inked;
    }
    // Our bitmap is swapped out for the original before it is deleted, because an object still
    // selected into a DC must not be deleted.
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    return lines;
}

} // namespace

TEST(Presentation, SlideShowStepsThroughTextPicturesAndAMissingFile) {
    Files f;
    // Blue to black over 400 x 300 in the middle of the work area, a tick every half second.
    std::string row = Row({{3, "1"},
                           {5, "Center"},
                           {8, "16711680"},
                           {9, "0"},
                           {11, "16"},
                           {15, "400"},
                           {16, "300"},
                           {17, "10"},
                           {18, "1"}});
    zkui::Program host = StartHost("billboard", {row, f.text, f.bmp, f.png, f.missing});
    HWND show = zkui::FindTopWindow(ids::BillboardClass, "Billboard", host.Pid());
    ASSERT_TRUE(show);
    RECT work = WorkArea();
    // Centring in the work area: for a work area spanning 0 to 1920, left = (1920 - 400) / 2 =
    // 760.
    const int left = work.left + (work.right - work.left - 400) / 2;
    const int top = work.top + (work.bottom - work.top - 300) / 2;
    // Only the left edge is polled; once it matches, the first layout is done and the other edges
    // are checked once.
    ASSERT_TRUE(WaitFor([&] { return zkui::WindowBox(show).left == left; }, 10000))
        << "placed at the first layout";
    RECT box = zkui::WindowBox(show);
    EXPECT_EQ(box.top, top);
    EXPECT_EQ(box.right - box.left, 400);
    EXPECT_EQ(box.bottom - box.top, 300);
    EXPECT_FALSE(GetWindowLongA(show, GWL_STYLE) & WS_CAPTION) << "borderless";
    EXPECT_NE(GetForegroundWindow(), show) << "the show takes no activation";

    HWND image = zkui::ChildById(show, ids::BillboardImage);
    EXPECT_FALSE(IsWindowVisible(image)) << "the text page first";
    // The top row at x=390 must be pure blue, and the bottom row must be near black (blue below
    // 10).
    EXPECT_TRUE(zkui::WaitPixel(left + 390, top, RGB(0, 0, 255), 10000)) << "gradient from blue";
    EXPECT_TRUE(zkui::WaitPixel(
        left + 390, top + 299, [](COLORREF c) { return GetBValue(c) < 10; }, 3000))
        << "towards black";

    // The bitmap page, centred in the fixed size.
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(image); }, 10000));
    // Child boxes are compared in the show's client coordinates, which is where the centring
    // numbers 120 and 100 come from.
    RECT picture = zkui::ChildBox(image);
    EXPECT_EQ(picture.left, 120);
    EXPECT_EQ(picture.top, 100);
    EXPECT_EQ(picture.right - picture.left, 160);
    // The PNG page, centred too: the control takes the picture's size before its place, so
    // the two are waited for together.
    const auto pngPlaced = [&] {
        const RECT r = zkui::ChildBox(image);
        return r.right - r.left == 90 && r.left == 155 && r.top == 120;
    };
    // The failure message reports where the control ended up.
    ASSERT_TRUE(WaitFor(pngPlaced, 3000))
        << "at " << zkui::ChildBox(image).left << "," << zkui::ChildBox(image).top;
    // The window's middle (200, 150) falls inside the green picture's box of 155..245 by 120..180.
    EXPECT_TRUE(zkui::WaitPixel(left + 200, top + 150, RGB(0, 200, 0), 10000)) << "painted";
    // The missing file: a text page again, and the show ends by itself.
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(image); }, 10000));
    // Exit code 0 is a show that ran out by itself, unlike the close by the owner in a later test.
    EXPECT_EQ(host.Wait(8000), 0);
}

// A text page's charset line is taken once: a line that starts with a digit is text, and so is
// a second list line; every paint draws the whole page.
TEST(Presentation, TextPagesKeepTheirLinesThroughRepaints) {
    // The second case gives 2, not 3: its first "|0|" line is taken as the charset line and not
    // drawn, while "|1|" is drawn as text.
    const struct {
        const char* text;
        int lines;
    } cases[] = {
        {"2024 Product News\r\n2023 Highlights\r\nThird line\r\n", 3},
        {"|0|\r\n|1|\r\nThird line\r\n", 2},
    };
    Files f;
    const COLORREF white = RGB(255, 255, 255);
    for (const auto& c : cases) {
        const std::string page = f.dir + "\\news.txt";
        zktest::WriteBytes(page, c.text);
        // White on solid black, a tick every ten seconds: the page stays.
        const std::string row = Row({{15, "400"}, {16, "200"}, {17, "10"}, {18, "20"}});
        zkui::Program host = StartHost("billboard", {row, page});
        HWND show = zkui::FindTopWindow(ids::BillboardClass, "Billboard", host.Pid());
        ASSERT_TRUE(show);
        const RECT work = WorkArea();
        // Waits until the window has moved right of the work area's left edge, that is, until it
        // has been placed, before counting ink.
        ASSERT_TRUE(WaitFor([&] { return zkui::WindowBox(show).left > work.left; }, 10000));
        EXPECT_TRUE(WaitFor([&] { return InkedLines(show, white) == c.lines; }, 10000))
            << c.text << InkedLines(show, white);
        // RDW_UPDATENOW paints synchronously, so all three repaints are finished before the next
        // check.
        for (int paint = 0; paint < 3; ++paint)
            RedrawWindow(show, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // A WaitFor that returns false means the line count never differed from the expected value
        // for the whole 500 ms.
        EXPECT_FALSE(WaitFor([&] { return InkedLines(show, white) != c.lines; }, 500))
            << c.text << "after repaints: " << InkedLines(show, white);
    }
}

TEST(Presentation, AutoSizeWithFramePlacedByTheRow) {
    Files f;
    std::string row =
        Row({{1, "1"}, {2, "1"}, {5, "Top/Left"}, {6, "5"}, {7, "7"}, {17, "10"}, {18, "20"}});
    zkui::Program host = StartHost("billboard", {row, f.bmp});
    HWND show = zkui::FindTopWindow(ids::BillboardClass, "Billboard", host.Pid());
    ASSERT_TRUE(show);
    RECT work = WorkArea();
    ASSERT_TRUE(WaitFor([&] { return zkui::WindowBox(show).left == work.left + 5; }, 10000));
    EXPECT_EQ(zkui::WindowBox(show).top, work.top + 7);
    RECT client = zkui::ClientBox(show);
    // The 160 x 100 bitmap plus a 10-pixel margin on each side gives a 180 x 120 client area.
    EXPECT_EQ(client.right, 180) << "picture plus twice the margin";
    EXPECT_EQ(client.bottom, 120);
    EXPECT_TRUE(GetWindowLongA(show, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_EQ(zkui::ChildBox(zkui::ChildById(show, ids::BillboardImage)).left, 10);
    // Closed mid-way by its owner's window: the host ends at once.
    zkui::PostClose(FindWindowA("ZkPresentHost", nullptr));
    // A close from the owner's window ends the host with code 3.
    EXPECT_EQ(host.Wait(10000), 3);
}

TEST(Presentation, WaitForTheEndShowsCloseAndCloseEndsIt) {
    Files f;
    std::string row = Row({{15, "300"}, {16, "200"}, {18, "20"}}); // ten seconds a tick
    zkui::Program host = StartHost("billboard-wait", {row, f.text, f.bmp});
    HWND show = zkui::FindTopWindow(ids::BillboardClass, "Billboard", host.Pid());
    ASSERT_TRUE(show);
    HWND close = zkui::ChildById(show, ids::BillboardCloseButton);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(close) != 0; }, 10000));
    // In client coordinates the Close button's left edge is at 300 - 41 - 8 = 251 and its top at
    // 200 - 19 - 8 = 173.
    ASSERT_TRUE(WaitFor([&] { return zkui::ChildBox(close).left == 300 - 41 - 8; }, 10000))
        << "bottom-right corner";
    EXPECT_EQ(zkui::ChildBox(close).top, 200 - 19 - 8);
    EXPECT_EQ(zkui::TextOf(close), "Close");
    zkui::Click(close);
    EXPECT_EQ(host.Wait(10000), 0);
    // Clicking Close both ends the host with 0 and destroys the show window.
    EXPECT_FALSE(IsWindow(show));
}

TEST(Presentation, FloatingVolumeWindowPlacedByItsRow) {
    zkui::Program host = zkui::Start(Host(), "slider " + zkui::Quote("|Bottom/Left|5|-5|"));
    HWND form = zkui::FindTopWindow(ids::SliderFormClass, "Volume", host.Pid());
    ASSERT_TRUE(form);
    RECT work = WorkArea();
    RECT box = zkui::WindowBox(form);
    // The row's -5 offset lifts the form up from the work area's bottom edge, while +5 moves it
    // right from the left edge.
    EXPECT_EQ(box.left, work.left + 5);
    EXPECT_EQ(box.bottom, work.bottom - 5);
    EXPECT_EQ(zkui::ClientBox(form).right, 45);
    EXPECT_TRUE(GetWindowLongA(form, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_NE(GetForegroundWindow(), form) << "shown without activation";
    HWND slider = zkui::ChildById(form, ids::SliderFormSlider);
    ASSERT_TRUE(slider);
    RECT s = zkui::ChildBox(slider);
    EXPECT_EQ(s.left, 8);
    EXPECT_EQ(s.top, 6);
    EXPECT_EQ(s.right - s.left, 30);
    EXPECT_EQ(s.bottom - s.top, 130);
    zkui::PostClose(form);
    EXPECT_EQ(host.Wait(10000), 0);
}

TEST(Presentation, MusicPlaysOnTheNullDeviceAndStopsAfterItsFade) {
    Files f;
    std::string report = f.dir + "\\music.txt";
    zkui::Program host =
        zkui::Start(Host(), "music " + zkui::Quote(f.wav) + " 0 " + zkui::Quote(report));
    // The report file is read only after the host has exited, so every key has already been
    // written.
    ASSERT_EQ(host.Wait(20000), 0);
    auto r = ReadReport(report);
    EXPECT_EQ(Num(r, "opens"), 1) << zktest::ReadBytes(report);
    EXPECT_GE(Num(r, "plays"), 1);
    EXPECT_EQ(Num(r, "playing"), 1);
    EXPECT_EQ(Num(r, "length"), 3000);
    EXPECT_GT(Num(r, "max_position"), 0) << "the null device plays";
    EXPECT_LT(Num(r, "stop_ms"), FadeAndStopMs);
    EXPECT_GE(Num(r, "open_while_playing"), 1);
    EXPECT_EQ(Num(r, "open_after"), 0) << "the device is closed";
    // A second round that ends with no more threads than the first means no player thread outlived
    // its round.
    EXPECT_LE(Num(r, "threads_round2"), Num(r, "threads_round1")) << "no player left behind";
    EXPECT_EQ(r["last_error"], "");
}

TEST(Presentation, MusicThatCannotPlayLeavesThePlayerIdle) {
    Files f;
    // absent.wav is never written. Both files must stop within the fade, close the device and
    // leave no thread behind. Only the absent file is also checked for zero opens and a recorded
    // error.
    for (const std::string& file : {f.dir + "\\absent.wav", f.mid}) {
        std::string report = f.dir + "\\music.txt";
        zkui::Program host =
            zkui::Start(Host(), "music " + zkui::Quote(file) + " 0 " + zkui::Quote(report));
        ASSERT_EQ(host.Wait(20000), 0) << file;
        auto r = ReadReport(report);
        EXPECT_LT(Num(r, "stop_ms"), FadeAndStopMs) << file;
        EXPECT_EQ(Num(r, "open_after"), 0) << file;
        EXPECT_LE(Num(r, "threads_round2"), Num(r, "threads_round1")) << file;
        if (file.find("absent") != std::string::npos) {
            EXPECT_EQ(Num(r, "opens"), 0);
            EXPECT_NE(r["last_error"], "") << "kept as the player's last error";
        }
    }
}

TEST(Presentation, EverythingClosedMidWayLeavesNothingBehind) {
    Files f;
    std::string row = Row({{3, "1"}, {8, "255"}, {15, "300"}, {16, "200"}, {18, "1"}});
    zkui::Program host = StartHost("all", {f.wav, row, f.text, f.bmp});
    HWND show = zkui::FindTopWindow(ids::BillboardClass, "Billboard", host.Pid());
    HWND volume = zkui::FindTopWindow(ids::SliderFormClass, "Volume", host.Pid());
    ASSERT_TRUE(show && volume);
    // Mid-way: all three run.
    ASSERT_TRUE(zkui::WaitFor(
        [&] {
            // A window of the host's class titled "Present host playing" marks the music as
            // running, alongside the two visible windows.
            return FindWindowA("ZkPresentHost", "Present host playing") && IsWindowVisible(show) &&
                   IsWindowVisible(volume);
        },
        20000));
    DWORD start = GetTickCount();
    zkui::PostClose(FindWindowA("ZkPresentHost", nullptr));
    EXPECT_EQ(host.Wait(5000), 0);
    // DWORD subtraction gives the right elapsed time even if the tick counter wraps between the
    // two readings.
    EXPECT_LT(GetTickCount() - start, DWORD(FadeAndStopMs)) << "the fade and the stop, no more";
    EXPECT_FALSE(IsWindow(show));
    EXPECT_FALSE(IsWindow(volume));
}
