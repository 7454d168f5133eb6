// The wizard's frame: the state shared with the start-up block, the life cycle, the script's
// settings taken, the install folders, the extension library's value bridge, the Setup.log
// lines, the close protocol and the message dispatch.
#include "SDialog.h"

#include "AboutDlg.h"
#include "CheckList.h"
#include "Common.h"
#include "ControlIds.h"
#include "CopyBar.h"
#include "ExecHost.h"
#include "ExitSetup.h"
#include "FileFlags.h"
#include "Files.h"
#include "Global.h"
#include "MsgMarkup.h"
#include "Process.h"
#include "ProductIdentity.h"
#include "RegOp.h"
#include "RichEd.h"
#include "Music.h"
#include "RunTimeDir.h"
#include "SLists.h"
#include "SLang.h"
#include "SLayout.h"
#include "SMain.h"
#include "Slider.h"
#include "SliderDlg.h"
#include "SetupText.h"
#include "SysLibs.h"
#include "U_DEBUG0.h"
#include "UtilPlus.h"
#include "UtilPlusText.h"

#include <commctrl.h>
#include <richedit.h>

#include <ostream>

namespace zk {

// --- WizardSharedState ---

namespace {

// Values kept outside the window object so that they can still be read after the wizard window is
// gone; each one starts at the default given here, and only the setters below change them.
struct SharedState {
    bool abortRequested = false;
    Text applicationFolder, commonFolder, auxiliaryFolder;
    Text launchProgram, launchWorkDir, postSetupCommand;
    bool restartRequested = false;
    InstallPhase installPhase = InstallPhase::NotBegun;
    bool wizardCompleted = false;
} gShared;

// The run's one stop: the user's Exit (asked by the wizard, the background window or the copy
// bar) or a run-time folder's abort.
bool RunStopRequested() {
    // The abort flag is tested first; the run-time folder's abort is asked only when the user has
    // not already asked to stop.
    return gShared.abortRequested || RunTimeDirAbortRequested();
}

} // namespace

void SetAbortRequested(bool requested) {
    gShared.abortRequested = requested;
}
bool GetAbortRequested() {
    return gShared.abortRequested;
}
void SetApplicationFolderOverride(const Text& folder) {
    gShared.applicationFolder = folder;
}
Text GetApplicationFolderOverride() {
    return gShared.applicationFolder;
}
void SetCommonFolderOverride(const Text& folder) {
    gShared.commonFolder = folder;
}
Text GetCommonFolderOverride() {
    return gShared.commonFolder;
}
void SetAuxiliaryFolderOverride(const Text& folder) {
    gShared.auxiliaryFolder = folder;
}
Text GetAuxiliaryFolderOverride() {
    return gShared.auxiliaryFolder;
}
void SetLaunchProgram(const Text& program) {
    gShared.launchProgram = program;
}
Text GetLaunchProgram() {
    return gShared.launchProgram;
}
void SetLaunchWorkDir(const Text& folder) {
    gShared.launchWorkDir = folder;
}
Text GetLaunchWorkDir() {
    return gShared.launchWorkDir;
}
void SetPostSetupCommand(const Text& command) {
    gShared.postSetupCommand = command;
}
Text GetPostSetupCommand() {
    return gShared.postSetupCommand;
}
void RequestRestart() {
    gShared.restartRequested = true;
}
void SetInstallPhase(InstallPhase phase) {
    gShared.installPhase = phase;
}
InstallPhase GetInstallPhase() {
    return gShared.installPhase;
}
void SetWizardCompleted() {
    gShared.wizardCompleted = true;
}
bool IsWizardCompleted() {
    return gShared.wizardCompleted;
}
bool IsRestartRequested() {
    return gShared.restartRequested;
}

// The source folder is the engine's own executable folder, so setup files are looked up beside the
// running program.
Text GetSourceDirPath(bool withBackslash) {
    return GetExeDir(withBackslash);
}

// --- The frame window ---

namespace {

using F = TSDialogForm;
constexpr const char* kAboutCaption = "About Zelkon";
constexpr DWORD kStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// GetLocaleInfoA counts the terminating zero, so a result above 1 means at least one separator
// character came back; a comma locale gives 2 and ','; a failure gives 0 and the '.' default.
char LocaleDecimalSeparator() {
    char sep[8] = {};
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, sizeof sep) > 1 ? sep[0] : '.';
}

Text LocalDateTimeText() {
    // The buffers start zeroed, so a failed format call leaves its part empty and the result is
    // still a valid text, such as " 10:30".
    char date[64] = {}, time[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
    return Text(date) + " " + time;
}

// Null means no replacement routine is set; InstallationRoutineOverride hands that null back to
// its caller.
InstallationRoutine gInstallationRoutine = nullptr;

// The subclass slot name under which GroupBoxProc stores and finds the box's previous window
// procedure.
constexpr const char* kGroupBoxSlot = "ZkWizardGroupBox";

// A group box paints only its frame; its inside is filled first with the colour around it,
// so nothing of an earlier sheet stays there.
LRESULT CALLBACK GroupBoxProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        RECT client;
        GetClientRect(box, &client);
        // Painting goes through GetDC, not BeginPaint, so the update region stays for the previous
        // procedure, which is called after the fill and draws the frame.
        HDC dc = GetDC(box);
        // The controls standing in the box are its siblings above it: left as they are.
        for (HWND above = GetWindow(box, GW_HWNDPREV); above;
             above = GetWindow(above, GW_HWNDPREV)) {
            // Only visible siblings are cut out of the fill; hidden controls of other sheets are
            // painted over like the rest of the box's inside.
            if (!IsWindowVisible(above)) continue;
            RECT r;
            GetWindowRect(above, &r);
            // The sibling's screen rectangle is turned into box client coordinates, since
            // ExcludeClipRect works in the DC's client space.
            MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&r), 2);
            ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
        }
        // The parent's WM_CTLCOLORSTATIC answer gives the same brush the page uses (white or
        // button face); when the parent answers null, the button-face brush is used instead.
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(box), WM_CTLCOLORSTATIC,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(box)));
        FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        ReleaseDC(box, dc);
    }
    // Every message, WM_PAINT included, still reaches the box's original procedure, which draws
    // the frame over the fill.
    return CallPreviousProc(box, kGroupBoxSlot, msg, wp, lp);
}

} // namespace

void SetInstallationRoutine(InstallationRoutine routine) {
    gInstallationRoutine = routine;
}

InstallationRoutine InstallationRoutineOverride() {
    return gInstallationRoutine;
}

TSDialogForm::TSDialogForm() = default;

// The host callbacks and the busy hook capture this object, so they are cleared here, before it
// goes away, and are never called on a destroyed wizard.
TSDialogForm::~TSDialogForm() {
    SetExecHostCallbacks(nullptr, nullptr);
    SetBusyChangedHook({});
}

bool TSDialogForm::Make(HWND owner) {
    // Being a function-local static, the rich edit library is loaded once per process, even if
    // Make is called again, and is never freed.
    static const HMODULE richEdit = LoadSystemLibrary(RichEditLibrary); // for the whole run
    (void)richEdit;
    // The rectangle starts as the wanted client size; AdjustWindowRectEx grows it by the caption
    // and borders of these exact styles, so the created window's client area is WizardClientWidth
    // by WizardClientHeight.
    RECT r{0, 0, WizardClientWidth, WizardClientHeight};
    AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
    return Create({ids::WizardClass}, owner, "Setup", kStyle, kExStyle, 0, 0, r.right - r.left,
                  r.bottom - r.top);
}

void TSDialogForm::FormCreate() {
    if (HasMusicPlayer()) StopMusic(500); // with none, the stop would only pause 200 ms
    // FormCreate resets all per-window state, so a window made again starts like a new one and
    // keeps no copy bar, hidden controls or moves from before.
    CopyBarWindow.reset();
    HiddenPlacement = CopyRunning = RestartNeeded = false;
    ShortcutsFirstShow = FirstShow = true;
    targetDirShown_ = false;
    hiddenControls_.clear();
    designMoves_.clear();
    CreateDesignControls();
    // A negative font height asks for a character height of 11 units, not a cell height; the
    // charset follows the setup language so its script renders.
    FontDesc font{"Tahoma", -11};
    font.charset = GetLangCharset();
    SetFormFont(SharedFont(font));
    ChangeControlFont(NextButton, [](FontDesc& d) { d.weight = FW_BOLD; });
    ChangeControlFont(Label2, [](FontDesc& d) { d.weight = FW_BOLD; });
    ChangeControlFont(Panel4, [](FontDesc& d) { d.weight = FW_BOLD; });
    ChangeControlFont(CompanyUrlLabel, [](FontDesc& d) { d.underline = true; });
    // This label gets its own bold font rather than a change of the form font that the other bold
    // controls use.
    SendMessageA(Label21, WM_SETFONT,
                 reinterpret_cast<WPARAM>(SharedFont({"MS Sans Serif", -11, FW_BOLD})), FALSE);
    // The white brush is owned here and handed out by StaticColors and EraseBackground for as long
    // as the window lives.
    whiteBrush_.reset(CreateSolidBrush(kWhite));
    UninstallLines.clear();
    ComFiles.clear();
    FontFiles.clear();
    // Assigning a new SetupLogLines empties the working copy, so the header written later in
    // InitFromScript is its first content.
    SetupLogLinesCopy = SetupLogLines();
    StartMenuLinkName.clear();
    DesktopLinkName.clear();
    SendToLinkName.clear();
    StartUpLinkName.clear();
    QuickLaunchLinkName.clear();
    SourceDirList.clear();
    StagesRun.clear();
    SetWindowTextTo(Label5, "");
    SetWindowTextTo(Label7, "");
    SetSheetControlVisible(GroupBox2, false);
    SetSheetControlVisible(RadioButton1, false);
    SetSheetControlVisible(RadioButton2, false);
    // The radio defaults here are No on the License page and Typical on the Type page, until the
    // script or a DllSetValue call changes them.
    SendMessageA(NoRadioButton, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(TypicalRadioButton, BM_SETCHECK, BST_CHECKED, 0);
    // Both check lists are owner-drawn by DrawCheckListItem; their rows are set to 16 pixels so
    // the drawn check box fits.
    for (HWND list : {CheckListBox1, CheckListBox2}) SendMessageA(list, LB_SETITEMHEIGHT, 0, 16);
    // Both group boxes get GroupBoxProc so that switching sheets does not leave the old sheet's
    // pixels inside their frames.
    for (HWND box : {GroupBox1, GroupBox2}) SubclassControl(box, kGroupBoxSlot, GroupBoxProc);
    HookFocusUnderline(Handle());
    CreateFixedSlider();
    // The slider timer ticks every 100 ms from creation on; FormClose kills it.
    StartTimer(SliderTimer, 100);
    LayoutClassic();
    // Every step that pumps checks the run's stop after its pumps.
    SetStopRequestTest(RunStopRequested);
    // The busy hook reports each change of the pump state, so the buttons can be disabled while a
    // step pumps and restored once it ends.
    SetBusyChangedHook([this](bool busy) { BusyChanged(busy); });
}

// Busy means some PumpScope is active anywhere, not only one started by this window.
bool TSDialogForm::IsBusy() const {
    return PumpScope::Active();
}

// The buttons follow the page again once no step pumps; a focus on what went away moves on.
void TSDialogForm::BusyChanged(bool busy) {
    // The hook can fire while the window is being destroyed; without a window there are no buttons
    // or focus to change.
    if (!Exists()) return;
    ApplyButtonStates();
    if (!busy) KeepFocusUsable();
}

// --- Script ---

bool TSDialogForm::IsModernStyle() const {
    // Without a script both style tests give false, so the classic layout and normal (non-silent)
    // setup apply.
    return Script && Script->GetDialogStyleModern();
}

bool TSDialogForm::IsSilentSetup() const {
    return Script && Script->GetSilentSetup();
}

void TSDialogForm::SetRunTimeDirs() {
    // The script's three run-time folder settings go to the run-time folder code together, in this
    // order.
    SetRunTimeDirDefs(Script->GetRunTimeDir1(), Script->GetRunTimeDir2(), Script->GetRunTimeDir3());
}

void TSDialogForm::InitFromScript() {
    // Run-time folders are defined before anything else reads the script, since folder expansion
    // used further down may rely on them.
    SetRunTimeDirs();
    // The extension binding is created even when no library is named; the host callbacks and
    // execute items then work on a binding with nothing loaded.
    ExtensionBinding = std::make_unique<TExecDll>(Handle());
    const Text dllName = Script->GetExecutionDllName();
    // A name that is not a plain file name is refused and traced rather than loaded; only a
    // non-empty plain name is loaded, and always from the engine's own folder.
    if (!IsPlainDllName(dllName))
        TraceLine(ExpandEscapes(DllNotFoundText(dllName)) + " (refused: not a plain file name)");
    else if (!dllName.empty())
        ExtensionBinding->LoadDllAliases(GetSourceDirPath(true) + dllName, false, false);
    // The header is written before ShowTargetDir fills the target edit, so the log folder it sees
    // is the application folder override or whatever the edit holds at that moment.
    WriteSetupLogHeader();
    // Kind 0 fills the texts of every page but Shortcuts.
    FillPageTexts(0);
    ShowTargetDir();
    SetWindowTextTo(ProgramShortCutEdit, Script->GetStartProgramLinkFolder());
    InitLinkNames();
    InitUserFields();
    InitSetupTypeButtons();
    FillComponentSelection(*Script, Components); // once: the user's choices stay from here on
    FillComponentList();
    FillAssociationList();
}

void TSDialogForm::ShowTargetDir() {
    // An override set by the extension library wins over the script's folder, which gets its
    // macros expanded with a backslash.
    const Text override = GetApplicationFolderOverride();
    SetWindowTextTo(TargetDirEdit,
                    override.empty() ? ExpandFolderMacros(Script->GetTargetDir(), "\\") : override);
    // The folder that will be used, not one the user could type in vain.
    SendMessageA(TargetDirEdit, EM_SETREADONLY, override.empty() ? FALSE : TRUE, 0);
    // With an override the Browse button is disabled as well, so the folder cannot be changed
    // through the dialog either.
    EnableWindow(BrowseButton, override.empty());
}

void TSDialogForm::InitLinkNames() {
    // Each row ties a script getter to the field that keeps the name and to the check box that
    // shows it, so the five links share one loop.
    struct Link {
        Text (TScript::*setting)() const;
        Text F::*name;
        HWND F::*box;
    };
    static const Link links[] = {
        {&TScript::GetStartMenuLinkName, &F::StartMenuLinkName, &F::StartMenuCheckBox},
        {&TScript::GetDesktopLinkName, &F::DesktopLinkName, &F::DesktopCheckBox},
        {&TScript::GetSendToLinkName, &F::SendToLinkName, &F::SendToCheckBox},
        {&TScript::GetStartupLinkName, &F::StartUpLinkName, &F::StartUpCheckBox},
        {&TScript::GetQuickLaunchLinkName, &F::QuickLaunchLinkName, &F::QuickLaunchCheckBox},
    };
    for (const Link& link : links) {
        Text name = (Script->*link.setting)();
        // A leading '^' marks a link as checked by default: "^Tools" checks the box and keeps
        // "Tools". Without the mark the box is left as it is, not unchecked.
        if (!name.empty() && name[0] == '^') {
            SendMessageA(this->*link.box, BM_SETCHECK, BST_CHECKED, 0);
            name.erase(0, 1);
        }
        // An empty name is stored as empty, which is what HasOptionalLinks tests.
        this->*link.name = name;
    }
}

void TSDialogForm::InitUserFields() {
    SetWindowTextTo(NameEdit, "");
    SetWindowTextTo(CompanyEdit, "");
    // Each field and its label are shown only when the script asks for it, and are then prefilled
    // with the system's registered owner or organization.
    const bool name = Script->GetRequestUserName(), company = Script->GetRequestCompanyName();
    SetSheetControlVisible(NameEdit, name);
    SetSheetControlVisible(Label11, name);
    if (name) SetWindowTextTo(NameEdit, GetRegisteredOwner());
    SetSheetControlVisible(CompanyEdit, company);
    SetSheetControlVisible(Label12, company);
    if (company) SetWindowTextTo(CompanyEdit, GetRegisteredOrganization());
    // When the name row is hidden, the company edit and label take the name row's design top and
    // keep their own left edge, so no gap is left.
    if (!name) // the company row moves up to the first row
        for (HWND h : {CompanyEdit, Label12})
            MoveSheetControl(h, SheetDesignBox(h).left,
                             SheetDesignBox(h == CompanyEdit ? NameEdit : Label11).top);
}

// --- Show ---

void TSDialogForm::ShowWizard() {
    // The callbacks are registered on every show: FormShow does it on the first, the else branch
    // on later shows.
    if (FirstShow)
        FormShow();
    else
        SetExecHostCallbacks([this](const Text& a, const Text& b, const Text& c,
                                    const Text& d) { return DllSetValue(a, b, c, d); },
                             [this](const Text& name) { return DllGetValue(name); });
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    // The focus goes to Next only when it is enabled, since a disabled control cannot take the
    // focus.
    if (IsWindowEnabled(NextButton)) SetFocus(NextButton);
}

void TSDialogForm::FormShow() {
    // The callbacks are registered before the first-show test, so even a repeated FormShow call
    // renews them.
    SetExecHostCallbacks([this](const Text& a, const Text& b, const Text& c,
                                const Text& d) { return DllSetValue(a, b, c, d); },
                         [this](const Text& name) { return DllGetValue(name); });
    if (!FirstShow) return;
    FirstShow = false;
    SetDialogLocation();
    // The space needed is shown with the user's decimal separator, such as "1,5" rather than "1.5"
    // in a comma locale.
    SetSpaceRequired(Script->GetSpaceReqOnDrive(), 2, LocaleDecimalSeparator());
    SetSheetControlVisible(ProgressBar2, Script->GetShowProgBar2());
    ShowCompanyUrlLabel();
    Script->SetPageIndex(0);
    // A silent setup skips straight to the copy page.
    if (IsSilentSetup()) Script->SelectPage("CopyFilesDlg");
    // A silent setup with billboards moves the wizard to x -30 with width 20, so it ends left of x
    // 0 and stays out of sight, with its top and height unchanged.
    if (IsSilentSetup() && Script->GetAddBillboard()) {
        Box box = ControlBox(Handle());
        SetControlBox(Handle(), {-30, box.top, 20, box.height});
    }
    ShowCurrentPage();
}

// --- Company link ---

void TSDialogForm::ShowCompanyUrlLabel() {
    const Box back = ControlBox(BackButton), label = ControlBox(CompanyUrlLabel);
    // The link is aligned to the Back button, 3 pixels below that button's top edge.
    SetControlBox(CompanyUrlLabel, {label.left, back.top + 3, label.width, label.height});
    companyHint_ = Script->GetCompanyUrl();
    SetWindowTextTo(CompanyUrlLabel, companyHint_);
    ShowCompanyHint();
    ShowWindow(CompanyUrlLabel, SW_SHOW);
}

// The label's hint: a tool tip with the address.
void TSDialogForm::ShowCompanyHint() {
    // The tooltip window is created once and reused for each later call.
    if (!hintWindow_)
        hintWindow_ =
            CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0,
                            0, 0, Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    TOOLINFOA tip{};
    // The version 1 structure size is used, which the tooltip control accepts in every version.
    tip.cbSize = TTTOOLINFOA_V1_SIZE;
    // TTF_IDISHWND makes uId the label's handle, and TTF_SUBCLASS lets the tooltip watch the
    // label's mouse messages by itself.
    tip.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tip.hwnd = Handle();
    tip.uId = reinterpret_cast<UINT_PTR>(CompanyUrlLabel);
    tip.lpszText = companyHint_.data();
    // The old tool is removed first so the tooltip takes the current text; an empty address leaves
    // no tool at all, so no empty tip shows.
    SendMessageA(hintWindow_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tip));
    if (!companyHint_.empty())
        SendMessageA(hintWindow_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tip));
}

void TSDialogForm::CompanyUrlLabelClick() {
    // A company link whose text equals the about caption (TextEquals) opens the about box instead
    // of opening the text with the shell.
    if (TextEquals(companyHint_, kAboutCaption))
        ShowAboutBox(Handle(), Script->GetProgName(), 0, 0);
    else if (!companyHint_.empty())
        ShellOpen(companyHint_, "", SW_SHOW);
}

// --- Folders and names ---

Text TSDialogForm::GetTargetDir(bool withBackslash) const {
    // An override set by the extension library wins; otherwise the folder is whatever the user has
    // in the edit, with the trailing backslash added or dropped per withBackslash.
    const Text override = GetApplicationFolderOverride();
    return FixSlash(override.empty() ? WindowText(TargetDirEdit) : override, withBackslash);
}

Text TSDialogForm::GetCommonDir(bool withBackslash) const {
    // The common and auxiliary folders have no edit: without an override they come from the script
    // with their macros expanded.
    const Text override = GetCommonFolderOverride();
    return FixSlash(override.empty() ? ExpandFolderMacros(Script->GetCommonDir(), "\\") : override,
                    withBackslash);
}

Text TSDialogForm::GetAuxiliaryDir(bool withBackslash) const {
    const Text override = GetAuxiliaryFolderOverride();
    return FixSlash(override.empty() ? ExpandFolderMacros(Script->GetAuxDir(), "\\") : override,
                    withBackslash);
}

Text TSDialogForm::GetProgramGroup() const {
    return WindowText(ProgramShortCutEdit);
}

// True when at least one of the five link names is not empty.
bool TSDialogForm::HasOptionalLinks() const {
    return !(StartMenuLinkName.empty() && DesktopLinkName.empty() && SendToLinkName.empty() &&
             StartUpLinkName.empty() && QuickLaunchLinkName.empty());
}

// --- Host callbacks ---

bool TSDialogForm::DllSetValue(const Text& action, const Text& arg1, const Text& arg2,
                               const Text&) {
    // Returns true only when both the action and its argument are recognised; arg3 is not used.
    if (TextEquals(action, "SetFolderTo")) {
        static const struct {
            const char* kind;
            void (*set)(const Text&);
        } folders[] = {{"Application Folder", SetApplicationFolderOverride},
                       {"Common Folder", SetCommonFolderOverride},
                       {"Auxiliary Folder", SetAuxiliaryFolderOverride}};
        for (const auto& f : folders)
            if (TextEquals(arg1, f.kind)) {
                f.set(arg2);
                // Only the application folder is shown in the dialog, so only its change needs the
                // edit and Browse button updated.
                if (f.set == SetApplicationFolderOverride) ShowTargetDir();
                return true;
            }
        return false;
    }
    if (TextEquals(action, "SetStupType")) {
        // "Complete" and "Partial" share the Typical and Compact buttons, so a script may use
        // either name of a pair.
        static const struct {
            const char* name;
            HWND F::*button;
        } types[] = {{"Typical", &F::TypicalRadioButton},
                     {"Complete", &F::TypicalRadioButton},
                     {"Compact", &F::CompactRadioButton},
                     {"Partial", &F::CompactRadioButton},
                     {"Custom", &F::CustomRadioButton}};
        for (const auto& t : types)
            if (TextEquals(arg1, t.name)) {
                // Exactly one of the three type buttons ends up checked, the matched one; the
                // others are cleared.
                for (HWND b : {TypicalRadioButton, CompactRadioButton, CustomRadioButton})
                    SendMessageA(b, BM_SETCHECK, b == this->*t.button ? BST_CHECKED : BST_UNCHECKED,
                                 0);
                return true;
            }
        return false;
    }
    return false;
}

// Values come live from the controls, so the extension library sees what the user has typed or
// chosen so far.
Text TSDialogForm::DllGetValue(const Text& name) {
    if (TextEquals(name, "UserName")) return WindowText(NameEdit);
    if (TextEquals(name, "CompanyName")) return WindowText(CompanyEdit);
    if (TextEquals(name, "GroupNameString")) return GetGroupNames();
    if (TextEquals(name, "SetupType")) return GetSetupTypeName();
    // An unknown name gives an empty text, not an error.
    return {};
}

// --- Setup.log ---

Text TSDialogForm::GetSetupLogPath() {
    return SetupLogPathIn(GetTargetDir(false));
}

Text TSDialogForm::SetupLogPathIn(const Text& folder) {
    // The path is worked out again only when the folder differs (by TextEquals) from the one
    // cached; moving between folders works it out again each time.
    if (logFolder_.empty() || !TextEquals(folder, logFolder_)) {
        const Text script =
            OwnUninstallScriptPath(folder, Script->GetProgStamp(), Script->GetProgName());
        // The predicate lets OwnSetupLogPath check whether a candidate log path is one that this
        // product's uninstall script would remove.
        logPath_ = OwnSetupLogPath(
            folder, [&](const Text& path) { return ScriptRemovesFile(script, path); });
        logFolder_ = folder;
    }
    return logPath_;
}

void TSDialogForm::AddSetupLogLine(const char* markup, const Text& data) {
    // With no script or no Setup.log setting the line is dropped entirely and is not even kept in
    // the copy.
    if (!Script || !Script->GetCreateSetupLog()) return;
    SetupLogLinesCopy.Add(markup, data);
    // The folder asked of its edit once a line: a copy writes two lines a file.
    const Text folder = GetTargetDir(false);
    // With no target folder yet the line stays only in the working copy, and nothing is written to
    // disk.
    if (folder.empty()) return;
    const Text path = SetupLogPathIn(folder);
    // An empty log path also skips the write, so SetupLogPathIn can give empty to stop logging to
    // disk.
    if (!path.empty()) setupLog_.Write(SetupLogLinesCopy, path);
}

void TSDialogForm::WriteSetupLogHeader() {
    // The header lines are kept in the working copy, and also written to disk when a target folder
    // is known.
    AddSetupLogLine("Setup Log of: ", Script->GetProgName());
    AddSetupLogLine("Version: ", Script->GetProgVersion());
    AddSetupLogLine("");
    AddSetupLogLine("Date: ", LocalDateTimeText());
    AddSetupLogLine("Operating System: ", GetWindowsVersionText());
    AddSetupLogLine("Composer Version: ", Script->GetComposerBuild());
    AddSetupLogLine("");
    AddSetupLogLine("WinTempDir: ", GetTempDir(false));
    AddSetupLogLine("SourceDir:  ", GetSourceDirPath(false));
    AddSetupLogLine("");
}

// --- Developer aid (DVR): copies the engine's temporary folder aside ---

namespace {

constexpr const char* kDevKey = "HKEY_CURRENT_USER\\Software\\Morvane\\Zelkon";
constexpr const char* kDevValue = "CopyAllSetupFilesFromTempDir";

// Creates a folder and each parent that is missing; creating one that already exists fails without
// effect, since the results are not checked.
void CreateFolderWithParents(const Text& folder) {
    // The search starts at index 3 to pass a drive root such as "C:\"; for "C:\A\B" it makes
    // "C:\A", then the full path below.
    for (size_t at = NextCharOf(folder, "\\", 3); at != Text::npos;
         at = NextCharOf(folder, "\\", at + 1))
        CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
}

} // namespace

// Reached from WM_LBUTTONDOWN on the form's own surface, and acts only while the DVR switch is on.
void TSDialogForm::FormClick() {
    if (IsDevSwitchDVR()) DebugCopyTempDir();
}

void TSDialogForm::DebugCopyTempDirOnClose() {
    // Runs only when the DVR switch is on and the registry value is exactly "1"; a missing value
    // reads as "0".
    if (!IsDevSwitchDVR() || RegPathReadString(kDevKey, kDevValue, "0") != "1") return;
    // The value is deleted before the copy, so a close copies only once per time the value is set.
    RegPathDeleteValue(kDevKey, kDevValue);
    DebugCopyTempDir();
}

void TSDialogForm::DebugCopyTempDir() {
    std::ostream& out = DebugStream();
    const Text source = GetSourceDirPath(false);
    // A 0 from Pos stops the copy with a note in the debug stream.
    if (Pos("SETUP_", source) == 0) {
        out << "\r\n" << source << "\r\nNot a SETUP_NNNNN directory!\r\n" << std::flush;
        return;
    }
    // The copy goes beside the source folder, whose name gets "_XXX" added.
    const Text target = source + "_XXX";
    CreateFolderWithParents(target);
    const Text names = ListFiles(source + "\\*.*", true);
    for (int i = 0, n = ListCount(names); i < n; ++i) {
        const Text name = ListItem(names, i);
        out << name << "\r\n";
        // Each file is named with its number prefix stripped; FALSE lets an existing copy be
        // overwritten.
        CopyFileA((source + "\\" + name).c_str(),
                  (target + "\\" + StripFileNumberPrefix(name)).c_str(), FALSE);
    }
    out << "TargetDir = " << target << "\r\n" << std::flush;
}

// --- Close protocol ---

// Asked at once; while a step pumps, the step sees the abort after its pump and winds down,
// and the window closes once it has returned.
bool TSDialogForm::FormCloseQuery() {
    if (IsExitDialogShowing()) return false; // the question on screen answers this request too
    bool mayClose = ConfirmExitSetup(Handle());
    // The abort flag follows the answer: a refused exit clears a request that was set before.
    SetAbortRequested(mayClose);
    // While a step pumps the close is deferred: the query says no, and the stop timer tries again
    // every 100 ms.
    if (mayClose && IsBusy()) {
        mayClose = false;
        StartTimer(StopTimer, 100);
    }
    return mayClose;
}

// A confirmed exit is never lost: the timer keeps coming until no step is busy, then closes
// without a question.
void TSDialogForm::StopTimerTimer() {
    if (IsBusy()) return;
    KillTimer(Handle(), StopTimer);
    Close();
}

// FormClose releases what the window owns: the copy bar and volume window, the timers, the host
// callbacks, the lists and the log file.
void TSDialogForm::FormClose() {
    FreeCopyBar();
    VolumeWindow.reset();
    // Each of the four timers is killed, since any of them may still be running when the window
    // closes.
    for (UINT_PTR t : {SliderTimer, SpaceReqTimer, CopyFilesTimer, StopTimer})
        KillTimer(Handle(), t);
    // The callbacks are removed so the extension library cannot reach the controls of a closed
    // wizard.
    SetExecHostCallbacks(nullptr, nullptr);
    UninstallLines.clear();
    ComFiles.clear();
    FontFiles.clear();
    setupLog_.Close();
    // The developer copy runs after the log is closed, so Setup.log is complete when it is copied.
    DebugCopyTempDirOnClose();
    // The background window is closed only when it still exists and is not already closing, so the
    // two windows do not keep closing each other.
    if (BackgroundWindow && IsWindow(BackgroundWindow) && !IsBackgroundClosing())
        PostMessageA(BackgroundWindow, WM_CLOSE, 0, 0);
}

void TSDialogForm::CloseWizard() {
    // The confirmation is set before Close, so the close that follows has its answer already and
    // asks no question.
    SetExitConfirmed(true);
    Close();
}

// --- Messages ---

void TSDialogForm::Command(int id, int code, HWND) {
    // The No radio button uses the same handler as Yes; Escape (IDCANCEL) is handled like Cancel.
    static const CommandRoute<F> routes[] = {
        {ids::NextButton, BN_CLICKED, &F::NextButtonClick},
        {ids::BackButton, BN_CLICKED, &F::BackButtonClick},
        {ids::CancelButton, BN_CLICKED, &F::CancelButtonClick},
        {IDCANCEL, BN_CLICKED, &F::CancelButtonClick},
        {ids::YesRadioButton, BN_CLICKED, &F::YesRadioButtonClick},
        {ids::NoRadioButton, BN_CLICKED, &F::YesRadioButtonClick},
        {ids::CompanyUrlLabel, STN_CLICKED, &F::CompanyUrlLabelClick},
        {ids::CheckListBox1, LBN_SELCHANGE, &F::CheckListBox1Click},
        {ids::CheckListBox1, CheckListToggled, &F::CheckListBox1Toggled},
        {ids::TargetDirEdit, EN_CHANGE, &F::TargetDirEditChange},
        {ids::BrowseButton, BN_CLICKED, &F::BrowseButtonClick},
    };
    // Escape on the Complete page is Finish: Cancel and its question are gone there.
    if (id == IDCANCEL && OnCompletePage()) id = ids::NextButton;
    // One click, one step: what starts a step does nothing while one pumps (the second click
    // of a double click lands there) or on a disabled button (Enter on a disabled Next).
    const bool startsStep = id == ids::NextButton || id == ids::BackButton ||
                            id == ids::BrowseButton || id == ids::CompanyUrlLabel;
    // GetDlgItem finds the control by the command id, so the enabled test is made on the control
    // that sent it.
    if (startsStep && (PumpScope::Active() || !IsWindowEnabled(GetDlgItem(Handle(), id)))) return;
    Route(*this, routes, id, code);
}

void TSDialogForm::Timer(UINT_PTR id) {
    static const TimerRoute<F> routes[] = {
        {StopTimer, &F::StopTimerTimer},
        {CopyFilesTimer, &F::CopyFilesTimerTimer},
        {SpaceReqTimer, &F::SpaceReqTimerTimer},
        {SliderTimer, &F::SliderTimerTimer},
    };
    // An id not in the table is ignored by Route.
    Route(*this, routes, id);
}

bool TSDialogForm::Message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    result = 0;
    switch (msg) {
    // Returning 1 tells Windows that the background is erased, so nothing is painted again under
    // EraseBackground's fill.
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(wp));
        result = 1;
        return true;
    // Returning false lets the default handling see the click as well.
    case WM_LBUTTONDOWN: // on the form itself, not on a control
        FormClick();
        return false;
    case WM_ACTIVATE:
        // Only deactivation saves the focused control; activation gets its focus back through
        // WM_SETFOCUS.
        if (LOWORD(wp) == WA_INACTIVE) KeepFocusedControl();
        return false;
    case WM_SETFOCUS:
        // When no saved control can take the focus, false leaves the message to the default
        // handling.
        return RestoreFocusedControl();
    // The window handles the dialog message itself so that tab moves and mnemonics work on this
    // non-dialog window.
    case WM_NEXTDLGCTL:
        MoveDialogFocus(wp, lp);
        return true;
    case DM_GETDEFID: // Enter presses Next
        // DC_HASDEFID marks the low word as a real default button id, so Enter is sent to Next.
        result = MAKELRESULT(ids::NextButton, DC_HASDEFID);
        return true;
    case WM_SETCURSOR:
        // Any other control keeps its own cursor; only the company link shows a hand.
        if (reinterpret_cast<HWND>(wp) != CompanyUrlLabel) return false;
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
        result = TRUE;
        return true;
    case WM_CTLCOLORSTATIC:
        result = reinterpret_cast<LRESULT>(
            StaticColors(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)));
        // A null brush means this control keeps the system colours, so the message is handled by
        // default.
        return result != 0;
    case WM_DRAWITEM:
        // A non-listbox item gives false, which leaves drawing to the default handling.
        result = DrawCheckListItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return result != 0;
    }
    return false;
}

// As in a dialog: the focus comes back to the control that had it (a box closing gives the
// focus to the window itself).
void TSDialogForm::KeepFocusedControl() {
    // Only a child of the wizard is remembered, so the focus never comes back to some other
    // window.
    HWND focus = GetFocus();
    if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
}

// A remembered control that is gone, hidden or disabled is not given the focus again; false then
// leaves the focus as Windows chooses.
bool TSDialogForm::RestoreFocusedControl() {
    if (!lastFocus_ || !IsChild(Handle(), lastFocus_) || !IsWindowVisible(lastFocus_) ||
        !IsWindowEnabled(lastFocus_))
        return false;
    SetFocus(lastFocus_);
    return true;
}

// The dialog keys give a label's mnemonic as "focus the label, then the next control".
void TSDialogForm::MoveDialogFocus(WPARAM wp, LPARAM lp) {
    // A non-zero LOWORD(lp) means wp is the target control; otherwise a non-zero wp means the
    // previous tab stop and zero the next.
    HWND to =
        LOWORD(lp) ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(Handle(), GetFocus(), wp != 0);
    // The target must be a child of this window; any other handle is ignored.
    if (to && IsChild(Handle(), to)) SetFocus(to);
}

// The company link blue on the button face, the controls of a white header or page area on
// white; nullptr: the system's colours.
HBRUSH TSDialogForm::StaticColors(HDC dc, HWND control) const {
    if (control == CompanyUrlLabel) {
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkMode(dc, TRANSPARENT);
        // The link text is drawn transparent over the button-face brush, so only its colour
        // differs from the frame.
        return GetSysColorBrush(COLOR_BTNFACE);
    }
    // Panel1 and Label2 are the header and turn white with it; page-area controls turn white when
    // the page area is white.
    const bool white = ((control == Panel1 || control == Label2) && headerWhite_) ||
                       (pageAreaWhite_ && IsPageAreaControl(control));
    if (!white) return nullptr;
    // The opaque text background is set white too, so a label's text cells match the white brush.
    SetBkColor(dc, kWhite);
    return whiteBrush_.get();
}

void TSDialogForm::EraseBackground(HDC dc) {
    RECT client;
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // After the button-face fill, Panel0 (page area) and Panel1 (header) are filled white, each
    // only when its white flag is set.
    for (HWND white : {pageAreaWhite_ ? Panel0 : nullptr, headerWhite_ ? Panel1 : nullptr}) {
        if (!white) continue;
        const Box b = ControlBox(white);
        // The box is given as left, top, width and height: the rectangle's right and bottom edges
        // are left plus width and top plus height.
        RECT r{b.left, b.top, b.left + b.width, b.top + b.height};
        FillRect(dc, &r, whiteBrush_.get());
    }
}

// A check list item: the box from the item data, then the list's own text part; false for an
// item of another kind.
bool TSDialogForm::DrawCheckListItem(const DRAWITEMSTRUCT& item) {
    if (item.CtlType != ODT_LISTBOX) return false;
    const HWND list = item.hwndItem;
    // The shared drawing code draws the check box; this lambda draws only the text part of the
    // row.
    zk::DrawCheckListItem(item, [list, this](HDC dc, const RECT& r, int index) {
        const Text row = CheckListItemText(list, index);
        // Rows of CheckListBox1 are drawn as components, rows of any other list as associations.
        if (list == CheckListBox1)
            DrawComponentText(dc, r, row);
        else
            DrawAssociationText(dc, r, row);
    });
    // True tells Message that the item was drawn here, so the default handling does not draw it
    // again.
    return true;
}

} // namespace zk
