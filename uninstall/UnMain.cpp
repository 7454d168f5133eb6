/*
 * Runs the uninstall behind a small window and walks the uninstall script's work lists in a fixed
 * order. `RemovalRun` holds one run's memo text, failure log and counters. Its `Perform` runs the
 * first execute pass, the stages in `kRemovalStages`, the last execute pass and the service files,
 * then the execution DLL, the Add/Remove entry and the own script. `TMainForm` loads the script
 * while the window is created. `Open` then calls `FormShow`, which starts a one-second timer. The
 * timer handler parses the work lists, runs the removal with hooks that tick the stage marks and
 * refresh the memo, and `FinishRun` shows the summary. The two flags at the top are shared with
 * the rest of the program through the accessor functions.
 */
#include "UnMain.h"

#include "AboutDlg.h"
#include "Common.h"
#include "ControlIds.h"
#include "Exec.h"
#include "ExecHost.h"
#include "Files.h"
#include "Global.h"
#include "MsgMarkup.h"
#include "Process.h"
#include "RegOp.h"
#include "RichEd.h"
#include "RunTimeDir.h"
#include "Scramble.h"
#include "SysLibs.h"
#include "U_DEBUG0.h"
#include "UtilPlus.h"
#include "ZMsgBox.h"

#include <shlobj.h>

namespace zk {

namespace {

// Set only through `SetUninstallDone`, which `FinishRun` calls after a completed run that owes no
// run again.
bool gUninstallDone = false;
// Written by `FinishRun` as "no counter shows a failure". It stays false when an execute item
// stopped the run.
bool gEverythingRemoved = false;

// One list of a stage: its memo header (none: it goes on under the previous one), the list,
// its handler and the counter its failures raise.
struct StageList {
    // Null: no header line is written, and the list's lines go on under the previous list's
    // header.
    const char* header;
    WorkList list;
    // Null (the folders stage): `Perform` writes the header only and processes nothing from the
    // list.
    ItemResult (*handler)(const RemovalContext&, const Text&);
    // Null: a failed item still reaches the memo and the log, but no counter is raised, so it
    // never makes `AnyFailed` true.
    int RemovalCounters::*counter;
};
struct RemovalStage {
    // Passed to `hooks.stageReached`. The window shows the mark control of that number, and
    // numbers outside 1..6 are ignored.
    int mark; // the stage label ticked off when the stage starts
    std::vector<StageList> lists;
};

// Stages 2 to 7; the execute stages 1 and 8 stand around them.
const RemovalStage kRemovalStages[] = {
    {1,
     {{"UNREGISTER_OCX_FILES", WorkList::Ocx, UnregisterOcxItem, nullptr},
      {"UNREGISTER_FONT_FILES", WorkList::Font, RemoveFontItem, nullptr},
      {"UNMARK_READONLY_FILES", WorkList::ReadOnly, ClearReadOnlyItem, nullptr},
      {"REMOVE SHARED FILES", WorkList::SharedFile, RemoveSharedFileItem,
       &RemovalCounters::files}}},
    {2, {{"REMOVE FILES", WorkList::File, RemoveFileItem, &RemovalCounters::files}}},
    {3, {{"REMOVE FOLDERS", WorkList::Count, nullptr, nullptr}}},
    {4,
     {{"REMOVE PROGRAM FOLDERS", WorkList::ForceFolder, ForceRemoveDirItem,
       &RemovalCounters::directories},
      {nullptr, WorkList::Folder, RemoveDirItem, &RemovalCounters::directories}}},
    {5,
     {{"REMOVE PROGRAM DIRECTORIES", WorkList::ForceDir, ForceRemoveDirItem,
       &RemovalCounters::directories},
      {nullptr, WorkList::Dir, RemoveDirItem, &RemovalCounters::directories}}},
    {6,
     {{"REMOVE REGISTRY KEYS", WorkList::RegKey, RemoveRegKeyItem, &RemovalCounters::registry},
      {"REGISTRY OP", WorkList::RegistryOp, UndoRegistryOpItem, &RemovalCounters::registry},
      {"INI FILE OP", WorkList::IniFileOp, UndoIniFileOpItem, &RemovalCounters::iniFile},
      // After the keys: a section or file the installation made may be empty by then.
      {nullptr, WorkList::EmptyIniSection, RemoveEmptyIniSectionItem, &RemovalCounters::iniFile},
      {nullptr, WorkList::EmptyIniFile, RemoveEmptyIniFileItem, &RemovalCounters::iniFile},
      {nullptr, WorkList::WithdrawLayer, WithdrawLayerItem, &RemovalCounters::iniFile},
      {"ENVIRONMENT OP", WorkList::EnvironmentOp, UndoEnvironmentOpItem, nullptr},
      {"ASSOCIATE OP", WorkList::Association, UndoAssociationItem, &RemovalCounters::association},
      {"OPEN WITH OP", WorkList::OpenWith, UndoOpenWithItem, &RemovalCounters::association},
      // Last: the rows and keys above have emptied them. The keys the product made lie below
      // the ones it found there and holds a layer on, never above them.
      {"REMOVE EMPTY REGISTRY KEYS", WorkList::EmptyRegKey, RemoveEmptyRegKeyItem,
       &RemovalCounters::registry},
      {nullptr, WorkList::WithdrawKeyLayer, WithdrawKeyLayerItem, &RemovalCounters::registry}}},
};

// Written twice, once before each execute pass that stands around the stages.
constexpr const char* kExecuteHeader = "PERFORM EXECUTE OP";
// Shown as the link text when the script has no COMPANY_URL. `CompanyUrlLabelClick` compares the
// caption against it to choose the about box over opening a URL.
constexpr const char* kAboutCaption = "About Zelkon";
// Routed to `StartupTimerTimer` through `kTimers`.
constexpr UINT_PTR kStartupTimer = 1;
// Milliseconds waited with messages pumped after each stage, so the new mark and memo lines get
// painted.
constexpr DWORD kStagePause = 500;
// Client-area size; `Open` grows it to the outer frame with `AdjustWindowRectEx`.
constexpr int kClientWidth = 476, kClientHeight = 344;
// Also used when marks are mirrored for right-to-left text.
constexpr int kMarkSize = 13;
// Panel1 (the stage list) at 189, 84; its labels and marks are placed on the form directly.
constexpr int kPanelLeft = 189, kPanelTop = 84, kPanelWidth = 257;
// With the panel at 189, labels start at 221 and marks at 197.
constexpr int kLabelLeft = kPanelLeft + 32, kMarkLeft = kPanelLeft + 8;
// Passed to `StackRows` as the gap between stage rows.
constexpr int kLabelWidth = 193, kStageGap = 8; // a label's design width; 8 below the one above
// The column of the texts right of the side panel (RichEdit1's): a stage label's room.
constexpr int kTextLeft = 173, kTextRight = 173 + 289;

} // namespace

bool IsUninstallDone() {
    return gUninstallDone;
}

bool IsEverythingRemoved() {
    return gEverythingRemoved;
}

// One-way: nothing in this file clears the flag again.
void SetUninstallDone() {
    gUninstallDone = true;
}

// The file check runs once, on the first call. Creating or deleting the file later does not change
// the answer for this process.
bool IsTestMode() {
    static const bool testMode = GetFileAttributesA("C:\\Setup.tst") != INVALID_FILE_ATTRIBUTES;
    return testMode;
}

// Both the journal and `TakeOwnLast` work with this path; `MakeRemovalContext` derives `ownScript`
// from the same engine path.
Text GetUninstallScriptPath() {
    return ScriptPathOfEngine(GetExeName());
}

// `LogButtonClick` writes this file and `FormClose` deletes it.
Text GetUninstallLogPath() {
    return GetExeDir(true) + "UnInstall.log";
}

// --- RemovalRun ---

RemovalRun::RemovalRun(const UninstallWorkLists& lists, const RemovalContext& context,
                       TExecDll* binding)
    : lists_(lists), context_(context), binding_(binding) {}

// Each header line ends in CR LF, because the multi-line edit control breaks lines only on that
// pair.
void RemovalRun::AddMemoHeader(const char* title) {
    for (const Text& line : MemoHeaderLines(title)) memo_ += line + "\r\n";
}

// An unreported result only leaves a "Kept:" trace line. A reported one gets a memo line, and a
// reported failure also gets a log line and a trace of the item and its reason.
void RemovalRun::ReportItemResult(const Text& item, const ItemResult& result) {
    if (!result.reported) {
        TraceLine("Kept: " + item + (result.reason.empty() ? "" : " (" + result.reason + ")"));
        return;
    }
    memo_ += MemoItemLine(item, result.success) + "\r\n";
    if (result.success) return;
    log_ += LogLine(item);
    TraceLine(item);
    if (!result.reason.empty()) TraceLine("  " + result.reason);
}

// The counter rises only for a reported failure with a non-null counter. `restart` rises for any
// result flagged at-restart, even a successful one such as a file queued for deletion at the next
// start.
void RemovalRun::HandleItem(const Text& item, Handler handler, int RemovalCounters::*counter) {
    const ItemResult result = handler(context_, item);
    if (result.reported && !result.success && counter) ++(counters_.*counter);
    if (result.atRestart) ++counters_.restart;
    ReportItemResult(item, result);
}

// The entry and the script go after everything else the script names: until then a run
// stopped anywhere can be run again from the entry. Not while a run again is owed.
void RemovalRun::TakeOwnLast() {
    // Without a journal, `RemoveRegKeyItem` already deleted entry keys in stage 6. With one, they
    // were deferred to this point.
    if (context_.journal)
        for (const Text& item : LongestFirst(lists_[WorkList::RegKey]))
            if (IsEntryItem(item)) HandleItem(item, RemoveEntryItem, &RemovalCounters::registry);
    // The own script is matched by canonical path among the file items. When it is not listed, or
    // its path is empty, nothing more happens here.
    const TextList& files = lists_[WorkList::File];
    const auto own = std::find_if(files.begin(), files.end(), [&](const Text& item) {
        return TextEquals(CanonicalizePath(item), context_.ownScript);
    });
    if (own == files.end() || context_.ownScript.empty()) return;
    // The journal was opened on the script's path, so it is closed before that file can be
    // deleted.
    if (context_.journal) context_.journal->Close();
    // Checked after the entry items, which `RemoveEntryItem` also keeps while a run again is owed.
    // Script and entry then stay together.
    if (RerunOwed()) {
        TraceLine("Kept: " + *own + " (for the uninstall run again)");
        return;
    }
    // The lambda captures nothing, so it converts to the plain `Handler` function pointer.
    HandleItem(
        *own,
        [](const RemovalContext& ctx, const Text&) {
            // A script already gone counts as done, not as a failure.
            if (!IsExistingFile(ctx.ownScript)) return ItemResult{true, true, "not found"};
            if (!DeleteFileA(ctx.ownScript.c_str()))
                return ItemResult{false, true, "delete failed, error " + IntToStr(GetLastError())};
            return ItemResult{true, true, "deleted, last"};
        },
        &RemovalCounters::files);
}

// The product's renames among the next start's go, each noted first: a run stopped after
// finds the moves aside they held in its journal, and still knows they never happened. One
// that cannot be noted stays for the next start (its move has not happened either).
void RemovalRun::TakePendingRenames(const TextList& files) {
    // Renames an earlier, stopped run took out are copied into `renamesTaken` first. `MovedTo`
    // then treats their kept names as never moved.
    RunJournal* journal = context_.journal;
    PendingRenames& taken = context_.renamesTaken;
    if (journal && !journal->Earlier().renames.empty()) {
        for (const auto& [from, to] : journal->Earlier().renames) taken.push_back({from, to});
        TraceLine(IntToStr(static_cast<int>(taken.size())) +
                  " renames taken out by the earlier run: their moves never happened");
    }
    // Each dropped rename is written to the journal before the queue is rewritten. If any note
    // fails, the callback returns false and the queue stays as it was. Without a journal the
    // callback allows the drop unnoted.
    TraceLine(DropPendingRenamesOf(files, CurrentPendingRenamePlace(), &taken,
                                   [journal](const PendingRenames& renames) {
                                       if (!journal) return true;
                                       for (const PendingRename& r : renames)
                                           if (!journal->Note(RenameTakenLine(r.from, r.to)))
                                               return false;
                                       return true;
                                   }));
}

// Every item is handled; unlike the execute list, an exit request does not cut this loop short.
void RemovalRun::ProcessListLongestFirst(const TextList& list, Handler handler,
                                         int RemovalCounters::*counter) {
    for (const Text& item : LongestFirst(list)) HandleItem(item, handler, counter);
}

// `RunExecuteItem` can set `exitRequest_` through its reference argument. The loop then stops
// before the next item, and the item that asked is still reported.
void RemovalRun::ProcessExecuteList(int stage) {
    for (const Text& item : lists_[WorkList::Execute]) {
        if (exitRequest_) break;
        Text log; // discarded: the memo and the failure log show the item itself
        const bool success = RunExecuteItem(binding_, item, stage, exitRequest_, log);
        // `reported` is always true here, so a failure always counts and always reaches the log.
        const ItemResult result{success, true, success ? "" : "failed"};
        if (result.reported && !result.success) ++counters_.execute;
        ReportItemResult(item, result);
    }
}

// The guard makes every key deletion in the run refuse protected keys. `GuardEnd`'s destructor
// removes it on each return path, the early `false` returns included.
bool RemovalRun::Perform(const RemovalHooks& hooks, const Text& executionDllPath) {
    // Every key deletion of the run keeps to the shared-key rule, the rows', the Open With
    // verbs' and the execute items' too.
    SetRegKeyDeleteGuard([](const Text& key) {
        if (!IsProtectedRegistryKey(key)) return true;
        TraceLine("DeleteRegKey(" + key + ") refused: shared or top-level key");
        return false;
    });
    struct GuardEnd {
        ~GuardEnd() { SetRegKeyDeleteGuard(nullptr); }
    } guardEnd;
    AddMemoHeader(kExecuteHeader);
    ProcessExecuteList(kUninstallStartStage);
    // A stop in the first pass skips the stages, the service files and everything after them.
    if (exitRequest_) return false;
    // A staged replacement goes with the files: its rename at the next start must go first.
    // Not a file an earlier, stopped run left to the next start: that deletion stays queued.
    TextList files = lists_[WorkList::File];
    if (context_.journal && !context_.journal->Earlier().files.empty())
        std::erase_if(files, [&](const Text& item) {
            return context_.journal->Earlier().FileDone(CanonicalizePath(item));
        });
    TakePendingRenames(files);
    // Each stage reports its mark before its lists and calls `stageDone` after them. The folders
    // stage (mark 3) only writes its header.
    for (const RemovalStage& stage : kRemovalStages) {
        if (hooks.stageReached) hooks.stageReached(stage.mark);
        for (const StageList& s : stage.lists) {
            if (s.header) AddMemoHeader(s.header);
            if (s.handler) ProcessListLongestFirst(lists_[s.list], s.handler, s.counter);
        }
        if (hooks.stageDone) hooks.stageDone();
    }
    AddMemoHeader(kExecuteHeader);
    ProcessExecuteList(kUninstallEndStage);
    // Service files go even after a stop: the last execute stage was their last use.
    ProcessListLongestFirst(lists_[WorkList::ServiceFile], RemoveFileItem, &RemovalCounters::files);
    if (exitRequest_) return false;
    // The execution DLL goes only after a complete run, and is skipped when no DLL name was given
    // (empty path).
    if (!executionDllPath.empty())
        HandleItem(executionDllPath, RemoveFileItem, &RemovalCounters::files);
    TakeOwnLast();
    return true;
}

// --- TMainForm ---

namespace {

using F = TMainForm;
// SS_NOPREFIX shows '&' in script texts literally instead of as a mnemonic.
constexpr DWORD kLabelStyle = SS_LEFT | SS_NOPREFIX;
// Owner-drawn: `Message` paints these through `DrawStageMark`.
constexpr DWORD kMarkStyle = SS_OWNERDRAW;

// Label rows are 24 pixels apart, and each mark sits one pixel above its label, as
// `LayOutStageRows` keeps it. The entries with a trailing `true` are the controls that
// `FormCreate`, `ShowStageMark` and `FinishRun` later show with `ShowWindow`.
const ControlDef<F> kControls[] = {
    {&F::Panel2, ids::UnSidePanel, "STATIC", "", 13, 16, 142, 269, SS_OWNERDRAW},
    {&F::RichEdit1, ids::UnIntroText, RichEditClass, "", 173, 16, 289, 66,
     ES_MULTILINE | ES_READONLY},
    {&F::Label1, ids::UnStageLabel1, "STATIC", "", kLabelLeft, kPanelTop + 8, kLabelWidth, 16,
     kLabelStyle},
    {&F::Label2, ids::UnStageLabel1 + 1, "STATIC", "", kLabelLeft, kPanelTop + 32, kLabelWidth, 16,
     kLabelStyle},
    {&F::Label3, ids::UnStageLabel1 + 2, "STATIC", "", kLabelLeft, kPanelTop + 56, kLabelWidth, 16,
     kLabelStyle},
    {&F::Label4, ids::UnStageLabel1 + 3, "STATIC", "", kLabelLeft, kPanelTop + 80, kLabelWidth, 16,
     kLabelStyle},
    {&F::Label5, ids::UnStageLabel1 + 4, "STATIC", "", kLabelLeft, kPanelTop + 104, kLabelWidth, 16,
     kLabelStyle},
    {&F::Label6, ids::UnStageLabel1 + 5, "STATIC", "", kLabelLeft, kPanelTop + 128, kLabelWidth, 16,
     kLabelStyle},
    {&F::Image1, ids::UnStageMark1, "STATIC", "", kMarkLeft, kPanelTop + 7, kMarkSize, kMarkSize,
     kMarkStyle, 0, 0, true},
    {&F::Image2, ids::UnStageMark1 + 1, "STATIC", "", kMarkLeft, kPanelTop + 31, kMarkSize,
     kMarkSize, kMarkStyle, 0, 0, true},
    {&F::Image3, ids::UnStageMark1 + 2, "STATIC", "", kMarkLeft, kPanelTop + 55, kMarkSize,
     kMarkSize, kMarkStyle, 0, 0, true},
    {&F::Image4, ids::UnStageMark1 + 3, "STATIC", "", kMarkLeft, kPanelTop + 79, kMarkSize,
     kMarkSize, kMarkStyle, 0, 0, true},
    {&F::Image5, ids::UnStageMark1 + 4, "STATIC", "", kMarkLeft, kPanelTop + 103, kMarkSize,
     kMarkSize, kMarkStyle, 0, 0, true},
    {&F::Image6, ids::UnStageMark1 + 5, "STATIC", "", kMarkLeft, kPanelTop + 127, kMarkSize,
     kMarkSize, kMarkStyle, 0, 0, true},
    {&F::Memo1, ids::UnMemo, "EDIT", "", 173, 84, 289, 173,
     ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL,
     WS_EX_CLIENTEDGE, 0, true},
    {&F::Label7, ids::UnDoneLabel, "STATIC", "UnInstall completed successfully !", 173, 267, 291,
     13, SS_CENTER | SS_NOPREFIX, 0, 0, true},
    {&F::Bevel1, ids::UnBevel, "STATIC", "", 13, 296, 450, 2, SS_ETCHEDHORZ},
    {&F::Label21, ids::UnBrandLabel, "STATIC", " Zelkon ", 25, 289, 50, 13,
     SS_LEFT | SS_NOPREFIX | WS_DISABLED},
    {&F::CompanyUrlLabel, ids::UnCompanyUrlLabel, "STATIC", "", 13, 315, 260, 13,
     SS_LEFT | SS_NOPREFIX | SS_NOTIFY},
    {&F::LogButton, ids::UnLogButton, "BUTTON", "View &Log", 287, 309, 80, 25,
     BS_PUSHBUTTON | WS_TABSTOP, 0, 0, true},
    {&F::CloseButton, ids::UnCloseButton, "BUTTON", "&Close", 383, 309, 80, 25,
     BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// The link label sends STN_CLICKED only because its style includes SS_NOTIFY.
const CommandRoute<F> kCommands[] = {
    {ids::UnCloseButton, BN_CLICKED, &F::CloseButtonClick},
    {ids::UnLogButton, BN_CLICKED, &F::LogButtonClick},
    {ids::UnCompanyUrlLabel, STN_CLICKED, &F::CompanyUrlLabelClick},
};
const TimerRoute<F> kTimers[] = {{kStartupTimer, &F::StartupTimerTimer}};

// The tick of a finished stage: a check mark in a 13 x 13 box.
void DrawStageMark(const DRAWITEMSTRUCT& d) {
    // Clears the box first, so a repaint never draws over an old mark.
    FillRect(d.hDC, &d.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    // A 2-pixel green pen. `Owned` deletes it when the function returns.
    Owned<HPEN, GdiTraits<HPEN>> pen(CreatePen(PS_SOLID, 2, RGB(0, 128, 0)));
    HGDIOBJ old = SelectObject(d.hDC, pen.get());
    const int x = d.rcItem.left, y = d.rcItem.top;
    MoveToEx(d.hDC, x + 2, y + 6, nullptr);
    LineTo(d.hDC, x + 5, y + 10);
    LineTo(d.hDC, x + 11, y + 2);
    // The old object goes back into the DC before the pen is destroyed, so the pen is never
    // deleted while still selected.
    SelectObject(d.hDC, old);
}

// The side panel: framed by GET_DIALOG_BITMAP_3D_FRAME, the picture's gradient inside.
void DrawSidePanel(const DRAWITEMSTRUCT& d, bool framed) {
    RECT r = d.rcItem;
    const int height = r.bottom - r.top;
    for (int y = 0; y < height; ++y) {
        // Blue runs from 255 on the top row to 128 on the bottom one. For a height of 269, row 0
        // gives 255 and row 268 gives 255 - 127 = 128. The `height > 1` test avoids dividing by
        // zero for a one-row panel.
        const int blue = 255 - 127 * y / (height > 1 ? height - 1 : 1);
        RECT row{r.left, r.top + y, r.right, r.top + y + 1};
        // One brush per row, freed at the end of each pass.
        UniqueBrush b(CreateSolidBrush(RGB(0, 0, blue)));
        FillRect(d.hDC, &row, b.get());
    }
    if (framed) DrawEdge(d.hDC, &r, BDR_SUNKENOUTER, BF_RECT);
}

// The folders the installation used: folder macros of operation rows and execute items
// expand to them.
void InstallUninstallFolders(const TextList& lines) {
    const auto value = [&](const char* key) { return GetScriptValue(lines, key); };
    // Must be set before the work lists are parsed and run, because their folder macros expand to
    // these values.
    SetInstallFolders(value("TargetDir"), value("SharedDir"), value("AuxiliaryDir"));
    SetRunTimeDirDefs(value("RunTimeDir_1"), value("RunTimeDir_2"), value("RunTimeDir_3"));
}

} // namespace

TMainForm::TMainForm() = default;

TMainForm::~TMainForm() {
    // `FormCreate` registered a callback that captures `this`, so it is cleared before the form
    // goes away.
    SetExecHostCallbacks({}, {});
}

bool TMainForm::Open() {
    // Loaded before `Create`, so the rich edit window class exists when the controls are made. The
    // module stays loaded for the form's life.
    richEditLibrary_.reset(LoadSystemLibrary(RichEditLibrary));
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Centred on the primary screen using the full frame size.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    if (!Create({ids::UninstallClass}, nullptr, "UnInstall", style, exStyle, x, y, width, height))
        return false;
    // Called after creation succeeds, so the script (loaded in `FormCreate`) and the controls are
    // there.
    FormShow();
    ShowWindow(Handle(), SW_SHOW);
    UpdateWindow(Handle());
    return true;
}

void TMainForm::FormCreate() {
    // The lambda reads `scriptLines_` when it is called, so it sees the script loaded a few lines
    // below.
    SetExecHostCallbacks({},
                         [this](const Text& name) { return GetUserVariable(scriptLines_, name); });
    log_.clear();
    CreateControls(*this, kControls);
    SetFormFont(SharedFont(FontDesc{}));
    scriptLines_ = LoadUninstallScript(GetUninstallScriptPath());
    // 0 when CHAR_SET is missing or not a number.
    charset_ = StrToIntDef(Value("CHAR_SET"), 0);
    InstallUninstallFolders(scriptLines_);
    // A zero limit lifts the edit control's default text limit, so long memos are not cut off.
    SendMessageA(Memo1, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextTo(Memo1, "");
    // Test mode shows the full memo and hides all six stage labels.
    ShowWindow(IsTestMode() ? Memo1 : Label1, SW_SHOW);
    if (IsTestMode())
        for (HWND label : {Label1, Label2, Label3, Label4, Label5, Label6})
            ShowWindow(label, SW_HIDE);
    ChangeControlFont(Label7, [](FontDesc& f) { f.weight = FW_BOLD; });
    ChangeControlFont(Label21, [](FontDesc& f) {
        f.face = "MS Sans Serif";
        f.weight = FW_BOLD;
    });
    ChangeControlFont(CompanyUrlLabel, [](FontDesc& f) { f.underline = true; });
}

void TMainForm::FormShow() {
    const Text url = Value("COMPANY_URL");
    // An empty URL turns the link into the "About" entry; see `CompanyUrlLabelClick`.
    SetWindowTextTo(CompanyUrlLabel, url.empty() ? Text(kAboutCaption) : url);
    const Text progName = Value("PROG_NAME");
    SetWindowTextTo(Handle(), "UnInstall - " + progName);
    for (int i = 1; i <= 6; ++i) {
        // The labels take the texts of LABEL1 to LABEL6.
        SetWindowTextTo(StageLabel(i), Value(("LABEL" + IntToStr(i)).c_str()));
        if (IsRtlCharset(charset_)) ApplyCharset(StageLabel(i), charset_);
    }
    if (IsRtlCharset(charset_)) {
        // Mirrors the marks to the panel's right edge: 189 + 257 - (8 + 13) = 425.
        const int left = kPanelLeft + kPanelWidth - (kMarkLeft - kPanelLeft + kMarkSize);
        for (int i = 1; i <= 6; ++i) {
            Box b = ControlBox(StageMark(i));
            b.left = left;
            SetControlBox(StageMark(i), b);
        }
        ApplyCharset(Label7, charset_);
    }
    // Must follow the text setting above, since each row's height depends on its wrapped text.
    LayOutStageRows();
    SetWindowTextTo(Label7, Value("S2"));
    SetWindowTextTo(CloseButton, Value("BUTTON_CLOSE"));
    SetWindowTextTo(LogButton, Value("BUTTON_LOG"));
    ApplyCharset(CloseButton, charset_);
    ApplyCharset(LogButton, charset_);
    FitButtonRowBesideLabel({LogButton, CloseButton},
                            {ControlBox(LogButton), ControlBox(CloseButton)}, CompanyUrlLabel,
                            ControlBox(CompanyUrlLabel).width);
    if (ReplaceWithRtlRichEdit(RichEdit1, charset_)) ApplyCharset(RichEdit1, charset_);
    // Any "PROG_NAME" inside S1 is replaced by the program name.
    ShowAsLabelMemo(RichEdit1, ReplaceAllSafe(Value("S1"), "PROG_NAME", progName));
    // The run starts a second later, after the window has painted.
    StartTimer(kStartupTimer, 1000);
    // The form stays open until `PerformUninstall` clears `running_`; `FormCloseQuery` checks it.
    EnableWindow(CloseButton, FALSE);
    running_ = true;
}

// A stage label takes the text column up to its mark and as many lines as its text needs;
// the rows below a taller one move down, each mark beside its label.
void TMainForm::LayOutStageRows() {
    const bool rtl = IsRtlCharset(charset_);
    const int left = rtl ? kTextLeft : kLabelLeft;
    // Either way the width is 241: from 173 to 221 + 193 = 414 for right-to-left, from 221 to 462
    // otherwise.
    const int width = (rtl ? kLabelLeft + kLabelWidth : kTextRight) - left;
    std::vector<int> tops, heights;
    for (int i = 1; i <= 6; ++i) {
        const Box design = ControlBox(StageLabel(i));
        tops.push_back(design.top);
        // A label never gets shorter than its design height of 16.
        heights.push_back(std::max(design.height, WrappedTextHeight(StageLabel(i), width)));
    }
    const std::vector<int> rows = StackRows(tops, heights, kStageGap);
    for (int i = 1; i <= 6; ++i) {
        SetControlBox(StageLabel(i), {left, rows[i - 1], width, heights[i - 1]});
        Box mark = ControlBox(StageMark(i));
        // One pixel above the label's top, as in the design.
        mark.top = rows[i - 1] - 1;
        SetControlBox(StageMark(i), mark);
    }
}

// `n` must be 1..6; there is no range check.
HWND TMainForm::StageLabel(int n) const {
    const HWND labels[] = {Label1, Label2, Label3, Label4, Label5, Label6};
    return labels[n - 1];
}

HWND TMainForm::StageMark(int n) const {
    const HWND marks[] = {Image1, Image2, Image3, Image4, Image5, Image6};
    return marks[n - 1];
}

void TMainForm::Command(int id, int code, HWND) {
    Route(*this, kCommands, id, code);
}

void TMainForm::Timer(UINT_PTR id) {
    Route(*this, kTimers, id);
}

// Only the side panel and the six marks are owner-drawn, so every other WM_DRAWITEM is treated as
// a mark.
bool TMainForm::Message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_DRAWITEM) {
        const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (d.hwndItem == Panel2) {
            // The frame flag is read from the script on every repaint.
            DrawSidePanel(d, IsFlagOn(Value("GET_DIALOG_BITMAP_3D_FRAME")));
        } else {
            DrawStageMark(d);
        }
        result = TRUE;
        return true;
    }
    if (msg == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lp) == CompanyUrlLabel) {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkMode(dc, TRANSPARENT);
        // A system colour brush is owned by the system and must not be deleted.
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        return true;
    }
    if (msg == WM_SETCURSOR && reinterpret_cast<HWND>(lp) == CompanyUrlLabel) {
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
        result = TRUE;
        return true;
    }
    return false;
}

void TMainForm::StartupTimerTimer() {
    // Stopped first, because the run pumps messages during its pauses and a live timer would start
    // it again.
    StopTimer(kStartupTimer);
    RunUninstall();
}

void TMainForm::RunUninstall() {
    ParseUninstallScript();
    PerformUninstall();
}

void TMainForm::ParseUninstallScript() {
    lists_ = zk::ParseUninstallScript(scriptLines_);
    // Refused names are only traced; the run goes on without an execution DLL.
    for (const Text& refused : lists_.refusedDllNames)
        TraceLine("SET_EXECUTION_DLL_NAME(" + refused + ") refused: not a plain file name");
    if (!lists_.executionDllName.empty())
        execDll_.LoadDllAliases(GetExeDir(true) + lists_.executionDllName, true, false);
}

void TMainForm::ShowStageMark(int stage) {
    if (stage >= 1 && stage <= 6) ShowWindow(StageMark(stage), SW_SHOW);
}

// The run's memo only grows (one run per window): what is new goes in at the end. Setting the
// whole text again after every stage lays every earlier line out again and made long runs
// superlinear.
void TMainForm::ShowMemo(const Text& memo) {
    // A shorter memo means a new text, so the control is cleared and refilled from the start.
    if (memo.size() < memoShown_) {
        SetWindowTextTo(Memo1, "");
        memoShown_ = 0;
    }
    // The caret goes to the end, so the replacement appends the new part.
    const WPARAM end = GetWindowTextLengthA(Memo1);
    SendMessageA(Memo1, EM_SETSEL, end, end);
    if (memo.size() > memoShown_) {
        const Text added = memo.substr(memoShown_);
        SendMessageA(Memo1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    }
    memoShown_ = memo.size();
    SendMessageA(Memo1, EM_SCROLLCARET, 0, 0);
}

void TMainForm::PerformUninstall() {
    HideCaret(nullptr);
    RemovalContext context = MakeRemovalContext(lists_, GetExeName());
    // The journal lives on this stack frame and the context points to it, so the run must not
    // outlive this call.
    RunJournal journal(GetUninstallScriptPath(), ParseEarlierRun(lists_[WorkList::Uninstalled]));
    context.journal = &journal;
    RemovalRun run(lists_, context, &execDll_);
    RemovalHooks hooks;
    hooks.stageReached = [this](int stage) { ShowStageMark(stage); };
    // After each stage the new memo lines appear, followed by the 500 ms pause.
    hooks.stageDone = [this, &run] {
        ShowMemo(run.Memo());
        WaitWithMessages(kStagePause);
    };
    const Text dllPath =
        lists_.executionDllName.empty() ? Text() : GetExeDir(true) + lists_.executionDllName;
    const bool completed = run.Perform(hooks, dllPath);
    ShowMemo(run.Memo());
    log_ = run.Log();
    // `running_` is cleared before `Close`, so `FormCloseQuery` lets the window go.
    // `SetUninstallDone` is never reached, so the uninstaller stays.
    if (!completed) {
        TraceLine("UnInstall stopped by an execute operation: the uninstaller stays");
        running_ = false;
        Close();
        return;
    }
    FinishRun(run);
    running_ = false;
}

void TMainForm::ShowSummary(const RemovalCounters& counters) {
    const Text message = SummaryMessage(counters);
    // No box when nothing is to report, or when the script hides uninstall errors.
    if (message.empty() || IsFlagOn(Value("GET_HIDE_ERR_MSG_UNINSTALL"))) return;
    // Only a restart to come: the uninstall succeeded, so no error box for it.
    if (AnyFailed(counters))
        ShowErrorBox(nullptr, message, "Error", DefaultButtonCaptions, 0);
    else
        ShowWarningBox(nullptr, message, "Attention", DefaultButtonCaptions, 0);
}

void TMainForm::FinishRun(const RemovalRun& run) {
    // Set whether or not the summary box is shown.
    gEverythingRemoved = !AnyFailed(run.Counters()); // shown or not
    ShowSummary(run.Counters());
    ShowWindow(Label7, SW_SHOW);
    // The uninstaller stays beside its script for the run that finishes the uninstall.
    if (run.RerunOwed())
        TraceLine("UnInstall left what only a run again can finish: the uninstaller stays");
    else
        SetUninstallDone();
    if (!IsFlagOn(Value("GET_HIDE_LOG_BTN_UNINSTALL")) && !log_.empty())
        ShowWindow(LogButton, SW_SHOW);
    EnableWindow(CloseButton, TRUE);
    SetFocus(CloseButton);
    // Tells the shell that file associations changed, after the association rows were undone.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

bool TMainForm::FormCloseQuery() {
    // From its start the run walks the work lists while it pumps messages in its pauses: the
    // window stays until the run has ended.
    return !running_;
}

// Removes the log that a "View Log" click may have written.
void TMainForm::FormClose() {
    const Text logPath = GetUninstallLogPath();
    if (GetFileAttributesA(logPath.c_str()) != INVALID_FILE_ATTRIBUTES)
        DeleteFileA(logPath.c_str());
}

void TMainForm::CloseButtonClick() {
    Close();
}

void TMainForm::LogButtonClick() {
    const Text logPath = GetUninstallLogPath();
    // The file is written again on each click, from the run's log.
    SaveFile(logPath, log_, 0);
    Text command = GetWindowsDir(true) + "notepad.exe";
    Text commandLine = "\"" + command + "\" \"" + logPath + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION pi{};
    // `data()` of a non-const string gives the writable command line that `CreateProcessA`
    // requires.
    if (CreateProcessA(command.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &si, &pi)) {
        // The handles are closed at once; the uninstaller does not wait for the editor.
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        TraceLine("Cannot start " + commandLine + ": error " + IntToStr(GetLastError()));
    }
}

void TMainForm::CompanyUrlLabelClick() {
    const Text caption = WindowText(CompanyUrlLabel);
    // The caption is the about text only when the script has no COMPANY_URL; any other caption is
    // opened as a URL.
    if (TextEquals(caption, kAboutCaption)) {
        ShowAboutBox(Handle(), Value("PROG_NAME"), RGB(0, 0, 255), RGB(0, 0, 128));
        return;
    }
    ShellOpen(caption, "", SW_SHOW);
}

} // namespace zk
