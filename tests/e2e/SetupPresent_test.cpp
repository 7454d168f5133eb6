// What the user sees around the installation, end to end with the engine: the background
// window with the real wizard in front of it, and the copy bar, billboards, music and volume
// sliders around a stub copy (the test host's installation, which runs the presentation steps
// in the installation's order and reports what it saw).
#include "ControlIds.h"
#include "ExecItemBuilder.h"
#include "MediaFiles.h"
#include "RegOp.h"
#include "TestEnv.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ids = zk::ids;

namespace {

using zktest::Bmp;
using zktest::FadeAndStopMs;
using zktest::Row;
using zktest::Wav;
using zkui::WaitFor;
using zkui::WaitPixel;
using zkui::WorkArea;

// Created by the background test before the engine starts; the test then expects it to survive a
// Resume and to be gone once the run exits.
constexpr const char* DynDataSubkey = "Software\\Zelkon_Dyn_Data";

// Builds one script command line: Line("SET_PROG_NAME", "Demo") gives "SET_PROG_NAME(Demo)\r\n",
// and a command with no argument still gets empty brackets, as in "SET_ADD_BILLBOARD()\r\n".
std::string Line(const std::string& command, const std::string& argument = "") {
    return command + "(" + argument + ")\r\n";
}

// Counts the running processes whose image name equals exe, ignoring case. The tests use it to
// require that no engine process is left after a run ends.
int ProcessesNamed(const std::string& exe) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 p{};
    // Process32First fails unless dwSize holds the structure's size, so it is set before the walk.
    p.dwSize = sizeof p;
    int n = 0;
    for (BOOL ok = Process32First(snap, &p); ok; ok = Process32Next(snap, &p))
        n += lstrcmpiA(p.szExeFile, exe.c_str()) == 0;
    CloseHandle(snap);
    return n;
}

// The wizard's Next and Cancel, the exit question's buttons.
struct EngineRun {
    // dir is this run's scratch folder, holding the engine, the script and the files; report is
    // the path the stub host writes its key=value lines to.
    std::string dir, report;
    zkui::Program program;
    // Null until FindWizard succeeds; Control and WaitTitle read this handle, so they need
    // FindWizard first.
    HWND wizard = nullptr;

    // The engine (or the test host as "SetupP.exe") beside the script and the files.
    EngineRun(const std::string& name, const std::string& script, bool stub,
              const std::map<std::string, std::string>& files = {}) {
        // Each test passes its own name, and that name also becomes the target folder in Script.
        dir = zktest::ScratchDir(name);
        report = dir + "\\report.txt";
        // The real engine and the stub host are both copied under the one name from Exe, so Top,
        // Answer and ProcessesNamed treat both kinds of run alike.
        const std::string exe = dir + "\\" + Exe();
        CopyFileA((zktest::BinDir() + (stub ? "\\setuphost.exe" : "\\Setup.exe")).c_str(),
                  exe.c_str(), FALSE);
        CopyFileA((zktest::BinDir() + "\\UnInstall.exe").c_str(), (dir + "\\UnInstall.exe").c_str(),
                  FALSE);
        // The engine reads its commands from Setup.txt beside it, so the script is written under
        // that name.
        zktest::WriteBytes(dir + "\\Setup.txt", script);
        // Extra files, such as the billboard pages or the music, go beside the engine under their
        // bare names.
        for (auto& [file, bytes] : files) zktest::WriteBytes(dir + "\\" + file, bytes);
        // These are the paths that Release later creates. They are handed to the host so it can
        // hold its copy and post steps until the test writes them.
        const std::string copyFlag = Flag("copy"), postFlag = Flag("post");
        // Passing nullptr removes the variable, so a real engine run does not inherit the stub
        // switch.
        SetEnvironmentVariableA("ZK_STUB_INSTALL", stub ? "1" : nullptr);
        SetEnvironmentVariableA("ZK_STUB_REPORT", report.c_str());
        SetEnvironmentVariableA("ZK_COPY_FLAG", copyFlag.c_str());
        SetEnvironmentVariableA("ZK_POST_FLAG", postFlag.c_str());
        // The variables are set just before Start, so the started program can see them.
        program = zkui::Start(exe, "", dir);
        // They are removed right after, so later code in the test process starts from none of
        // them.
        for (const char* v : {"ZK_STUB_INSTALL", "ZK_STUB_REPORT", "ZK_COPY_FLAG", "ZK_POST_FLAG"})
            SetEnvironmentVariableA(v, nullptr);
    }
    // Runs even when an ASSERT leaves a test early. It kills the program first, so the scratch
    // folder is not still in use when it is removed.
    ~EngineRun() {
        program.Kill();
        zktest::RemoveScratch(dir);
    }
    // Static, so the captureless lambdas that call ProcessesNamed can use it.
    static std::string Exe() { return "SetupP.exe"; }
    // For example, Flag("copy") gives "<dir>\copy.flag".
    std::string Flag(const std::string& which) const { return dir + "\\" + which + ".flag"; }
    void Release(const std::string& which) const { zktest::WriteBytes(Flag(which), "go"); }

    // Returns the first top-level window of class cls that belongs to this run's process, waiting
    // up to ms. The tests pass a short ms, such as 200 or 300, when they expect no window.
    HWND Top(const std::string& cls, DWORD ms = 10000) const {
        return zkui::FindTopWindow(cls, "", program.Pid(), ms);
    }
    // Stores the found handle, or null, and reports whether the wizard appeared.
    bool FindWizard() { return (wizard = Top(ids::WizardClass)) != nullptr; }
    HWND Control(int id) const { return zkui::ChildById(wizard, id); }
    bool WaitTitle(const std::string& title) const {
        // Polls the wizard's caption for up to 10 s. The page titles, such as "Installing", are
        // compared exactly.
        return WaitFor([&] { return zkui::TextOf(wizard) == title; }, 10000);
    }
    // Answers the exit question now on screen.
    bool Answer(int button) const {
        // Fails at once if no exit question appears within Top's default wait.
        HWND dialog = Top(ids::ExitSetupClass);
        if (!dialog) return false;
        zkui::Click(zkui::ChildById(dialog, button));
        // Succeeds only if the dialog has closed within 5 s after the click.
        return zkui::WaitGone(dialog, 5000);
    }
    // Re-reads the whole report on each call, so it always sees what the host has written so far.
    std::map<std::string, std::string> Report() const {
        std::map<std::string, std::string> values;
        std::istringstream in(zktest::ReadBytes(report));
        for (std::string line; std::getline(in, line);)
            if (size_t eq = line.find('='); eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
        return values;
    }
    // The host reports as it goes: what a test checks before it releases a step is awaited.
    bool WaitReported(const std::string& key, const std::string& value, DWORD ms = 10000) const {
        // A key the host has not written yet reads as an empty string through operator[]. Waiting
        // for "" therefore succeeds before any report exists.
        return WaitFor([&] { return Report()[key] == value; }, ms);
    }
};

// Every script shares this header: program name "Demo", target folder C:\zktest\<name>\App and the
// page list. The installation tests read the copied files back from that target.
std::string Script(const std::string& name, const std::string& pages) {
    return Line("SET_PROG_NAME", "Demo") + Line("SET_TARGET_DIR", "C:\\zktest\\" + name + "\\App") +
           Line("SET_DIALOGS", pages);
}

// One billboard with two pages. The first page is named with a folder the test never creates;
// kPages only puts one.txt into the engine's folder.
std::string BillboardLines(const std::string& row) {
    return Line("SET_ADD_BILLBOARD") + Line("SET_BILLBOARD_DATA", row) +
           Line("SET_BILLBOARD_FILE", "D:\\cd\\one.txt") + Line("SET_BILLBOARD_FILE", "two.txt");
}

// The page files that BillboardLines names, written beside the engine.
const std::map<std::string, std::string> kPages = {{"one.txt", "First page\r\n"},
                                                   {"two.txt", "Second page\r\n"}};

// The billboard row for the runs with a wizard. It differs from the silent tests' rows only in its
// first pair: index 3 here, where they use index 0.
const std::string kShowRow = Row({{3, "1"}, {8, "255"}, {15, "300"}, {16, "200"}, {18, "1"}});

} // namespace

// ---------------------------------------------------------------------------------------------
// The copy bar

TEST(CopyBar, ShowsTheBillboardsAtTheBottomCentreAndCancelStopsTheInstallation) {
    // A stub run whose copy flag is never released, so the copy is still going when Cancel is
    // clicked.
    EngineRun r("present_copybar",
                Script("present_copybar", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                    BillboardLines(kShowRow),
                true, kPages);
    ASSERT_TRUE(r.FindWizard());
    // Next on the welcome page enters the copy page, and the copy bar and billboards start with
    // it.
    zkui::Click(r.Control(ids::NextButton));
    HWND bar = r.Top(ids::CopyBarClass);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(IsWindowVisible(r.wizard)) << "the wizard hides while billboards run";
    EXPECT_EQ(GetWindow(bar, GW_OWNER), r.wizard);
    // Worked example: with a work area from 0 to 1920 and a bar 330 wide, the expected left is
    // (1920 - 330) / 2 = 795. The bar's bottom sits 10 px above the work area's bottom.
    RECT work = WorkArea(), box = zkui::WindowBox(bar);
    EXPECT_EQ(zkui::ClientBox(bar).right, 324);
    EXPECT_EQ(zkui::ClientBox(bar).bottom, 42);
    EXPECT_EQ(box.bottom, work.bottom - 10);
    EXPECT_EQ(box.left, work.left + (work.right - work.left - (box.right - box.left)) / 2);
    EXPECT_EQ(GetWindowLongA(bar, GWL_STYLE) & WS_CAPTION, 0) << "no caption";
    HWND show = r.Top(ids::BillboardClass);
    ASSERT_TRUE(show);
    EXPECT_EQ(GetWindow(show, GW_OWNER), bar) << "the copy bar owns the billboards";
    HWND progress = zkui::ChildById(bar, ids::CopyBarProgress);
    // The stub moves the bar's progress control during the copy. Any position above 5 within 5 s
    // counts as stepping.
    EXPECT_TRUE(WaitFor([&] { return SendMessageA(progress, PBM_GETPOS, 0, 0) > 5; }, 5000))
        << "the copy steps the copy bar's own bar";

    // Resume: nothing changes.
    zkui::Click(zkui::ChildById(bar, ids::CopyBarCancel));
    ASSERT_TRUE(r.Answer(ids::ExitSetupResume));
    // Gives the engine time to act on the answer before the billboard window is checked.
    Sleep(300);
    EXPECT_TRUE(IsWindow(show));
    // Exit: the billboards go at once, the installation stops and the wizard closes.
    zkui::Click(zkui::ChildById(bar, ids::CopyBarCancel));
    ASSERT_TRUE(r.Answer(ids::ExitSetupExit));
    // The billboards must be gone within a second of Exit, before the program's own end is
    // awaited.
    EXPECT_TRUE(zkui::WaitGone(show, 1000));
    // kExitCancelledDuring is the code for a cancel during the copy.
    EXPECT_EQ(r.program.Wait(10000), zktest::kExitCancelledDuring);
    auto rep = r.Report();
    EXPECT_EQ(rep["copy_bar_progress"], "1");
    EXPECT_EQ(rep["abort_after_copy"], "1") << "Exit on the copy bar is the abort request";
    EXPECT_EQ(rep["cancelled"], "1");
}

// Here the copy is released first, so Cancel comes after the copy has ended.
TEST(CopyBar, CancelAfterTheCopyAsksNothingAndTheWizardGoesOn) {
    EngineRun r("present_postcopy",
                Script("present_postcopy", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                    BillboardLines(kShowRow),
                true, kPages);
    ASSERT_TRUE(r.FindWizard());
    zkui::Click(r.Control(ids::NextButton));
    HWND bar = r.Top(ids::CopyBarClass);
    HWND show = r.Top(ids::BillboardClass);
    ASSERT_TRUE(bar && show);
    r.Release("copy");
    // Waiting for this value ensures the copy has finished without an abort before Cancel is
    // clicked.
    ASSERT_TRUE(r.WaitReported("abort_after_copy", "0")) << "the copy ended";
    zkui::Click(zkui::ChildById(bar, ids::CopyBarCancel));
    EXPECT_TRUE(zkui::WaitGone(show, 5000)) << "the billboards stop";
    // A short 300 ms wait is enough to show that no exit question appeared.
    EXPECT_EQ(r.Top(ids::ExitSetupClass, 300), nullptr) << "no question outside the copy";
    // The post step is held until now, so the billboards and the question can be checked while the
    // wizard is still on the copy page.
    r.Release("post");
    ASSERT_TRUE(r.WaitTitle("Setup Complete"));
    EXPECT_TRUE(IsWindowVisible(r.wizard));
    // The bar is only hidden at the end. It stays a window until the wizard is freed.
    EXPECT_FALSE(IsWindowVisible(bar)) << "hidden at the end";
    zkui::PostClose(r.wizard);
    EXPECT_EQ(r.program.Wait(5000), 0);
    EXPECT_FALSE(IsWindow(bar)) << "freed with the wizard";
    EXPECT_EQ(r.Report()["cancelled"], "0");
}

// In a silent run the wizard is placed off screen and tiny: 20 px wide, with its left edge at -30.
TEST(CopyBar, SilentInstallAwaitsTheSlideShowsEnd) {
    // Two pages, one tick each (half a second): the show ends after about 3 s.
    const std::string row = Row({{0, "1"}, {8, "255"}, {15, "300"}, {16, "200"}, {18, "1"}});
    EngineRun r("present_silent",
                Script("present_silent", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                    Line("SET_SILENT_SETUP") + BillboardLines(row),
                true, kPages);
    ASSERT_TRUE(r.FindWizard());
    RECT wizard = zkui::WindowBox(r.wizard);
    EXPECT_EQ(wizard.left, -30);
    EXPECT_EQ(wizard.right - wizard.left, 20);
    HWND show = r.Top(ids::BillboardClass);
    ASSERT_TRUE(show);
    // Both steps are released at once, so only the billboard show keeps the run from ending.
    r.Release("copy");
    r.Release("post");
    HWND close = zkui::ChildById(show, ids::BillboardCloseButton);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(close) != FALSE; }, 10000))
        << "waiting for the end shows the Close button";
    EXPECT_EQ(r.program.Wait(15000), 0);
    // The host reports how long closing the bar waited. The value must fall between 500 ms and 8
    // s.
    const int waited = std::atoi(r.Report()["close_bar_ms"].c_str());
    EXPECT_GT(waited, 500) << "the end of the show was awaited";
    EXPECT_LT(waited, 8000);
}

// ---------------------------------------------------------------------------------------------
// Music and the volume sliders

TEST(Music, FixedSliderOnTheCopyPageWhileTheMusicPlays) {
    // The music is named with a folder that does not exist. The report must still give the file
    // beside the engine.
    EngineRun r("present_fixed",
                Script("present_fixed", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                    Line("SET_BG_WAVE_FILE_NAME", "E:\\media\\tone.wav") +
                    Line("SET_BG_WAVE_SLIDER", "Fixed") + Line("SET_SHOW_PROG_BAR_2"),
                true, {{"tone.wav", Wav()}});
    ASSERT_TRUE(r.FindWizard());
    // The first progress bar's width on the welcome page, used as the baseline for the copy-page
    // layout.
    const RECT before = zkui::ChildBox(r.Control(ids::ProgressBar1));
    zkui::Click(r.Control(ids::NextButton));
    ASSERT_TRUE(r.WaitTitle("Installing"));
    HWND slider = r.Control(ids::Slider1), speaker = r.Control(ids::Image2);
    ASSERT_TRUE(slider && speaker);
    // The slider and then its speaker are shown: both awaited, the second may come a moment later.
    EXPECT_TRUE(
        WaitFor([&] { return IsWindowVisible(slider) && IsWindowVisible(speaker); }, 10000));
    const RECT bar1 = zkui::ChildBox(r.Control(ids::ProgressBar1)),
               bar2 = zkui::ChildBox(r.Control(ids::ProgressBar2)), s = zkui::ChildBox(slider);
    // With the fixed slider the bars grow by 6 px, for example from 300 to 306. The second bar
    // matches the first.
    EXPECT_EQ(bar1.right - bar1.left, before.right - before.left + 6);
    EXPECT_EQ(bar2.right - bar2.left, bar1.right - bar1.left);
    // The slider is 30 by 130, right-aligned with the second bar and below it.
    EXPECT_EQ(s.right - s.left, 30);
    EXPECT_EQ(s.bottom - s.top, 130);
    EXPECT_EQ(s.right, bar2.right) << "under the bars, at their end";
    EXPECT_GT(s.top, bar2.bottom);
    const RECT onScreen = zkui::WindowBox(slider);
    // Its centre (15, 65 inside the 30 by 130 box) must hit the slider itself, so no other window
    // covers it.
    EXPECT_EQ(WindowFromPoint({onScreen.left + 15, onScreen.top + 65}), slider)
        << "over the page area";
    // Awaited before the copy is released, because the host reports each step as it goes.
    EXPECT_TRUE(r.WaitReported("played_during_copy", "1")) << "the device opened with the copy";
    r.Release("copy");
    r.Release("post");
    ASSERT_TRUE(r.WaitTitle("Setup Complete"));
    EXPECT_FALSE(IsWindowVisible(slider));
    const RECT after = zkui::ChildBox(r.Control(ids::ProgressBar1));
    // After the copy the slider is hidden and the first bar returns to its welcome-page width.
    EXPECT_EQ(after.right - after.left, before.right - before.left) << "back to its width";
    auto rep = r.Report();
    EXPECT_EQ(rep["music"], r.dir + "\\tone.wav") << "its file name in the engine's folder";
    // stop_ms is the time the host measured for the stop step.
    EXPECT_LT(std::atoi(rep["stop_ms"].c_str()), FadeAndStopMs) << "the fade and the stop";
    zkui::PostClose(r.wizard);
    EXPECT_EQ(r.program.Wait(5000), 0);
}

// One floating-slider placement: the location argument, and a predicate on the window's box given
// the work area.
struct FloatingCase {
    const char* location;
    std::function<bool(const RECT& box, const RECT& work)> placed;
};

TEST(Music, FloatingVolumeWindowPlacedByItsLocationWithoutTheFocus) {
    const FloatingCase cases[] = {
        {"|Top/Right|-5|7|",
         [](const RECT& b, const RECT& w) { return b.right == w.right - 5 && b.top == w.top + 7; }},
        {"|Bottom/Left|",
         [](const RECT& b, const RECT& w) { return b.left == w.left && b.bottom == w.bottom; }},
    };
    for (const FloatingCase& c : cases) {
        // Each case is a whole run. r is destroyed at the end of each iteration, so the reused
        // scratch name is removed before the next run creates it.
        EngineRun r("present_floating",
                    Script("present_floating", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                        Line("SET_BG_WAVE_FILE_NAME", "tone.wav") +
                        Line("SET_BG_WAVE_SLIDER", "Floating") +
                        Line("SET_BG_WAVE_LOCATION", c.location),
                    true, {{"tone.wav", Wav()}});
        ASSERT_TRUE(r.FindWizard());
        zkui::Click(r.Control(ids::NextButton));
        HWND volume = r.Top(ids::SliderFormClass);
        ASSERT_TRUE(volume) << c.location;
        const RECT box = zkui::WindowBox(volume);
        EXPECT_TRUE(c.placed(box, WorkArea())) << c.location << ": " << box.left << "," << box.top
                                               << "," << box.right << "," << box.bottom;
        // The volume window floats above others and is owned by the wizard, yet it must not take
        // the foreground from it.
        EXPECT_TRUE(GetWindowLongA(volume, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_EQ(GetWindow(volume, GW_OWNER), r.wizard);
        EXPECT_EQ(GetForegroundWindow(), r.wizard) << "the wizard keeps the focus";
        r.Release("copy");
        r.Release("post");
        ASSERT_TRUE(r.WaitTitle("Setup Complete"));
        // The window is destroyed, not only hidden, once the music stops.
        EXPECT_FALSE(IsWindow(volume)) << "freed when the music stops";
        zkui::PostClose(r.wizard);
        EXPECT_EQ(r.program.Wait(5000), 0);
    }
}

// No tone.wav is supplied, so the named music file does not exist.
TEST(Music, MissingMusicFileShowsNoSliderAndPlaysNothing) {
    EngineRun r("present_nomusic",
                Script("present_nomusic", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                    Line("SET_BG_WAVE_FILE_NAME", "absent.wav") +
                    Line("SET_BG_WAVE_SLIDER", "Floating"),
                true);
    ASSERT_TRUE(r.FindWizard());
    zkui::Click(r.Control(ids::NextButton));
    ASSERT_TRUE(r.WaitTitle("Installing"));
    // Waits only 800 ms, because the window is expected never to appear.
    EXPECT_EQ(r.Top(ids::SliderFormClass, 800), nullptr);
    r.Release("copy");
    r.Release("post");
    ASSERT_TRUE(r.WaitTitle("Setup Complete"));
    auto rep = r.Report();
    // An empty value here also covers a missing key, so the next check uses count to tell that
    // "stop_ms" was never written.
    EXPECT_EQ(rep["music"], "");
    EXPECT_EQ(rep.count("stop_ms"), 0u) << "no stop step";
    zkui::PostClose(r.wizard);
    EXPECT_EQ(r.program.Wait(5000), 0);
}

// ---------------------------------------------------------------------------------------------
// The background window with the engine's wizard

TEST(SetupBackground, CoversTheWorkAreaBehindTheWizardAndAsksOnClose) {
    // The key is created before a real engine run, so the test can watch what the run does to it.
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, DynDataSubkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegCloseKey(key);
    EngineRun r("present_background",
                Script("present_background", "WelcomeDlg,LicenseDlg,CompleteDlg") +
                    Line("SET_SETUP_BACKGROUND"),
                false);
    HWND background = r.Top(ids::SetupMainClass);
    ASSERT_TRUE(background);
    ASSERT_TRUE(r.FindWizard());
    // The background window must cover the work area exactly, and its caption is the program name
    // from SET_PROG_NAME.
    const RECT work = WorkArea(), box = zkui::WindowBox(background);
    EXPECT_EQ(box.left, work.left);
    EXPECT_EQ(box.top, work.top);
    EXPECT_EQ(box.right, work.right);
    EXPECT_EQ(box.bottom, work.bottom);
    EXPECT_EQ(zkui::TextOf(background), "Demo");
    // Centred in the background's client area.
    POINT origin{0, 0};
    // origin becomes the screen position of the background's client top-left corner.
    ClientToScreen(background, &origin);
    const RECT client = zkui::ClientBox(background), wizard = zkui::WindowBox(r.wizard);
    // Worked example: with a client area 1920 wide and a wizard 500 wide, the wizard's left is
    // origin.x + 710. Its top is computed the same way from the heights.
    EXPECT_EQ(wizard.left, origin.x + (client.right - (wizard.right - wizard.left)) / 2);
    EXPECT_EQ(wizard.top, origin.y + (client.bottom - (wizard.bottom - wizard.top)) / 2);
    zkui::Click(r.Control(ids::NextButton));
    ASSERT_TRUE(r.WaitTitle("License Agreement"));
    // After a page change the background must be the next window below the wizard in z-order.
    EXPECT_TRUE(WaitFor([&] { return GetWindow(r.wizard, GW_HWNDNEXT) == background; }, 5000))
        << "directly behind the wizard after a page change";
    // Samples near the client's top-left and bottom-left corners; both must be pure blue without
    // the gradient command.
    EXPECT_TRUE(WaitPixel(origin.x + 5, origin.y + 5, RGB(0, 0, 255))) << "solid blue";
    EXPECT_TRUE(WaitPixel(origin.x + 5, origin.y + client.bottom - 2, RGB(0, 0, 255)));

    // Its close asks; Resume keeps both windows.
    zkui::PostClose(background);
    ASSERT_TRUE(r.Answer(ids::ExitSetupResume));
    Sleep(300);
    EXPECT_TRUE(IsWindowVisible(background));
    EXPECT_TRUE(IsWindowVisible(r.wizard));
    // RegOpenKeyExA reuses key; the handle is closed right after the check.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, DynDataSubkey, 0, KEY_READ, &key), ERROR_SUCCESS)
        << "kept while the background stays";
    RegCloseKey(key);
    // Exit: both go, the run ends, the key with the background.
    zkui::PostClose(background);
    ASSERT_TRUE(r.Answer(ids::ExitSetupExit));
    EXPECT_EQ(r.program.Wait(5000), zktest::kExitCancelled);
    // After Exit the key must no longer open.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, DynDataSubkey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

// SET_BOTTOM_BG_COLOR_REQ turns the solid background into a gradient, which is sampled 3 px inside
// the client's right edge.
TEST(SetupBackground, GradientAndTheWizardsCancelClosingBoth) {
    EngineRun r("present_gradient",
                Script("present_gradient", "WelcomeDlg,CompleteDlg") +
                    Line("SET_SETUP_BACKGROUND") + Line("SET_BOTTOM_BG_COLOR_REQ") +
                    Line("SET_TOP_LABEL_TEXT", "Demo Writer"),
                false);
    HWND background = r.Top(ids::SetupMainClass);
    ASSERT_TRUE(background && r.FindWizard());
    POINT origin{0, 0};
    ClientToScreen(background, &origin);
    const RECT client = zkui::ClientBox(background);
    const int x = origin.x + client.right - 3;
    EXPECT_TRUE(WaitPixel(x, origin.y, RGB(0, 0, 255)));
    EXPECT_TRUE(WaitPixel(x, origin.y + client.bottom - 1, [](COLORREF c) {
        return GetBValue(c) < 8;
    })) << "to black at the bottom";
    // The middle of a blue-to-black gradient is about 127 blue, so any value from 101 to 159
    // passes.
    EXPECT_TRUE(WaitPixel(x, origin.y + client.bottom / 2, [](COLORREF c) {
        return GetBValue(c) > 100 && GetBValue(c) < 160;
    })) << "half way";
    // The background's close while the wizard asks: no second question, the answer holds.
    zkui::Click(r.Control(ids::CancelButton));
    // The wizard's Cancel question is already up when the background's close is posted.
    HWND question = r.Top(ids::ExitSetupClass);
    ASSERT_TRUE(question);
    zkui::PostClose(background);
    Sleep(300);
    // After 300 ms exactly three top-level windows must exist, which shows the background's close
    // raised no second question.
    EXPECT_EQ(zkui::TopWindows(r.program.Pid()).size(), 3u) << "background, wizard, question";
    zkui::Click(zkui::ChildById(question, ids::ExitSetupResume));
    ASSERT_TRUE(zkui::WaitGone(question, 10000));
    // Lets the Resume take effect before the background is checked.
    Sleep(200);
    EXPECT_TRUE(IsWindowVisible(background));
    zkui::Click(r.Control(ids::CancelButton));
    ASSERT_TRUE(r.Answer(ids::ExitSetupExit));
    // Exit on the wizard's question ends the whole run, background included.
    EXPECT_EQ(r.program.Wait(5000), zktest::kExitCancelled)
        << "the wizard's close closes the background";
    EXPECT_EQ(r.Top(ids::ExitSetupClass, 200), nullptr) << "asked once";
}

TEST(SetupBackground, SetupStartExitClosesWithoutAQuestionOrAWindow) {
    // An unconditional execute item with Exit in its first slot, run at the start by
    // SET_PERFORM_EXECUTE_OP.
    zktest::ExecItemDef exit;
    exit.kind = "UnConditional";
    exit.slot[0] = {"1", "Exit", "", "", ""};
    EngineRun r("present_startexit",
                Script("present_startexit", "WelcomeDlg") + Line("SET_SETUP_BACKGROUND") +
                    Line("SET_PERFORM_EXECUTE_OP", zktest::BuildExecItem(exit)),
                false);
    // The run ends with kExitRefused before any wizard or question shows.
    EXPECT_EQ(r.program.Wait(5000), zktest::kExitRefused);
    EXPECT_EQ(r.Top(ids::ExitSetupClass, 200), nullptr);
    EXPECT_EQ(r.Top(ids::WizardClass, 200), nullptr) << "the wizard was never shown";
}

// Every window closed in the middle of a run with billboards and music: the program ends
// within the fade and the stop, and nothing of it stays.
TEST(SetupBackground, ClosingEachWindowMidWayLeavesNoProcess) {
    // Background, music and a floating slider for every case; billboards are added per case below.
    const std::string base = Script("present_midway", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                             Line("SET_SETUP_BACKGROUND") +
                             Line("SET_BG_WAVE_FILE_NAME", "tone.wav") +
                             Line("SET_BG_WAVE_SLIDER", "Floating");
    auto files = kPages;
    files["tone.wav"] = Wav();
    // The wizard shows during the copy only without billboards.
    for (const std::string which : {"background", "copy bar", "wizard"}) {
        // Without billboards the wizard stays visible during the copy, so its Cancel button can be
        // clicked.
        const bool billboards = which != "wizard";
        EngineRun r("present_midway", base + (billboards ? BillboardLines(kShowRow) : ""), true,
                    files);
        ASSERT_TRUE(r.FindWizard()) << which;
        zkui::Click(r.Control(ids::NextButton));
        // bar stays null in the wizard case, and the assertion below accepts that.
        HWND bar = billboards ? r.Top(ids::CopyBarClass) : nullptr;
        HWND volume = r.Top(ids::SliderFormClass);
        ASSERT_TRUE(volume && (bar || !billboards)) << which;
        // The copy flag is never released. Waiting for this report makes the close land mid-copy
        // with the music playing.
        ASSERT_TRUE(r.WaitReported("played_during_copy", "1")) << which << ": mid-way, music on";
        if (which == "background")
            zkui::PostClose(r.Top(ids::SetupMainClass));
        else if (which == "copy bar")
            zkui::Click(zkui::ChildById(bar, ids::CopyBarCancel));
        else
            zkui::Click(r.Control(ids::CancelButton));
        ASSERT_TRUE(r.Answer(ids::ExitSetupExit)) << which;
        EXPECT_EQ(r.program.Wait(5000), zktest::kExitCancelledDuring) << which;
        // Whichever window was closed, the host must see the abort request.
        EXPECT_EQ(r.Report()["abort_after_copy"], "1") << which << ": the copy stopped";
        // No process under the engine's file name may remain once the run has exited.
        EXPECT_TRUE(WaitFor([] { return ProcessesNamed(EngineRun::Exe()) == 0; }, 10000)) << which;
    }
}

// ---------------------------------------------------------------------------------------------
// With the installation

constexpr const char* kWindowsKey =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\";

// What a real installation of "Demo" registers, taken away again after the test.
struct RegistrationCleanup {
    // Deletes the uninstall entry, its app-management cache entry and the product's own key. Each
    // install test declares this before its EngineRun, so it is destroyed after the engine has
    // been killed.
    ~RegistrationCleanup() {
        for (const char* key : {"UnInstall\\Demo", "App Management\\ARPCache\\Demo"})
            zk::DeleteRegKey(std::string(kWindowsKey) + key);
        zk::DeleteRegKey("HKEY_LOCAL_MACHINE\\Software\\Demo");
    }
};

// `count` product files and the rows that install them into the target folder.
std::string ProductFiles(int count, std::map<std::string, std::string>& files) {
    // Joins the names with '|': count 3 gives "file0.txt|file1.txt|file2.txt". Each file's content
    // is "content of " plus its name plus CRLF.
    std::string names;
    for (int i = 0; i < count; ++i) {
        const std::string name = "file" + std::to_string(i) + ".txt";
        files[name] = "content of " + name + "\r\n";
        names += (names.empty() ? "" : "|") + name;
    }
    // One group whose files are copied into the application folder, which Script sets to
    // C:\zktest\<name>\App.
    return Line("SET_GROUP_DATA", "|Main|Main|0|0|0|1|1|1|0|") +
           Line("SET_SUB_DIR", "<Application Folder>") + Line("SET_COPY_FILES", names);
}

TEST(InstallPresent, SilentInstallWithBillboardsSteppingAndItsEndAwaited) {
    // The real engine writes registry entries, so this cleanup runs even if an ASSERT ends the
    // test early.
    RegistrationCleanup cleanup;
    // The two pages differ in width, 160 and 90, so the step from one to the other shows as a
    // change in the picture's width.
    std::map<std::string, std::string> files = {{"big.bmp", Bmp(160, 100, RGB(255, 0, 0))},
                                                {"small.bmp", Bmp(90, 60, RGB(0, 200, 0))}};
    const std::string rows = ProductFiles(20, files);
    // Waits for the end; one tick (half a second) per step.
    const std::string row = Row({{0, "1"}, {8, "255"}, {15, "300"}, {16, "200"}, {18, "1"}});
    EngineRun r("present_install",
                Script("present_install", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                    Line("SET_SILENT_SETUP") + Line("SET_ADD_BILLBOARD") +
                    Line("SET_BILLBOARD_DATA", row) + Line("SET_BILLBOARD_FILE", "big.bmp") +
                    Line("SET_BILLBOARD_FILE", "small.bmp") + rows,
                false, files);
    ASSERT_TRUE(r.FindWizard());
    const RECT wizard = zkui::WindowBox(r.wizard);
    EXPECT_EQ(wizard.left, -30);
    EXPECT_EQ(wizard.right - wizard.left, 20);
    HWND show = r.Top(ids::BillboardClass);
    ASSERT_TRUE(show);
    // A silent real run still shows the copy bar, within 2 s.
    EXPECT_TRUE(r.Top(ids::CopyBarClass, 2000));
    HWND picture = zkui::ChildById(show, ids::BillboardImage);
    // Reads 0 while the picture is hidden, so a hidden control never matches a page width.
    auto width = [&] {
        const RECT b = zkui::ChildBox(picture);
        return IsWindowVisible(picture) ? b.right - b.left : 0;
    };
    EXPECT_TRUE(WaitFor([&] { return width() == 160; }, 10000)) << "the first page";
    EXPECT_TRUE(WaitFor([&] { return width() == 90; }, 10000)) << "stepped to the second";
    HWND close = zkui::ChildById(show, ids::BillboardCloseButton);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(close) != FALSE; }, 5000))
        << "the driver waits for the end";
    EXPECT_EQ(r.program.Wait(10000), 0);
    // The last of the 20 files with its content shows that the copy completed behind the
    // billboards.
    EXPECT_EQ(zktest::ReadBytes("C:\\zktest\\present_install\\App\\file19.txt"),
              "content of file19.txt\r\n");
}

TEST(InstallPresent, MusicStartsWithTheCopyAndStopsWithinASecond) {
    RegistrationCleanup cleanup;
    std::map<std::string, std::string> files = {{"tone.wav", Wav()}};
    // A pause after each file while the music plays makes the copy last about 2 s.
    const std::string rows = ProductFiles(100, files);
    EngineRun r("present_music",
                Script("present_music", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                    Line("SET_SILENT_SETUP") + Line("SET_BG_WAVE_FILE_NAME", "tone.wav") +
                    Line("SET_BG_WAVE_SLIDER", "Floating") +
                    Line("SET_BG_WAVE_LOCATION", "|Bottom/Right|-4|-6|") +
                    Line("SET_BG_WAVE_DELAY", "20") + rows,
                false, files);
    HWND volume = r.Top(ids::SliderFormClass);
    ASSERT_TRUE(volume) << "shown with the copy";
    const RECT work = WorkArea(), box = zkui::WindowBox(volume);
    EXPECT_EQ(box.right, work.right - 4);
    EXPECT_EQ(box.bottom, work.bottom - 6);
    const std::string first = "C:\\zktest\\present_music\\App\\file0.txt";
    // The first file appearing while the last is still absent shows the music plays during the
    // copy.
    EXPECT_TRUE(WaitFor(
        [&] { return GetFileAttributesA(first.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000))
        << "the copy runs";
    const std::string last = "C:\\zktest\\present_music\\App\\file99.txt";
    EXPECT_EQ(GetFileAttributesA(last.c_str()), INVALID_FILE_ATTRIBUTES) << "not yet done";
    // The volume window goes when the music stops, up to 20 s later.
    ASSERT_TRUE(zkui::WaitGone(volume, 20000));
    const DWORD gone = GetTickCount();
    // The last file exists by then, so the music lasted at least to the end of the copy.
    EXPECT_NE(GetFileAttributesA(last.c_str()), INVALID_FILE_ATTRIBUTES) << "after the copy";
    EXPECT_EQ(r.program.Wait(5000), 0);
    // Unsigned subtraction of tick counts stays correct across a wrap of GetTickCount.
    EXPECT_LT(GetTickCount() - gone, DWORD(FadeAndStopMs)) << "the fade, the stop and the end";
}

TEST(InstallPresent, ClosingAWindowMidCopyEndsTheRunWithNothingLeft) {
    RegistrationCleanup cleanup;
    std::map<std::string, std::string> files = kPages;
    files["tone.wav"] = Wav();
    // 200 files with the music delay keep the copy running long enough to be interrupted.
    const std::string rows = ProductFiles(200, files);
    const std::string script = Script("present_midcopy", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
                               Line("SET_SETUP_BACKGROUND") + BillboardLines(kShowRow) +
                               Line("SET_BG_WAVE_FILE_NAME", "tone.wav") +
                               Line("SET_BG_WAVE_SLIDER", "Floating") +
                               Line("SET_BG_WAVE_DELAY", "20") + rows;
    for (const char* which : {"background", "copy bar"}) {
        // Both iterations reuse the same target folder, since Script's target depends only on the
        // name.
        EngineRun r("present_midcopy", script, false, files);
        ASSERT_TRUE(r.FindWizard()) << which;
        zkui::Click(r.Control(ids::NextButton));
        HWND bar = r.Top(ids::CopyBarClass);
        ASSERT_TRUE(bar && r.Top(ids::SliderFormClass)) << which;
        const std::string first = "C:\\zktest\\present_midcopy\\App\\file0.txt";
        // The window is closed only once the copy has begun.
        ASSERT_TRUE(WaitFor(
            [&] { return GetFileAttributesA(first.c_str()) != INVALID_FILE_ATTRIBUTES; }, 3000));
        if (std::string(which) == "background")
            zkui::PostClose(r.Top(ids::SetupMainClass));
        else
            zkui::Click(zkui::ChildById(bar, ids::CopyBarCancel));
        ASSERT_TRUE(r.Answer(ids::ExitSetupExit)) << which;
        EXPECT_EQ(r.program.Wait(5000), zktest::kExitCancelledDuring) << which;
        // The last file missing afterwards shows the copy stopped before its end.
        const std::string last = "C:\\zktest\\present_midcopy\\App\\file199.txt";
        EXPECT_EQ(GetFileAttributesA(last.c_str()), INVALID_FILE_ATTRIBUTES)
            << which << ": the copy stopped";
        EXPECT_TRUE(WaitFor([] { return ProcessesNamed(EngineRun::Exe()) == 0; }, 10000)) << which;
    }
}
