// The wizard's pages end to end: the order of the pages with their execute stages and the
// skipped components page, the licence gate, the user-information checks, setup type and
// components against the space figures, Back and Next keeping the user's input, the shortcut
// boxes and the program group, Browse, and what Finish does. A language file gives every
// page a caption of its own, so the tests follow the pages by the window title.
#include "ControlIds.h"
#include "ExecItemBuilder.h"
#include "TestEnv.h"
#include "UiDriver.h"
#include "WineDrive.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace ids = zk::ids;

namespace {

using zktest::kExitCancelled;
using zktest::kExitDone;
using zktest::kExitFailed;

// Joins a command and its argument into one CRLF-ended script line, for example
// Line("SET_PROG_NAME", "Demo") gives "SET_PROG_NAME(Demo)\r\n", and a command without an argument
// gives "SET_CREATE_SETUP_LOG()\r\n".
std::string Line(const std::string& command, const std::string& argument = "") {
    return command + "(" + argument + ")\r\n";
}

// Each page section gets a caption starting with "P-", so Title() names the page and Trail() can
// cut that prefix from Setup.log. There is no [Readme] section here, so the demo-texts test
// expects the readme page under the title "Readme".
const char kLanguage[] = "[General]\r\nLangID=9\r\nCharset=0\r\n"
                         "[Welcome]\r\nCaption=P-Welcome\r\n"
                         "[License]\r\nCaption=P-License\r\n"
                         "[UserInfo]\r\nCaption=P-User\r\n"
                         "[Destination]\r\nCaption=P-Destination\r\n"
                         "[SetupType]\r\nCaption=P-Type\r\n"
                         "[Components]\r\nCaption=P-Custom\r\n"
                         "[Associate]\r\nCaption=P-Associate\r\n"
                         "[Shortcuts]\r\nCaption=P-Shortcuts\r\n"
                         "[Confirm]\r\nCaption=P-Confirm\r\n"
                         "[Complete]\r\nCaption=P-Complete\r\n";

// Holds the scratch folder, the started Setup.exe and its wizard window. The destructor kills the
// program and removes the folder, so a test cleans up even when an ASSERT leaves it early.
struct Wizard {
    std::string root;
    zkui::Program program;
    HWND window = nullptr;

    std::string Path(const std::string& name) const { return root + "\\" + name; }
    HWND Control(int id) const { return zkui::ChildById(window, id); }
    std::string Title() const { return zkui::TextOf(window); }
    std::string Text(int id) const { return zkui::TextOf(Control(id)); }
    // Polls the title every 30 ms until it matches or `ms` has passed. The unsigned subtraction of
    // tick counts stays correct across a GetTickCount wrap. It returns false on timeout.
    bool WaitTitle(const std::string& title, DWORD ms = 10000) const {
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(30))
            if (Title() == title) return true;
        return false;
    }
    // Same polling as WaitTitle, every 20 ms on one control's text; the caller always gives the
    // timeout.
    bool WaitText(int id, const std::string& text, DWORD ms) const {
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(20))
            if (Text(id) == text) return true;
        return false;
    }
    void Next() const { zkui::Click(Control(ids::NextButton)); }
    void Back() const { zkui::Click(Control(ids::BackButton)); }
    // Next, then the title that comes.
    std::string NextTo(const std::string& title) const {
        Next();
        // The wait's result is dropped: returning the title actually shown lets the caller's
        // EXPECT_EQ print the page the wizard stopped on when the expected one never came.
        WaitTitle(title);
        return Title();
    }
    std::string BackTo(const std::string& title) const {
        Back();
        WaitTitle(title);
        return Title();
    }
    HWND Box(DWORD ms = 10000) const {
        // Waits up to `ms` for a message box of the wizard's own process, found by its class, and
        // returns null if none comes.
        return zkui::FindTopWindow(ids::MsgBoxClass, "", program.Pid(), ms);
    }
    // Presses the box of a page check; the check's step ends a moment after the box (until
    // then Next stands disabled and takes no click).
    std::string PressBox() const {
        // With no box the caller compares against "<no box>", so the check fails and shows why
        // instead of clicking a null window.
        HWND box = Box();
        if (!box) return "<no box>";
        // The body text is read before the click, since the box and its children are gone
        // afterwards.
        const std::string text = zkui::TextOf(zkui::ChildById(box, ids::MsgBoxBody));
        zkui::Click(zkui::ChildById(box, ids::MsgBoxButton1));
        zkui::WaitGone(box);
        // The wait on Next being enabled keeps the next Next or NextTo from being lost while the
        // page's check still runs.
        zkui::WaitFor([&] { return IsWindowEnabled(Control(ids::NextButton)) != FALSE; }, 10000);
        return text;
    }
    // The focus once it is on `expected` (a page sets it after its first focus lands
    // elsewhere); where it is after the timeout otherwise.
    HWND Focus(HWND expected) const {
        return WaitFocus([&](HWND focus) { return focus == expected; });
    }
    // The focus once the wizard has one.
    HWND Focus() const {
        return WaitFocus([](HWND focus) { return focus != nullptr; });
    }
    // A window of another program that took the activation (a test beside this one) leaves
    // the wizard without a focus: the wizard is brought back, as its user would click on it,
    // and shows the focus it keeps for its return.
    HWND WaitFocus(const std::function<bool(HWND)>& done) const {
        // Each poll reads the focus of the wizard's GUI thread. When that is not yet the wanted
        // one and the foreground window belongs to another process, the wizard is brought to the
        // front. After the 5 s timeout the last focus read is returned, so a failed expectation
        // shows where the focus was.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        // The wizard's thread id, because GetGUIThreadInfo reports focus per thread and the wizard
        // runs in another process.
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        zkui::WaitFor(
            [&] {
                if (GetGUIThreadInfo(thread, &info) && done(info.hwndFocus)) return true;
                DWORD owner = 0;
                HWND front = GetForegroundWindow();
                if (front) GetWindowThreadProcessId(front, &owner);
                // The wizard is raised only when another process holds the front; raising it while
                // it is already in front could move its focus again.
                if (owner != program.Pid()) SetForegroundWindow(window);
                return false;
            },
            5000);
        return info.hwndFocus;
    }
    bool Exit() const {
        // Cancel opens the exit question; its exit button ends the program. False when the
        // question does not come within 10 s or does not close.
        zkui::Click(Control(ids::CancelButton));
        HWND dialog = zkui::FindTopWindow(ids::ExitSetupClass, "", program.Pid(), 10000);
        if (!dialog) return false;
        zkui::Click(zkui::ChildById(dialog, ids::ExitSetupExit));
        return zkui::WaitGone(dialog);
    }
    std::vector<std::string> Log() const {
        // Setup.log lies in App because the default target is root\App and the script turns the
        // log on.
        const std::string text = zktest::ReadBytes(Path("App\\Setup.log"));
        std::vector<std::string> lines;
        size_t start = 0;
        // Splits on CRLF only; text after the last CRLF is left out, so "a\r\nb\r\nc" gives {"a",
        // "b"}.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    ~Wizard() {
        program.Kill();
        zktest::RemoveScratch(root);
    }
};

// Lays out Setup.exe and the language file in a fresh folder with an App folder in it.
void LayOut(Wizard& w, const std::string& name) {
    // Setup.exe is copied next to its script, and English.lng is the name RunEngine's default
    // language "English" asks for.
    w.root = zktest::ScratchDir(name);
    CopyFileA((zktest::BinDir() + "\\Setup.exe").c_str(), w.Path("Setup.exe").c_str(), FALSE);
    CreateDirectoryA(w.Path("LANG").c_str(), nullptr);
    CreateDirectoryA(w.Path("App").c_str(), nullptr);
    zktest::WriteBytes(w.Path("LANG\\English.lng"), kLanguage);
}

// Writes the script (target: root\App unless given) and starts the engine with the language
// file LANG\<language>.lng.
void RunEngine(Wizard& w, const std::string& pages, const std::string& more,
               const std::string& target = "", const std::string& language = "English") {
    // SET_CREATE_SETUP_LOG makes the Setup.log that Log() and Trail() read, and SET_LANG_NAMES
    // lists only the one language so its file is the one used. An empty target puts the
    // installation into root\App.
    zktest::WriteBytes(w.Path("Setup.txt"),
                       Line("SET_PROG_NAME", "Demo") +
                           Line("SET_TARGET_DIR", target.empty() ? w.Path("App") : target) +
                           Line("SET_DIALOGS", pages) + Line("SET_CREATE_SETUP_LOG") +
                           Line("SET_LANG_FLAG", "2") +
                           Line("SET_LANG_NAMES", "|" + language + "|") + more);
    w.program = zkui::Start(w.Path("Setup.exe"), "", w.root);
    // Null when no wizard window of this process appears within 15 s; every test asserts on it
    // before driving any page.
    w.window = zkui::FindTopWindow(ids::WizardClass, "", w.program.Pid(), 15000);
}

void StartWizard(Wizard& w, const std::string& name, const std::string& pages,
                 const std::string& more, const std::string& target = "") {
    // The folder must be laid out before RunEngine writes Setup.txt into it and starts the engine.
    LayOut(w, name);
    RunEngine(w, pages, more, target);
}

// An execute item that does nothing but write its name to Setup.log at its stage.
std::string StageItem(const std::string& name, const std::string& stage,
                      const std::string& op = "") {
    // An UnConditional item at the given stage whose name is what Setup.log shows, indented by two
    // spaces, when the stage runs.
    zktest::ExecItemDef item;
    item.name = name;
    item.stage = stage;
    item.kind = "UnConditional";
    // Only with an op is slot 0 filled; the stage-4 test passes "Exit" here to end setup at the
    // Setup End stage.
    if (!op.empty()) item.slot[0] = {"1", op, "", "", ""};
    return Line("SET_PERFORM_EXECUTE_OP", zktest::BuildExecItem(item));
}

// Numbers the six items S7 to S12 in stage order: S7 Before Setup Type, S8 After Setup Type, S9
// Before Custom, S10 After Custom, S11 Before Destination, S12 After Destination. So a trail reads
// "Type S8 S11 Destination" for a skipped components page.
std::string StageItems() {
    const char* stages[] = {"Before Setup Type", "After Setup Type",   "Before Custom",
                            "After Custom",      "Before Destination", "After Destination"};
    std::string lines;
    for (int i = 0; i < 6; ++i) lines += StageItem("S" + std::to_string(7 + i), stages[i]);
    return lines;
}

// The screens and stage items of Setup.log in order.
std::string Trail(const std::vector<std::string>& log) {
    std::string trail;
    for (const std::string& line : log) {
        // "Show Screen: P-" is 15 characters, so "Show Screen: P-Welcome" adds "Welcome".
        if (line.rfind("Show Screen: P-", 0) == 0) trail += line.substr(15) + " ";
        // A stage line is "  S" and a digit, as "  S7", added as "S7". The digit test keeps out
        // other indented lines that start with S.
        if (line.size() >= 4 && line.rfind("  S", 0) == 0 && isdigit(line[3]))
            trail += line.substr(2) + " ";
    }
    return trail;
}

// Check list item data: bit 0 checked, bit 1 greyed.
LRESULT ItemData(HWND list, int index) {
    return SendMessageW(list, LB_GETITEMDATA, index, 0);
}

} // namespace

TEST(SetupPages, OrderStagesAndTheSkippedComponentsPage) {
    Wizard w;
    StartWizard(w, "pages_order", "WelcomeDlg,SetupTypeDlg,CustomDlg,DestinationDlg,CompleteDlg",
                StageItems());
    ASSERT_TRUE(w.window);
    // On the first page Back has nowhere to go and must be disabled.
    EXPECT_FALSE(IsWindowEnabled(w.Control(ids::BackButton))) << "first page";
    EXPECT_EQ(w.NextTo("P-Type"), "P-Type");
    // With the default Typical type Next goes from Type straight to Destination, and the trail
    // shows neither S9 nor S10.
    EXPECT_EQ(w.NextTo("P-Destination"), "P-Destination") << "Typical skips the components";
    EXPECT_EQ(w.BackTo("P-Type"), "P-Type");
    // Custom brings the components page into the path; the next Next must show it.
    zkui::Click(w.Control(ids::CustomRadioButton));
    EXPECT_EQ(w.NextTo("P-Custom"), "P-Custom");
    EXPECT_EQ(w.NextTo("P-Destination"), "P-Destination");
    EXPECT_EQ(w.BackTo("P-Custom"), "P-Custom");
    // The test ends on Back from Custom, so its After and S12 stages never run and are absent from
    // the trail.
    ASSERT_TRUE(w.Exit());
    EXPECT_EQ(w.program.Wait(), kExitCancelled);
    // Trail reading: Back from Destination adds no S12 but re-enters Type with S7; Back from
    // Destination to Custom gives "S9 Custom" without S12 or S10.
    EXPECT_EQ(Trail(w.Log()), "Welcome S7 Type S8 S11 Destination S7 Type S8 S9 Custom S10 S11 "
                              "Destination S9 Custom ")
        << "no stage on Back leaving a page; Back enters with its stage";
}

TEST(SetupPages, LowerCaseComponentsPageIsShownWithoutStagesOrSkip) {
    Wizard w;
    StartWizard(w, "pages_lower", "SetupTypeDlg,customdlg,DestinationDlg", StageItems());
    ASSERT_TRUE(w.window);
    // The first page is shown at once, without a Next, and its Before stage S7 is not run.
    EXPECT_EQ(w.Title(), "P-Type");
    // The page is named "customdlg" in lower case, yet it is shown even though the type is
    // Typical.
    EXPECT_EQ(w.NextTo("P-Custom"), "P-Custom") << "shown by name, not skipped";
    EXPECT_EQ(w.NextTo("P-Destination"), "P-Destination");
    ASSERT_TRUE(w.Exit());
    EXPECT_EQ(w.program.Wait(), kExitCancelled);
    // Only S8 on leaving Type and S11 before Destination are logged; the lower-case components
    // page runs neither S9 nor S10.
    EXPECT_EQ(Trail(w.Log()), "Type S8 Custom S11 Destination ")
        << "no stage for the first page nor for the lower-case name";
}

TEST(SetupPages, LicenceGatesNext) {
    Wizard w;
    StartWizard(w, "pages_licence", "WelcomeDlg,LicenseDlg,CompleteDlg", "");
    ASSERT_TRUE(w.window);
    ASSERT_EQ(w.NextTo("P-License"), "P-License");
    // Polls for up to 3 s until Next is enabled or disabled as wanted, because the radio clicks
    // change it asynchronously.
    auto nextEnabled = [&](bool want) {
        for (DWORD t = GetTickCount(); GetTickCount() - t < 3000; Sleep(20))
            if ((IsWindowEnabled(w.Control(ids::NextButton)) != 0) == want) return true;
        return false;
    };
    EXPECT_TRUE(nextEnabled(false));
    zkui::Click(w.Control(ids::YesRadioButton));
    EXPECT_TRUE(nextEnabled(true));
    zkui::Click(w.Control(ids::NoRadioButton));
    EXPECT_TRUE(nextEnabled(false)) << "declining closes the gate again";
    // A click on the disabled Next must leave the page; 300 ms gives a page change time to show
    // before the title is read.
    w.Next();
    Sleep(300);
    EXPECT_EQ(w.Title(), "P-License");
    zkui::Click(w.Control(ids::YesRadioButton));
    EXPECT_TRUE(nextEnabled(true));
    EXPECT_EQ(w.NextTo("P-Complete"), "P-Complete");
    w.Next();
    // Next on the last page finishes setup with the done exit code.
    EXPECT_EQ(w.program.Wait(), kExitDone);
}

TEST(SetupPages, UserInformationAsksForEachEmptyFieldInOrder) {
    Wizard w;
    StartWizard(w, "pages_user", "WelcomeDlg,UserInformationDlg,CompleteDlg",
                Line("SET_REQUEST_USER_NAME") + Line("SET_REQUEST_COMPANY_NAME"));
    ASSERT_TRUE(w.window);
    ASSERT_EQ(w.NextTo("P-User"), "P-User");
    // The first empty field is the name, so it takes the focus when the page opens.
    EXPECT_EQ(w.Focus(w.Control(ids::NameEdit)), w.Control(ids::NameEdit))
        << "the first empty field";
    // Three spaces still count as an empty name, so Next is refused with the name message.
    zkui::SetEditText(w.Control(ids::NameEdit), "   ");
    w.Next();
    // Boxes without an owner: their caption as a first line, then an empty one.
    EXPECT_EQ(w.PressBox(), "ERROR\r\n\r\nPlease enter your name.\r\n");
    EXPECT_EQ(w.Focus(w.Control(ids::NameEdit)), w.Control(ids::NameEdit));
    EXPECT_EQ(w.Title(), "P-User");
    zkui::SetEditText(w.Control(ids::NameEdit), "Ann");
    w.Next();
    // Each Next reports only the first empty field in order; with the name given, the company
    // comes next.
    EXPECT_EQ(w.PressBox(), "ERROR\r\n\r\nPlease enter your company name.\r\n");
    EXPECT_EQ(w.Focus(w.Control(ids::CompanyEdit)), w.Control(ids::CompanyEdit));
    zkui::SetEditText(w.Control(ids::CompanyEdit), "Acme");
    EXPECT_EQ(w.NextTo("P-Complete"), "P-Complete");
    // With both fields filled no box appears; 300 ms is enough to see one that would come.
    EXPECT_EQ(w.Box(300), nullptr);
    w.Next();
    EXPECT_EQ(w.program.Wait(), kExitDone);
}

// Groups: A required, in Typical and Compact; B in Typical; C checked by default.
const char kGroups[] = "SET_GROUP_DATA(|A|First\\\\nline two|512|3|100||1|1|1|1|)\r\n"
                       "SET_GROUP_DATA(|B|Second|512|5|200||1|0|0|0|)\r\n"
                       "SET_GROUP_DATA(|C|Third|300|2|300||0|0|1|0|)\r\n";

TEST(SetupPages, SetupTypeComponentsAndRequiredSpace) {
    Wizard w;
    StartWizard(w, "pages_space", "SetupTypeDlg,CustomDlg,DestinationDlg,CompleteDlg",
                Line("SET_SHOW_COMPACT_SETUP") + kGroups, "Q:\\App");
    ASSERT_TRUE(w.window);
    // The required figures follow from the fourth field of each group in kGroups as kilobytes
    // (512, 512, 300): Typical 512 + 512 = 1024 KB = "1.00 MB", Compact 512 KB = "0.500 MB",
    // Custom 512 + 300 = 812 KB, 812 / 1024 = "0.793 MB".
    struct Case {
        int button;
        const char* required;
    } cases[] = {
        {ids::TypicalRadioButton, "1.00 MB"},  // A + B
        {ids::CompactRadioButton, "0.500 MB"}, // A
        {ids::CustomRadioButton, "0.793 MB"},  // A (required) + C (default)
    };
    for (const Case& c : cases) {
        zkui::Click(w.Control(c.button));
        const bool custom = c.button == ids::CustomRadioButton;
        ASSERT_EQ(w.NextTo(custom ? "P-Custom" : "P-Destination"),
                  custom ? "P-Custom" : "P-Destination");
        if (custom) {
            // Items follow kGroups' order: A at 0 (required: 3), B at 1 (not default: 0), C at 2
            // (default: 1).
            HWND list = w.Control(ids::CheckListBox1);
            EXPECT_EQ(zkui::ListItems(list).size(), 3u);
            EXPECT_EQ(ItemData(list, 0), 3) << "required: checked and greyed";
            EXPECT_EQ(ItemData(list, 1), 0);
            EXPECT_EQ(ItemData(list, 2), 1);
            // The script's "\\n" in A's description becomes a line break in the description box.
            EXPECT_EQ(w.Text(ids::Memo4), "First\r\nline two") << "item 0's description";
            EXPECT_EQ(w.Focus(list), list);
            ASSERT_EQ(w.NextTo("P-Destination"), "P-Destination");
        }
        // Label24 is the required space; the text is compared exactly, digits included.
        EXPECT_EQ(w.Text(ids::Label24), c.required) << c.button;
        // The target Q:\App lies on a drive that does not exist, so the free space shows as zero.
        EXPECT_EQ(w.Text(ids::Label25), "0.000 MB") << "Q: is no drive";
        // Back from Destination returns to Custom or Type. On the Custom round a second Back goes
        // from Custom to Type, so each round starts again on Type.
        w.Back();
        if (custom) {
            w.BackTo("P-Custom");
            w.Back();
        }
        ASSERT_TRUE(w.WaitTitle("P-Type"));
    }
    ASSERT_TRUE(w.Exit());
}

// A CD setup installs every group: Complete counts their sizes, Partial their partial sizes;
// there is no Custom button, and Compact shows as Partial without being asked for.
TEST(SetupPages, CdSetupCompleteAndPartial) {
    Wizard w;
    StartWizard(w, "pages_cd", "SetupTypeDlg,CustomDlg,DestinationDlg",
                Line("SET_CD_SETUP") + kGroups, "Q:\\App");
    ASSERT_TRUE(w.window);
    // Under SET_CD_SETUP the type buttons are captioned Complete and Partial, and Custom is
    // hidden.
    EXPECT_EQ(w.Text(ids::TypicalRadioButton), "C&omplete");
    EXPECT_EQ(w.Text(ids::CompactRadioButton), "&Partial");
    EXPECT_TRUE(IsWindowVisible(w.Control(ids::CompactRadioButton)));
    EXPECT_FALSE(IsWindowVisible(w.Control(ids::CustomRadioButton)));
    struct Case {
        int button;
        const char* required;
    } cases[] = {{ids::TypicalRadioButton, "1.29 MB"}, {ids::CompactRadioButton, "0.586 MB"}};
    for (const Case& c : cases) {
        zkui::Click(w.Control(c.button));
        // Without a Custom choice the CustomDlg in the page list is skipped for both types.
        ASSERT_EQ(w.NextTo("P-Destination"), "P-Destination") << "no components page";
        EXPECT_EQ(w.Text(ids::Label24), c.required) << c.button;
        ASSERT_EQ(w.BackTo("P-Type"), "P-Type");
    }
    ASSERT_TRUE(w.Exit());
}

TEST(SetupPages, AnnouncedSpaceWinsAndTheOnlyComponentIsGreyed) {
    Wizard w;
    StartWizard(w, "pages_announced", "CustomDlg,DestinationDlg",
                Line("SET_SPACE_REQ_ON_DRIVE", "12") +
                    "SET_GROUP_DATA(|Only|One|100|1|10||0|0|0|0|)\r\n",
                "Q:\\App");
    ASSERT_TRUE(w.window);
    ASSERT_EQ(w.Title(), "P-Custom");
    // The group is not flagged as required, yet as the only component it is shown ticked and
    // greyed (3).
    EXPECT_EQ(ItemData(w.Control(ids::CheckListBox1), 0), 3) << "installed anyway: shown so";
    ASSERT_EQ(w.NextTo("P-Destination"), "P-Destination");
    // The announced 12 from SET_SPACE_REQ_ON_DRIVE replaces the group's 100 KB in the figure.
    EXPECT_EQ(w.Text(ids::Label24), "12.0 MB");
    ASSERT_TRUE(w.Exit());
}

TEST(SetupPages, BackAndNextKeepTheTypedFolderAndTheUntickedComponent) {
    Wizard w;
    StartWizard(w, "pages_keep",
                "WelcomeDlg,CustomDlg,UserInformationDlg,DestinationDlg,CompleteDlg",
                Line("SET_REQUEST_USER_NAME") + kGroups, "Q:\\App");
    ASSERT_TRUE(w.window);
    ASSERT_EQ(w.NextTo("P-Custom"), "P-Custom");
    HWND list = w.Control(ids::CheckListBox1);
    EXPECT_EQ(ItemData(list, 2), 1);
    const RECT client = zkui::ClientBox(list);
    (void)client;
    // Rows are taken as 16 pixels high with the check box within the first pixels of a row, so x 8
    // at y 40 hits item 2, C's box.
    zkui::ClickAt(list, 8, 2 * 16 + 8); // C's box
    // The click is delivered asynchronously; the loop waits up to 3 s for C to clear.
    for (DWORD t = GetTickCount(); ItemData(list, 2) != 0 && GetTickCount() - t < 3000;) Sleep(20);
    EXPECT_EQ(ItemData(list, 2), 0) << "unticked";
    // A click on the greyed box of required A must leave it at 3.
    zkui::ClickAt(list, 8, 8); // A is required
    Sleep(200);
    EXPECT_EQ(ItemData(list, 0), 3);
    ASSERT_EQ(w.NextTo("P-User"), "P-User");
    zkui::SetEditText(w.Control(ids::NameEdit), "Ann");
    ASSERT_EQ(w.NextTo("P-Destination"), "P-Destination");
    // A's 512 KB alone gives "0.500 MB": passing the user page must not reset C to its default.
    EXPECT_EQ(w.Text(ids::Label24), "0.500 MB") << "C stays out after the user page";
    // The available figure follows an edit a second after it.
    const std::string typed = w.Path("Typed");
    // An empty folder gives "0.0 MB" as the free space, but only after the pause; the 700 ms lower
    // bound checks that it was not refreshed at once.
    zkui::SetEditText(w.Control(ids::TargetDirEdit), "");
    const DWORD start = GetTickCount();
    EXPECT_TRUE(w.WaitText(ids::Label25, "0.0 MB", 5000));
    EXPECT_GE(GetTickCount() - start, 700u) << "refreshed after the pause, not at once";
    // A path that does not exist yet under the scratch folder; it must come back unchanged after
    // Back twice and Next twice.
    zkui::SetEditText(w.Control(ids::TargetDirEdit), typed);
    EXPECT_EQ(w.BackTo("P-User"), "P-User");
    EXPECT_EQ(w.BackTo("P-Custom"), "P-Custom");
    // The same list window is read again: Back returns to the same page, so its handle stays
    // valid.
    EXPECT_EQ(ItemData(list, 2), 0) << "still unticked";
    EXPECT_EQ(w.NextTo("P-User"), "P-User");
    EXPECT_EQ(w.NextTo("P-Destination"), "P-Destination");
    EXPECT_EQ(w.Text(ids::TargetDirEdit), typed) << "the typed folder survives";
    ASSERT_TRUE(w.Exit());
}

TEST(SetupPages, ShortcutBoxesPackedAndAHostileGroupRefused) {
    Wizard w;
    StartWizard(w, "pages_links", "WelcomeDlg,ShortcutsDlg,ConfirmSetupDlg,CompleteDlg",
                Line("SET_SENDTO_LINK_NAME", "^Demo SendTo") +
                    Line("SET_QUICK_LAUNCH_LINK_NAME", "Demo Quick") +
                    Line("SET_START_PROGRAM_LINK_FOLDER", "Demo Group"));
    ASSERT_TRUE(w.window);
    // Round 0 checks the layout, goes back to Welcome and comes forward again; round 1 checks that
    // showing the page again does not move the boxes a second time.
    for (int round = 0; round < 2; ++round) { // packed once, kept when shown again
        ASSERT_EQ(w.NextTo("P-Shortcuts"), "P-Shortcuts");
        // No name was given for these three shortcuts, so their boxes are hidden and the two
        // remaining ones move up.
        for (int id : {ids::StartMenuCheckBox, ids::DesktopCheckBox, ids::StartUpCheckBox})
            EXPECT_FALSE(IsWindowVisible(w.Control(id))) << id;
        const RECT sendTo = zkui::ChildBox(w.Control(ids::SendToCheckBox));
        const RECT quick = zkui::ChildBox(w.Control(ids::QuickLaunchCheckBox));
        // Send To is the first box shown, at 6 + 112 = 118 in the window, and Quick Launch is 24
        // pixels below it.
        EXPECT_EQ(sendTo.top, 6 + 112) << round;
        EXPECT_EQ(quick.top - sendTo.top, 24) << round;
        // The Send To box is checked on both rounds.
        EXPECT_EQ(zkui::CheckState(w.Control(ids::SendToCheckBox)), BST_CHECKED);
        if (round == 0) {
            ASSERT_EQ(w.BackTo("P-Welcome"), "P-Welcome");
        }
    }
    // Each name is refused with the same message: a parent step, a drive, a leading double
    // backslash, a tab as control character.
    const char* hostile[] = {"..\\..\\..", "C:\\Windows", "\\\\server\\share", "Bad\tName"};
    for (const char* group : hostile) {
        zkui::SetEditText(w.Control(ids::ProgramShortCutEdit), group);
        w.Next();
        EXPECT_EQ(w.PressBox(),
                  "ERROR\r\n\r\nThis program folder name cannot be used.\r\nType a name "
                  "without \"..\", a drive such as \"C:\", a leading \"\\\\\", control "
                  "characters, a device name such as \"CON\" or any of < > \" | ? *\r\n")
            << group;
        // After each refusal the focus goes back into the program folder edit, and the page stays.
        EXPECT_EQ(w.Focus(w.Control(ids::ProgramShortCutEdit)), w.Control(ids::ProgramShortCutEdit))
            << group;
        EXPECT_EQ(w.Title(), "P-Shortcuts") << group;
    }
    // A name with a backslash inside it but none of the refused parts is accepted.
    zkui::SetEditText(w.Control(ids::ProgramShortCutEdit), "Tools\\Demo");
    ASSERT_EQ(w.NextTo("P-Confirm"), "P-Confirm");
    // The confirm text lists the target, the program folder and only the Send To shortcut, whose
    // name shows without the leading caret.
    EXPECT_EQ(w.Text(ids::Memo1), "Target Directory:\r\n   " + w.Path("App") +
                                      "\r\n\r\nProgram Folder:\r\n   Tools\\Demo\r\n\r\n"
                                      "Send To Shortcut:\r\n   Demo SendTo");
    ASSERT_TRUE(w.Exit());
}

// Every association offered checked; a click on the box or the space bar on the selected item
// clears it.
TEST(SetupPages, AssociationsListedCheckedAndToggledByMouseAndKey) {
    Wizard w;
    StartWizard(w, "pages_assoc", "AssociateDlg,CompleteDlg",
                Line("SET_ADD_ASSOCIATION_ITEM", "|dmo|Demo document|.dmo|") +
                    Line("SET_ADD_ASSOCIATION_ITEM", "|dmt|Demo template|.dmt|"));
    ASSERT_TRUE(w.window);
    ASSERT_EQ(w.Title(), "P-Associate");
    HWND list = w.Control(ids::CheckListBox2);
    // The list items are the raw association strings of the script, in script order.
    EXPECT_EQ(zkui::ListItems(list),
              (std::vector<std::string>{"|dmo|Demo document|.dmo|", "|dmt|Demo template|.dmt|"}));
    EXPECT_EQ(ItemData(list, 0), 1);
    EXPECT_EQ(ItemData(list, 1), 1);
    // x 8 hits item 0's box (16-pixel rows); the loop waits up to 3 s for the click to take
    // effect.
    zkui::ClickAt(list, 8, 8);
    for (DWORD t = GetTickCount(); ItemData(list, 0) != 0 && GetTickCount() - t < 3000;) Sleep(20);
    EXPECT_EQ(ItemData(list, 0), 0) << "box clicked";
    // Space acts on the selected item, so item 1 is selected first; the posted WM_CHAR reaches the
    // list without needing the focus.
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    PostMessageW(list, WM_CHAR, ' ', 0);
    for (DWORD t = GetTickCount(); ItemData(list, 1) != 0 && GetTickCount() - t < 3000;) Sleep(20);
    EXPECT_EQ(ItemData(list, 1), 0) << "space";
    ASSERT_TRUE(w.Exit());
}

// ---------------------------------------------------------------------------------------------
// Finish

namespace {

// A program that notes the folder it runs in.
std::string WriteLauncher(const Wizard& w) {
    // The batch file writes the current folder into launched.txt, so the test sees which working
    // folder the program was started in.
    const std::string bat = w.Path("App\\launch.bat");
    zktest::WriteBytes(bat, "@cd > \"" + w.Path("launched.txt") + "\"\r\n");
    return bat;
}

std::string WaitLaunched(const Wizard& w, DWORD ms) {
    // Returns the lines of launched.txt, or an empty string when the program is not started within
    // `ms`.
    return zktest::WaitLines(w.Path("launched.txt"), ms);
}

// The debug viewer's window (hidden, so looked for by its class), up before anything traces.
bool WaitDebugViewer(DWORD pid) {
    // FindWindowEx walks top-level windows, hidden ones included, of the class ".ZDebug."; only
    // one owned by the started viewer counts. It polls every 20 ms for 15 s.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000; Sleep(20))
        for (HWND v = nullptr; (v = FindWindowExA(nullptr, v, ".ZDebug.", nullptr));) {
            DWORD owner = 0;
            GetWindowThreadProcessId(v, &owner);
            if (owner == pid) return true;
        }
    return false;
}

std::string LaunchLines(const Wizard& w, const std::string& bat) {
    // The Work folder must exist before setup starts the program in it.
    CreateDirectoryA(w.Path("Work").c_str(), nullptr);
    // SET_PROPOSE_LAUNCH_CHECKED alone proposes the launch ticked; without SET_PROPOSE_LAUNCH the
    // box stays hidden.
    return Line("SET_PROG_EXE_NAME", bat) + Line("SET_START_PROGRAM_LINK_WORKDIR", w.Path("Work")) +
           Line("SET_PROPOSE_LAUNCH_CHECKED");
}

} // namespace

TEST(SetupFinish, LaunchInTheWorkingFolder) {
    Wizard w;
    LayOut(w, "pages_launch");
    const std::string bat = WriteLauncher(w);
    // Hidden but checked: launched all the same.
    RunEngine(w, "WelcomeDlg,CompleteDlg", LaunchLines(w, bat));
    ASSERT_TRUE(w.window);
    ASSERT_EQ(w.NextTo("P-Complete"), "P-Complete");
    // Not offered, so hidden, yet ticked: Finish still starts the program.
    EXPECT_FALSE(IsWindowVisible(w.Control(ids::LaunchCheckBox)));
    w.Next();
    EXPECT_EQ(w.program.Wait(), kExitDone);
    // The batch file ran in Work, not in App where it lies.
    EXPECT_EQ(WaitLaunched(w, 10000), w.Path("Work") + "\r\n");
}

// Escape on the Complete page, where Cancel is gone, finishes as the Finish button does: the
// Setup End stage runs and the ticked program starts.
TEST(SetupFinish, EscapeOnTheCompletePageIsFinish) {
    Wizard w;
    LayOut(w, "pages_escape");
    const std::string bat = WriteLauncher(w);
    RunEngine(w, "WelcomeDlg,CompleteDlg", LaunchLines(w, bat) + StageItem("End", "Setup End"));
    ASSERT_TRUE(w.window);
    ASSERT_EQ(w.NextTo("P-Complete"), "P-Complete");
    // Escape is posted to the Next button, which holds the focus on this page, as the keyboard
    // would deliver it.
    PostMessageA(w.Control(ids::NextButton), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(w.program.Wait(), kExitDone);
    EXPECT_EQ(WaitLaunched(w, 10000), w.Path("Work") + "\r\n");
    const std::vector<std::string> log = w.Log();
    // The log shows both the after-dialogs step and the End item of the Setup End stage.
    EXPECT_NE(std::find(log.begin(), log.end(), "Execute After Dialogs"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "  End"), log.end()) << "the stage's item ran";
}

TEST(SetupFinish, NoCompletePageOrAStageFourExitLaunchesNothing) {
    struct Case {
        const char* name;
        const char* pages;
        bool exitAtEnd;
    } cases[] = {{"no complete page", "WelcomeDlg", false},
                 {"stage 4 exit", "WelcomeDlg,CompleteDlg", true}};
    // Each case builds its own Wizard inside the loop; its destructor removes the shared scratch
    // name before the next case lays it out again.
    for (const Case& c : cases) {
        Wizard w;
        LayOut(w, "pages_nolaunch");
        const std::string bat = WriteLauncher(w);
        zktest::WriteBytes(w.Path("ReadMe.txt"), "read me");
        // Launch and readme are both offered and ticked, so only the missing Complete page or the
        // Exit at Setup End can keep them from running.
        std::string more = LaunchLines(w, bat) + Line("SET_PROPOSE_LAUNCH") +
                           Line("SET_README_FILE_NAME_2", "ReadMe.txt") +
                           Line("SET_PROPOSE_README") + Line("SET_PROPOSE_README_CHECKED");
        // The item at Setup End runs the Exit op, ending setup at that stage.
        if (c.exitAtEnd) more += StageItem("End", "Setup End", "Exit");
        RunEngine(w, c.pages, more);
        ASSERT_TRUE(w.window) << c.name;
        // Without a Complete page the single Next on Welcome finishes setup; with one, Next first
        // goes to it.
        if (c.exitAtEnd) {
            ASSERT_EQ(w.NextTo("P-Complete"), "P-Complete");
        }
        w.Next();
        // A readme window would have to appear within 1.5 s; none must.
        EXPECT_EQ(zkui::FindTopWindow(ids::ReadmeClass, "", w.program.Pid(), 1500), nullptr)
            << c.name;
        EXPECT_EQ(w.program.Wait(), kExitDone) << c.name;
        // 1.5 s without launched.txt shows that the program was not started.
        EXPECT_EQ(WaitLaunched(w, 1500), "") << c.name;
    }
}

TEST(SetupFinish, RestartAgainstLaunch) {
    for (const bool restart : {true, false}) {
        Wizard w;
        LayOut(w, "pages_restart");
        const std::string bat = WriteLauncher(w);
        const std::string trace = w.Path("trace.txt");
        // The viewer writes the trace into trace.txt; it must be up before the engine starts, or
        // the restart trace could be lost.
        zkui::Program viewer =
            zkui::Start(zktest::BinDir() + "\\zdebugviewer.exe", zkui::Quote(trace));
        ASSERT_TRUE(WaitDebugViewer(viewer.Pid()));
        RunEngine(w, "WelcomeDlg,CompleteDlg",
                  LaunchLines(w, bat) + Line("SET_PROPOSE_LAUNCH") + Line("SET_PROPOSE_RESTART"));
        ASSERT_TRUE(w.window);
        ASSERT_EQ(w.NextTo("P-Complete"), "P-Complete");
        EXPECT_TRUE(IsWindowVisible(w.Control(ids::GroupBox2)));
        EXPECT_FALSE(IsWindowVisible(w.Control(ids::LaunchCheckBox))) << "restart takes its row";
        EXPECT_EQ(zkui::CheckState(w.Control(ids::RadioButton1)), BST_CHECKED);
        if (!restart) {
            // RadioButton2 turns the restart down, and the wait makes sure the choice took before
            // Finish.
            zkui::Click(w.Control(ids::RadioButton2));
            ASSERT_TRUE(zkui::WaitFor(
                [&] { return zkui::CheckState(w.Control(ids::RadioButton2)) == BST_CHECKED; },
                10000));
        }
        w.Next();
        EXPECT_EQ(w.program.Wait(), kExitDone);
        // A short wait where nothing should launch, a long one where the program should start.
        const std::string launched = WaitLaunched(w, restart ? 1500 : 10000);
        // Choosing restart leaves "Restart Windows" in the trace and starts no program, although
        // the hidden launch box is ticked.
        const bool traced = zktest::ReadBytes(trace).find("Restart Windows") != std::string::npos;
        EXPECT_EQ(traced, restart) << restart;
        EXPECT_EQ(launched.empty(), restart) << "the hidden launch box is checked";
        viewer.Kill();
    }
}

// ---------------------------------------------------------------------------------------------
// Browse

namespace {

HWND WaitBrowser(DWORD pid) {
    // "#32770" is the standard dialog class; the browse dialog is matched by class and title
    // within the wizard's process, waiting up to 30 s.
    return zkui::FindTopWindow("#32770", "Browse for Folder", pid, 30000);
}

} // namespace

TEST(SetupPages, BrowseTakesTheChosenFolderCancelKeepsTheText) {
    Wizard w;
    StartWizard(w, "pages_browse", "DestinationDlg,CompleteDlg", "");
    ASSERT_TRUE(w.window);
    const std::string start = w.Path("App");
    // OK on the preselected start folder.
    zkui::SettleFolderTimes(start);
    zkui::Click(w.Control(ids::BrowseButton));
    HWND browser = WaitBrowser(w.program.Pid());
    ASSERT_TRUE(browser);
    // Waits up to 30 s for the dialog to select the start folder, App, before OK.
    ASSERT_TRUE(zkui::WaitFolderSelected(browser, 30000, "App"))
        << "the start folder is preselected";
    // OK is posted as a button command, so the dialog closes as after a click on OK.
    PostMessageA(browser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(zkui::WaitGone(browser));
    // After OK the edit takes the chosen folder, here the start folder itself.
    EXPECT_TRUE(w.WaitText(ids::TargetDirEdit, start, 10000)) << w.Text(ids::TargetDirEdit);
    // Cancel keeps what is there, also when no parent of it exists.
    for (const std::string& typed :
         {w.Path("Typed"), std::string("Q:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l")}) {
        zkui::SetEditText(w.Control(ids::TargetDirEdit), typed);
        zkui::Click(w.Control(ids::BrowseButton));
        browser = WaitBrowser(w.program.Pid());
        ASSERT_TRUE(browser) << typed;
        PostMessageA(browser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        ASSERT_TRUE(zkui::WaitGone(browser));
        // Cancel must leave the edit alone; 200 ms lets a change show before it is read.
        Sleep(200);
        EXPECT_EQ(w.Text(ids::TargetDirEdit), typed);
    }
    ASSERT_TRUE(w.Exit());
}

// The demo's licence and readme are paragraphs that their box wraps: no paragraph is broken by
// hand, and a list item fits on one line of the box, so no wrapped rest of an item starts at
// the box's left edge under the bullets.
TEST(SetupPages, DemoLicenceAndReadmeWrapInTheirBoxes) {
    Wizard w;
    LayOut(w, "pages_demo_texts");
    // The demo's own licence and readme texts are copied beside Setup.exe under the names the
    // script gives.
    for (const char* file : {"License.txt", "ReadMe.txt"})
        CopyFileA((zktest::BinDir() + "\\demo\\" + file).c_str(), w.Path(file).c_str(), FALSE);
    RunEngine(w, "LicenseDlg,ReadmeDlg",
              Line("SET_LICENSE_FILE_NAME", "License.txt") +
                  Line("SET_README_FILE_NAME", "ReadMe.txt"));
    ASSERT_TRUE(w.window);
    const struct {
        const char* file;
        int box;
        const char* title;
    } pages[] = {{"License.txt", ids::RichEdit11, "P-License"},
                 {"ReadMe.txt", ids::RichEdit12, "Readme"}};
    for (const auto& page : pages) {
        ASSERT_TRUE(w.WaitTitle(page.title)) << w.Title();
        const HWND box = w.Control(page.box);
        const std::string text = zkui::TextOf(box);
        ASSERT_FALSE(text.empty()) << page.file;
        bool afterText = false;
        // Lines end at CR or LF; after a CRLF both characters are skipped, after a single CR or LF
        // one.
        for (size_t start = 0, end; start < text.size();
             start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1)) {
            end = std::min(text.find_first_of("\r\n", start), text.size());
            const std::string line = text.substr(start, end - start);
            const size_t first = line.find_first_not_of(' ');
            // A list item starts, after spaces, with "-" or with digits whose ". " comes within
            // four characters, as in "12. Term" where ". " is two characters after the first
            // digit.
            const bool item = first != std::string::npos &&
                              (line[first] == '-' ||
                               (isdigit(line[first]) && line.find(". ", first) < first + 4));
            // A non-empty line that is not an item right after a non-empty line is a paragraph
            // broken by hand. Empty lines and items may follow anything.
            EXPECT_TRUE(line.empty() || item || !afterText)
                << page.file << ": a paragraph broken by hand before \"" << line << "\"";
            afterText = !line.empty();
            if (!item) continue;
            // An item fits one line when its first and last characters share the same y in the
            // box.
            const int y = zkui::CharPosition(box, static_cast<int>(start + first)).y;
            EXPECT_EQ(zkui::CharPosition(box, static_cast<int>(end - 1)).y, y)
                << page.file << ": the item wraps: " << line;
        }
        // After the readme the loop ends; only the licence page leads on.
        if (page.box != ids::RichEdit11) break;
        // On to the readme; on the last page Next would start the installation, and a Cancel
        // behind it would meet the wizard on its way out.
        zkui::Click(w.Control(ids::YesRadioButton));
        w.Next();
    }
    ASSERT_TRUE(w.Exit());
}

// A target on a drive without its medium (an empty card reader) or on a network share: the
// figures, Browse and the installation go on without a system box.
TEST(SetupPages, EmptyDriveAndShareTargetsGiveFiguresAndTheEnginesOwnBox) {
    // A scratch folder that the test reaches under the share path typed below; it is removed at
    // the end.
    const std::string share = zktest::ScratchDir("unc_share"); // \\zkserver\share
    // A CD-ROM drive letter without a medium; an empty Root() means none could be set up, and the
    // test stops.
    const zktest::WineDrive empty("", DRIVE_CDROM);
    ASSERT_FALSE(empty.Root().empty()) << "no drive without its medium could be defined";
    const std::string onEmpty = empty.Root() + "\\App";
    Wizard w;
    StartWizard(w, "pages_drives", "DestinationDlg,CopyFilesDlg,CompleteDlg", "", onEmpty);
    ASSERT_TRUE(w.window);
    // A drive without its medium shows zero free space.
    EXPECT_EQ(w.Text(ids::Label25), "0.000 MB");
    zkui::Click(w.Control(ids::BrowseButton));
    HWND browser = WaitBrowser(w.program.Pid());
    ASSERT_TRUE(browser);
    // Only the wizard and the browse dialog: no system box about the missing medium.
    EXPECT_EQ(zkui::TopWindows(w.program.Pid()).size(), 2u) << "the wizard and the dialog";
    PostMessageA(browser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(zkui::WaitGone(browser));

    zkui::SetEditText(w.Control(ids::TargetDirEdit), "\\\\zkserver\\share\\App");
    // The share's free space appears once the edit's pause has passed, up to 10 s.
    EXPECT_TRUE(zkui::WaitFor([&] { return w.Text(ids::Label25) != "0.000 MB"; }, 10000));
    // atof reads the leading number of a text like "12.3 MB"; more than 1 MB shows a real figure,
    // not zero.
    EXPECT_GT(std::atof(w.Text(ids::Label25).c_str()), 1.0)
        << w.Text(ids::Label25) << ": the share's free space";

    zkui::SetEditText(w.Control(ids::TargetDirEdit), onEmpty);
    // Back on the empty drive the figure returns to zero.
    EXPECT_TRUE(w.WaitText(ids::Label25, "0.000 MB", 10000));
    w.Next();
    // Next leads to copying, where the engine's own box reports that the folder cannot be created
    // on the empty drive.
    const std::string box = w.PressBox();
    EXPECT_NE(box.find("Unable to create directory:\r\n" + onEmpty + "\r\n"), std::string::npos)
        << box;
    // Setup ends with the failed exit code after that box.
    EXPECT_EQ(w.program.Wait(), kExitFailed);
    zktest::RemoveScratch(share);
}

// ---------------------------------------------------------------------------------------------
// Every text whole and readable

namespace {

// Captions longer than their controls' design widths, in German and in Hebrew (right to left).
const char kGerman[] =
    "[General]\r\nLangID=7\r\nCharset=0\r\n"
    "[Buttons]\r\nBack=< &Zur\xFC"
    "ck\r\nNext=&Weiter >\r\nCancel=&Abbrechen\r\n"
    "Finish=&Fertig stellen\r\nBrowse=&Durchsuchen...\r\nResume=&Fortsetzen\r\n"
    "ExitSetup=Setup &beenden\r\n"
    "[Welcome]\r\nCaption=T-Welcome\r\n"
    "[License]\r\nCaption=T-License\r\ns3=&Ja, ich nehme die Vereinbarung an\r\n"
    "s4=&Nein, ich lehne die Vereinbarung ab\r\n"
    "[Readme]\r\nCaption=T-Readme\r\n"
    "[UserInfo]\r\nCaption=T-User\r\ns11=&Name:\r\ns12=&Firma:\r\n"
    "[Destination]\r\nCaption=T-Destination\r\ns2=Zielordner\r\n"
    "[SetupType]\r\nCaption=T-Type\r\ns11=&Standard\r\ns12=&Minimal\r\n"
    "s13=Ben&utzerdefiniert\r\n"
    "[Components]\r\nCaption=T-Custom\r\ns2=&Komponenten:\r\ns3=&Beschreibung:\r\n"
    "[Associate]\r\nCaption=T-Associate\r\ns2=Datei&typen:\r\n"
    "[Shortcuts]\r\nCaption=T-Shortcuts\r\ns3=&Programmordner:\r\n"
    "s11=Eine Verkn\xFCpfung im &Startmen\xFC\r\ns12=Eine Verkn\xFCpfung auf dem &Desktop\r\n"
    "s13=Eine Verkn\xFCpfung in \"Senden an\"\r\ns14=Eine Verkn\xFCpfung im Autostart\r\n"
    "s15=Eine Schnellstart-Verkn\xFCpfung\r\n"
    "[Confirm]\r\nCaption=T-Confirm\r\n"
    "[Complete]\r\nCaption=T-Complete\r\ns3=Das Programm &starten\r\n"
    "s8=Die Liesmich-Datei &anzeigen\r\n";
// Charset 177 is what the tests take as right to left.
const char kHebrew[] =
    "[General]\r\nLangID=13\r\nCharset=177\r\n"
    "[Buttons]\r\nBack=< &\xE4\xF7\xE5\xE3\xED\r\nNext=&\xE4\xE1\xE0 >\r\n"
    "Cancel=&\xE1\xE9\xE8\xE5\xEC\r\n"
    "Finish=&\xF1\xE9\xE5\xED \xE4\xE4\xFA\xF7\xF0\xE4 \xF2\xEB\xF9\xE9\xE5\r\n"
    "Browse=&\xF2\xE9\xE5\xEF \xE1\xFA\xE9\xF7\xE9\xE5\xFA...\r\nResume=&\xE4\xEE\xF9\xEA\r\n"
    "ExitSetup=&\xE9\xF6\xE9\xE0\xE4 \xEE\xE4\xE4\xFA\xF7\xF0\xE4\r\n"
    "[Welcome]\r\nCaption=T-Welcome\r\n[License]\r\nCaption=T-License\r\n"
    "[Readme]\r\nCaption=T-Readme\r\n[UserInfo]\r\nCaption=T-User\r\n"
    "[Destination]\r\nCaption=T-Destination\r\n"
    "[SetupType]\r\nCaption=T-Type\r\ns11=&\xF8\xE2\xE9\xEC\xE4\r\n"
    "s12=&\xEE\xE9\xF0\xE9\xEE\xEC\xE9\xFA\r\n"
    "s13=\xEE\xE5\xFA\xE0\xEE\xFA &\xE0\xE9\xF9\xE9\xFA \xEC\xE2\xEE\xF8\xE9\r\n"
    "[Components]\r\nCaption=T-Custom\r\n[Associate]\r\nCaption=T-Associate\r\n"
    "[Shortcuts]\r\nCaption=T-Shortcuts\r\n[Confirm]\r\nCaption=T-Confirm\r\n"
    "[Complete]\r\nCaption=T-Complete\r\ns3=&\xE4\xF4\xF2\xEC \xE0\xFA "
    "\xE4\xFA\xE5\xEB\xF0\xE9\xFA\r\n"
    "s8=&\xE4\xF6\xE2 \xE0\xFA \xF7\xE5\xE1\xF5 \xE4\xE4\xF1\xE1\xF8\r\n";

// Every page in the order the captions test walks them, each with a "T-" caption in the two test
// files.
const char kEveryPage[] = "WelcomeDlg,LicenseDlg,ReadmeDlg,UserInformationDlg,DestinationDlg,"
                          "SetupTypeDlg,CustomDlg,AssociateDlg,ShortcutsDlg,ConfirmSetupDlg,"
                          "CompleteDlg";

// Every control those pages have: both user fields, three setup types, the components, a
// file type, the five shortcuts, the readme and launch boxes.
std::string EveryControl() {
    // Names License.txt and ReadMe.txt, which LayOut does not copy; the pages still open.
    return Line("SET_LICENSE_FILE_NAME", "License.txt") +
           Line("SET_README_FILE_NAME", "ReadMe.txt") +
           Line("SET_README_FILE_NAME_2", "ReadMe.txt") + Line("SET_PROPOSE_README") +
           Line("SET_PROPOSE_LAUNCH") + Line("SET_REQUEST_USER_NAME") +
           Line("SET_REQUEST_COMPANY_NAME") + Line("SET_SHOW_COMPACT_SETUP") + kGroups +
           Line("SET_ADD_ASSOCIATION_ITEM", "|dmo|Demo document|.dmo|") +
           Line("SET_START_PROGRAM_LINK_FOLDER", "Demo Group") +
           Line("SET_START_MENU_LINK_NAME", "Demo") + Line("SET_DESKTOP_LINK_NAME", "Demo") +
           Line("SET_SENDTO_LINK_NAME", "Demo") + Line("SET_STARTUP_LINK_NAME", "Demo") +
           Line("SET_QUICK_LAUNCH_LINK_NAME", "Demo");
}

std::string ClassName(HWND window) {
    return zkui::ClassOf(window);
}

bool IsCaptioned(HWND control) {
    // A visible Button-class control with a caption, as push buttons, radio buttons and check
    // boxes; group boxes and owner-draw buttons are left out.
    if (!IsWindowVisible(control) || ClassName(control) != "Button" ||
        zkui::TextOf(control).empty())
        return false;
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return type != BS_GROUPBOX && type != BS_OWNERDRAW;
}

// "&&" stands for a literal ampersand and is skipped; a trailing "&" marks nothing. "Save &&
// &Exit" gives true, "A && B" false.
bool HasMnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] != '&') return true;
            ++i;
        }
    return false;
}

// The wizard's bold controls.
const std::vector<int> kBoldIds = {ids::NextButton, ids::Panel4, ids::Label2};

// True when `inner` lies wholly within `outer`, edges included.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

bool IsTextBlock(HWND control) {
    // A read-only, borderless RichEdit; the class name is compared without regard to case.
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    return _stricmp(ClassName(control).c_str(), "RichEdit") == 0 && (style & ES_READONLY) &&
           !(style & WS_BORDER);
}

// A rule across the window: the brand label stands on one.
bool IsLine(HWND control) {
    return ClassName(control) == "Static" &&
           (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ETCHEDHORZ;
}

// Labels that cut their text on purpose (a long path in a short line).
bool ShortensItsText(HWND label) {
    return (GetWindowLongW(label, GWL_STYLE) & SS_ELLIPSISMASK) != 0;
}

// The font of a control of the window: Tahoma 8 pt, bold for `boldIds`; the brand label's own.
struct FontOf {
    const char* face;
    int weight;
};
FontOf ControlFont(HWND c, const std::vector<int>& boldIds) {
    // Label21 is the brand label with its own face; every other control is Tahoma, bold when its
    // id is in `boldIds`.
    const int id = GetDlgCtrlID(c);
    if (id == ids::Label21) return {"MS Sans Serif", FW_BOLD};
    const bool bold = std::find(boldIds.begin(), boldIds.end(), id) != boldIds.end();
    return {"Tahoma", bold ? FW_BOLD : FW_NORMAL};
}

// On the window as it is now: every button, radio button and check box shows its caption
// whole and lies over no other control but the ones that hold it; every label shows all the
// lines of its text, and every text block its last line inside its box and under no other
// control; a label with a mnemonic shows it.
void ExpectTextsWhole(HWND window, int charset, const std::vector<int>& boldIds,
                      const std::string& where) {
    const std::vector<HWND> children = zkui::Children(window);
    // Checks r against each other visible control. One that wholly holds r, as the page panel or a
    // group box, or an etched rule does not count; any other overlap fails.
    auto expectUncovered = [&](HWND c, const RECT& r, const std::string& what) {
        for (HWND other : children) {
            if (other == c || !IsWindowVisible(other)) continue;
            const RECT o = zkui::ChildBox(other);
            RECT both;
            if (Inside(r, o) || IsLine(other)) continue; // the page, a group box; a rule
            EXPECT_FALSE(IntersectRect(&both, &r, &o))
                << where << ": " << what << " under " << ClassName(other) << " "
                << GetDlgCtrlID(other) << " \"" << zkui::TextOf(other) << "\" at " << o.left << ","
                << o.top << "-" << o.right << "," << o.bottom;
        }
    };
    // First pass: a caption's measured width in its font at -11 pixels high must fit the control's
    // width, as LeastCaptionWidth works it out.
    for (HWND c : children) {
        if (!IsCaptioned(c)) continue;
        const std::string text = zkui::TextOf(c);
        const FontOf font = ControlFont(c, boldIds);
        const int extent = zkui::CaptionExtent(c, font.face, -11, font.weight, charset);
        const RECT r = zkui::ChildBox(c);
        EXPECT_GE(r.right - r.left, zkui::LeastCaptionWidth(c, extent)) << where << ": " << text;
        expectUncovered(c, r, text);
    }
    // Second pass: a Static without an ellipsis style must take all its wrapped lines within its
    // height.
    for (HWND c : children) {
        const std::string text = zkui::TextOf(c);
        if (!IsWindowVisible(c) || text.empty()) continue;
        const RECT r = zkui::ChildBox(c);
        if (ClassName(c) == "Static" && !ShortensItsText(c)) {
            const FontOf font = ControlFont(c, boldIds);
            EXPECT_LE(
                zkui::WrappedTextHeight(c, r.right - r.left, font.face, -11, font.weight, charset),
                r.bottom - r.top)
                << where << ": label \"" << text << "\" cut";
            expectUncovered(c, r, "label \"" + text + "\"");
        }
        // The bottom of a text block's last line is the y of its last non-blank character plus one
        // line height; that must lie inside the box and under nothing.
        if (IsTextBlock(c)) {
            const size_t last = text.find_last_not_of(" \r\n\t");
            // A text block of blanks only has no last line to check.
            if (last == std::string::npos) continue;
            const int bottom = r.top + zkui::CharPosition(c, static_cast<int>(last)).y +
                               zkui::LineHeight("Tahoma", -11, FW_NORMAL, charset);
            EXPECT_LE(bottom, r.bottom) << where << ": text block cut: " << text;
            // Only the part up to the last line is checked for overlap, not the whole box.
            expectUncovered(c, {r.left, r.top, r.right, bottom}, "text \"" + text + "\"");
        }
    }
    // Third pass: a label with a mnemonic must not have SS_NOPREFIX, or its underline would not
    // show.
    for (HWND c : children) {
        if (!IsWindowVisible(c) || ClassName(c) != "Static" || !HasMnemonic(zkui::TextOf(c)))
            continue;
        EXPECT_FALSE(GetWindowLongW(c, GWL_STYLE) & SS_NOPREFIX)
            << where << ": label " << zkui::TextOf(c) << " hides its mnemonic";
    }
}

// Alt and a letter, as the keyboard gives it to the control with the focus.
void PressAlt(HWND focus, char letter) {
    // Bit 29 of lParam is the context code, set when Alt is held, so the control takes the letter
    // as Alt plus the letter.
    PostMessageA(focus, WM_SYSCHAR, static_cast<unsigned char>(letter), 1 << 29);
}

// The page's work is done once the wizard answers a message again.
void Settle(HWND window) {
    DWORD_PTR ignored = 0;
    // WM_NULL is answered only once the wizard's thread has handled what was queued before it;
    // SMTO_ABORTIFHUNG and 5 s keep a hung wizard from blocking the test.
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
}

} // namespace

// The demo's German file as it ships.
std::string DemoGerman() {
    // An empty file fails the ASSERT at the start of its language's round.
    return zktest::ReadBytes(zktest::BinDir() + "\\demo\\LANG\\German.lng");
}

TEST(SetupPages, CaptionsWholeAndMnemonicsShownOnEveryPage) {
    struct Language {
        const char* name;
        std::string file;
        int charset;
        // Alt and a label's letter on a page move the focus to the control the label names.
        std::vector<std::tuple<const char*, char, int>> mnemonics;
        bool ownCaptions = false; // the pages' captions of the file, not "T-" and the page
    } languages[] = {
        {"German",
         kGerman,
         0,
         {{"User", 'f', ids::CompanyEdit},
          {"User", 'n', ids::NameEdit},
          {"Custom", 'b', ids::Memo4},
          {"Custom", 'k', ids::CheckListBox1},
          {"Associate", 't', ids::CheckListBox2},
          {"Shortcuts", 'p', ids::ProgramShortCutEdit}}},
        {"Hebrew", kHebrew, 177, {}},
        {"Demo", DemoGerman(), 0, {{"User", 'f', ids::CompanyEdit}}, true},
    };
    const struct {
        const char* name;
        const char* section;
    } pages[] = {
        {"Welcome", "Welcome"},   {"License", "License"},         {"Readme", "Readme"},
        {"User", "UserInfo"},     {"Destination", "Destination"}, {"Type", "SetupType"},
        {"Custom", "Components"}, {"Associate", "Associate"},     {"Shortcuts", "Shortcuts"},
        {"Confirm", "Confirm"},   {"Complete", "Complete"}};
    // One wizard per language, each walking every page from Welcome to Finish.
    for (const Language& language : languages) {
        SCOPED_TRACE(language.name);
        ASSERT_FALSE(language.file.empty());
        // Right to left changes which edge the Type and Destination controls must line up on.
        const bool rtl = language.charset == 177;
        Wizard w;
        LayOut(w, std::string("pages_captions_") + language.name);
        const std::string file = w.Path(std::string("LANG\\") + language.name + ".lng");
        zktest::WriteBytes(file, language.file);
        RunEngine(w, kEveryPage, EveryControl(), "", language.name);
        ASSERT_TRUE(w.window);
        for (const auto& [page, section] : pages) {
            std::string title = std::string("T-") + page;
            if (language.ownCaptions) {
                char caption[256] = "";
                // The demo file's own caption for the page's section; an entry it lacks gives an
                // empty title to wait for.
                GetPrivateProfileStringA(section, "Caption", "", caption, sizeof caption,
                                         file.c_str());
                title = caption;
            }
            const std::string on = page;
            ASSERT_TRUE(w.WaitTitle(title)) << "at " << w.Title() << ", not " << title;
            // Checks are made only after the page's work has settled, so no control is read
            // mid-move.
            Settle(w.window);
            ExpectTextsWhole(w.window, language.charset, kBoldIds, title);
            for (const auto& [where, letter, target] : language.mnemonics) {
                if (on != where) continue;
                const HWND from = w.Focus();
                // The focus must start elsewhere, or the Alt key would prove nothing.
                EXPECT_NE(from, w.Control(target)) << title << ": Alt+" << letter;
                PressAlt(from, letter);
                EXPECT_EQ(w.Focus(w.Control(target)), w.Control(target))
                    << title << ": Alt+" << letter;
            }
            if (on == "Type" || on == "Destination") {
                // A widened control keeps the edge it reads from, in line with the page.
                const int edge = on == "Type" ? ids::RichEdit7 : ids::TargetDirEdit;
                const RECT line = zkui::ChildBox(w.Control(edge));
                for (int id : {ids::TypicalRadioButton, ids::CompactRadioButton,
                               ids::CustomRadioButton, ids::BrowseButton}) {
                    if (!IsWindowVisible(w.Control(id))) continue;
                    const RECT r = zkui::ChildBox(w.Control(id));
                    // Browse always keeps its right edge; radio buttons keep their left edge, or
                    // their right edge when right to left.
                    if (id == ids::BrowseButton || rtl)
                        EXPECT_EQ(r.right, line.right) << title << " " << w.Text(id);
                    else
                        EXPECT_EQ(r.left, line.left) << title << " " << w.Text(id);
                }
            }
            // The inputs that let Next pass: licence accepted, both user fields filled, Custom so
            // that the components page shows.
            if (on == "License") zkui::Click(w.Control(ids::YesRadioButton));
            if (on == "User") {
                zkui::SetEditText(w.Control(ids::NameEdit), "Ann");
                zkui::SetEditText(w.Control(ids::CompanyEdit), "Acme");
            }
            if (on == "Type") zkui::Click(w.Control(ids::CustomRadioButton));
            if (on == "Confirm") { // the exit question's buttons too
                zkui::Click(w.Control(ids::CancelButton));
                HWND exit = zkui::FindTopWindow(ids::ExitSetupClass, "", w.program.Pid(), 10000);
                ASSERT_TRUE(exit);
                ExpectTextsWhole(exit, language.charset, {}, "exit question");
                // Resume closes the exit question and leaves setup running on Confirm.
                zkui::Click(zkui::ChildById(exit, ids::ExitSetupResume));
                ASSERT_TRUE(zkui::WaitGone(exit));
            }
            // Clicks are posted: Next comes after the page's own.
            Settle(w.window);
            w.Next();
        }
        // Next on the Complete page finishes setup.
        EXPECT_EQ(w.program.Wait(), kExitDone) << "Finish";
    }
}

// A restart moves the readme box up into the launch box's place above the restart choice:
// the longer restart text stays whole above it, left to right and right to left.
TEST(SetupPages, RestartTextWholeAboveTheReadmeBox) {
    const struct {
        const char* name;
        const char* file;
        int charset;
        const char* complete;
    } languages[] = {{"English", kLanguage, 0, "P-Complete"},
                     {"Hebrew", kHebrew, 177, "T-Complete"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        Wizard w;
        LayOut(w, std::string("pages_restart_text_") + language.name);
        // The file is written under the language's name so RunEngine's language argument finds it.
        zktest::WriteBytes(w.Path(std::string("LANG\\") + language.name + ".lng"), language.file);
        RunEngine(w, "WelcomeDlg,CompleteDlg",
                  Line("SET_README_FILE_NAME_2", "ReadMe.txt") + Line("SET_PROPOSE_README") +
                      Line("SET_PROPOSE_LAUNCH") + Line("SET_PROPOSE_RESTART"),
                  "", language.name);
        ASSERT_TRUE(w.window);
        ASSERT_EQ(w.NextTo(language.complete), language.complete);
        Settle(w.window);
        // The restart group and the readme box must both show for the layout to be checked.
        ASSERT_TRUE(IsWindowVisible(w.Control(ids::GroupBox2)));
        ASSERT_TRUE(IsWindowVisible(w.Control(ids::DisplayReadmeCheckBox)));
        ExpectTextsWhole(w.window, language.charset, kBoldIds, language.complete);
        // With restart turned down the finish does not restart the machine the test runs on.
        zkui::Click(w.Control(ids::RadioButton2)); // no restart of the sandbox
        Settle(w.window);
        w.Next();
        EXPECT_EQ(w.program.Wait(), kExitDone);
    }
}

// The description boxes of the components and confirm pages: a scroll bar only for a text
// that does not fit.
TEST(SetupPages, DescriptionBoxesScrollOnlyWhenTheTextNeedsIt) {
    Wizard w;
    // Both groups are ticked; "Long" has a description of six lines, "Short" one line.
    StartWizard(
        w, "pages_scroll", "CustomDlg,ShortcutsDlg,ConfirmSetupDlg,CompleteDlg",
        "SET_GROUP_DATA(|Short|One line|10|1|10||1|1|1|0|)\r\n"
        "SET_GROUP_DATA(|Long|" +
            std::string(6, 'x') + std::string("\\\\nline\\\\nby\\\\nline\\\\nto\\\\nseven") +
            "|10|1|10||1|1|1|0|)\r\n" + Line("SET_START_MENU_LINK_NAME", "Demo") +
            Line("SET_DESKTOP_LINK_NAME", "Demo") + Line("SET_SENDTO_LINK_NAME", "Demo") +
            Line("SET_STARTUP_LINK_NAME", "Demo") + Line("SET_QUICK_LAUNCH_LINK_NAME", "Demo"));
    ASSERT_TRUE(w.window);
    ASSERT_EQ(w.Title(), "P-Custom");
    // The vertical scroll bar style marks a box showing its bar.
    auto scrolls = [](HWND box) { return (GetWindowLongW(box, GWL_STYLE) & WS_VSCROLL) != 0; };
    // Without its bar the box keeps its frame: its right edge drawn as its left one. The left
    // edge is read once painted (it differs from the inside next to it): a page just shown,
    // or a window of another test passing over it, may not show it yet.
    auto framed = [](HWND box) {
        // The middle row of the box on screen; r.right - 1 is the last column inside its window.
        const RECT r = zkui::WindowBox(box);
        const int y = (r.top + r.bottom) / 2;
        COLORREF frame = 0;
        const bool painted = zkui::WaitFor(
            [&] {
                frame = zkui::ScreenPixel(r.left, y);
                return frame != zkui::ScreenPixel(r.left + 1, y);
            },
            10000);
        return painted && zkui::WaitPixel(r.right - 1, y, frame, 10000);
    };
    HWND memo = w.Control(ids::Memo4), list = w.Control(ids::CheckListBox1);
    struct Case {
        int item;
        const char* text;
        bool scroll;
    } items[] = {{1, "xxxxxx\r\nline\r\nby\r\nline\r\nto\r\nseven", true}, {0, "One line", false}};
    for (const Case& c : items) {
        // x 120 lands on the item's text rather than its box, selecting it so its description
        // shows.
        zkui::ClickAt(list, 120, c.item * 16 + 8);
        // The description must have taken the item's text before its bar is judged.
        ASSERT_TRUE(w.WaitText(ids::Memo4, c.text, 10000)) << w.Text(ids::Memo4);
        EXPECT_EQ(scrolls(memo), c.scroll) << c.text;
        if (!c.scroll) {
            EXPECT_TRUE(framed(memo)) << c.text;
        }
    }
    // Confirm: five lines without shortcuts; each ticked one adds three.
    ASSERT_EQ(w.NextTo("P-Shortcuts"), "P-Shortcuts");
    ASSERT_EQ(w.NextTo("P-Confirm"), "P-Confirm");
    EXPECT_FALSE(scrolls(w.Control(ids::Memo1))) << w.Text(ids::Memo1);
    // The unscrolled confirm box keeps its frame too.
    EXPECT_TRUE(framed(w.Control(ids::Memo1)));
    ASSERT_EQ(w.BackTo("P-Shortcuts"), "P-Shortcuts");
    // One click on each of the five shortcut boxes; with them the confirm text outgrows the box.
    for (int id : {ids::StartMenuCheckBox, ids::DesktopCheckBox, ids::SendToCheckBox,
                   ids::StartUpCheckBox, ids::QuickLaunchCheckBox})
        zkui::Click(w.Control(id));
    // The posted clicks are handled before NextTo, so the confirm text counts every box.
    Settle(w.window);
    ASSERT_EQ(w.NextTo("P-Confirm"), "P-Confirm");
    // The longer confirm text brings up the scroll bar.
    EXPECT_TRUE(scrolls(w.Control(ids::Memo1))) << w.Text(ids::Memo1);
    ASSERT_TRUE(w.Exit());
}
