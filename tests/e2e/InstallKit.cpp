/*
 * Helpers that the end-to-end tests share: they build install scripts as CRLF command lines, run a
 * package's Setup.exe, and drive its uninstaller through the confirmation box, any summary boxes
 * and the Close button. They also read back what an installation leaves, as text that tests can
 * compare with ==: registry values, file digests with attributes and times, folder listings,
 * Setup.log lines, layer records and the pending-rename list. A test's usual order is
 * StockToolPackage or Script, then RunSetup, then UninstallFromEntry, and last a check that each
 * snapshot taken before still matches. PendingRenames and ThingsThere hold state that a test sets
 * up first and then compares or puts back.
 */
#include "InstallKit.h"

#include "CommonText.h"
#include "ControlIds.h"
#include "Layers.h"
#include "RegSnapshot.h"
#include "RegOp.h"
#include "TestEnv.h"
#include "UiDriver.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace zkinst {

namespace ids = zk::ids;

// For example, Line("SET_SUB_DIR", "x") gives "SET_SUB_DIR(x)\r\n", one script row.
std::string Line(const std::string& command, const std::string& argument) {
    return command + "(" + argument + ")\r\n";
}

// Splits on CRLF only. A tail without a final CRLF is kept and marked, so "A\r\nB" gives {"A",
// "B<no CR LF>"} while "A\r\n" gives just {"A"}.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start) + "<no CR LF>");
    return lines;
}

std::string ReadValue(HKEY root, const std::string& subkey, const std::string& name) {
    char data[2048];
    DWORD size = sizeof data, type = 0;
    if (RegGetValueA(root, subkey.c_str(), name.c_str(), RRF_RT_ANY, &type, data, &size) !=
        ERROR_SUCCESS)
        return "<none>";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(data));
    return std::string(data, size && data[size - 1] == 0 ? size - 1 : size);
}

// Also false when the key exists but can't be opened for reading.
bool KeyExists(HKEY root, const std::string& subkey) {
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The head of every script here; `files` are SET_GROUP_DATA, SET_SUB_DIR, SET_COPY_FILES rows.
std::string SilentScript(const Package& p, const std::string& more) {
    // Every product gets the same version, company, build and dialog list. Only the name and the
    // target folder differ, and `more` is appended after the fixed head.
    return Line("SET_PROG_NAME", p.name) + Line("SET_PROG_VERSION", "2.1") +
           Line("SET_COMPANY_NAME", "Acme") + Line("SET_COMPOSER_BUILD", "77") +
           Line("SET_TARGET_DIR", p.app) +
           Line("SET_DIALOGS", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
           Line("SET_CREATE_SETUP_LOG") + Line("SET_CREATE_UNINSTALL") + Line("SET_SILENT_SETUP") +
           more;
}

// Makes `count` source files of 64 KiB each and lists them joined by '|'. With count 3 that is
// "f0.bin|f1.bin|f2.bin", 192 KiB copied into the data sub-folder.
std::string SlowCopyFiles(const Package& p, int count) {
    const std::string block(64 * 1024, 'z');
    std::string list;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        p.Source(name, block);
        list += (i ? "|" : "") + name;
    }
    return Line("SET_USE_COPY") + Line("SET_SHOW_PROG_BAR_2") +
           Line("SET_SUB_DIR", "<Application Folder>\\data") + Line("SET_COPY_FILES", list);
}

// tool.exe holds known text, so a test can read it back after the installation.
void StockToolPackage(const Package& p) {
    p.Stock();
    p.Source("tool.exe", "the product's program");
    p.Script(SilentScript(p, Line("SET_PROG_EXE_NAME", "<Application Folder>\\tool.exe") +
                                 Line("SET_GROUP_DATA", "|Main|Main files|10|1|0|1|1|1|0|") +
                                 Line("SET_SUB_DIR", "<Application Folder>") +
                                 Line("SET_COPY_FILES", "tool.exe")));
}

// Setup.exe of the package to its end; its exit code (-1: still running after the wait).
long RunSetup(const Package& p, DWORD ms) {
    const std::string exe = p.src + "\\Setup.exe";
    zkui::Program setup = zkui::Start(exe, "", p.src);
    if (!setup.Pid()) {
        // The error is taken before Digest runs, because Digest's file calls could overwrite the
        // thread's last error.
        const DWORD error = GetLastError();
        ADD_FAILURE() << exe << " did not start: error " << error << ", " << Digest(exe);
        return -1;
    }
    return setup.Wait(ms);
}

// The uninstaller from the Add/Remove entry's UnInstallString (the package's own key unless
// another is named), as the control panel starts it: confirmation answered Yes, the removal
// waited for, the window closed, its own removal waited for. Returns the summary box's text
// ("" when none came).
std::string UninstallFromEntry(const Package& p, const std::string& entryKey, long* exitCode,
                               std::string* caption) {
    std::string command = ReadValue(HKEY_LOCAL_MACHINE, entryKey.empty() ? p.EntryKey() : entryKey,
                                    "UnInstallString");
    if (command.size() > 1 && command[0] == '"')
        command = command.substr(1, command.find('"', 1) - 1);
    return RunUninstaller(p, command, exitCode, caption);
}

void UninstallCleanly(const Package& p) {
    EXPECT_EQ(UninstallFromEntry(p), "") << p.name << ": no error for what rightly stays";
    EXPECT_TRUE(zktest::WaitRemoved(p.app)) << p.name << ": the product's own folder stays";
}

std::string RunUninstaller(const Package& p, const std::string& command, long* exitCode,
                           std::string* caption) {
    // A missing file is reported here, so a wrong UnInstallString fails plainly and is not
    // mistaken for a window that never appears.
    if (!zktest::Exists(command)) {
        ADD_FAILURE() << "no uninstaller at " << command;
        return {};
    }
    // The uninstaller starts with the product folder as its working directory. The first box it
    // shows is taken to be the confirmation, and its first button is pressed.
    zkui::Program un = zkui::Start(command, "", p.app);
    HWND box = zkui::FindTopWindow(ids::MsgBoxClass, "", un.Pid());
    if (!box) {
        // Whether it ended (and how) or hangs tells a start that failed from a slow one.
        const long code = un.Wait(0);
        ADD_FAILURE() << "no confirmation: "
                      << (code == -1 ? "the uninstaller still runs"
                                     : "the uninstaller ended with " + std::to_string(code));
        return {};
    }
    zkui::Click(zkui::ChildById(box, ids::MsgBoxButton1));
    zkui::WaitGone(box);
    HWND form = zkui::FindTopWindow(ids::UninstallClass, "", un.Pid());
    if (!form) {
        ADD_FAILURE() << "no uninstall window";
        return {};
    }
    std::string summary;
    // Polls every 50 ms for up to 60 s. Each message box is answered with its first button, and
    // the text of the last one seen becomes the summary. The loop ends once Close is enabled, and
    // after a timeout Close is still clicked.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
        for (HWND w : zkui::TopWindows(un.Pid())) {
            if (zkui::ClassOf(w) != ids::MsgBoxClass) continue;
            summary = zkui::TextOf(zkui::ChildById(w, ids::MsgBoxBody));
            if (caption) *caption = zkui::TextOf(w);
            zkui::Click(zkui::ChildById(w, ids::MsgBoxButton1));
            zkui::WaitGone(w);
        }
        if (IsWindowEnabled(zkui::ChildById(form, ids::UnCloseButton))) break;
    }
    zkui::Click(zkui::ChildById(form, ids::UnCloseButton));
    const long code = un.Wait();
    // A negative code means the process had not ended when the wait gave up.
    EXPECT_GE(code, 0);
    if (exitCode) *exitCode = code;
    return summary;
}

void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                 const std::string& what) {
    // Compares index by index up to the longer list and pads the shorter with "<missing>" or
    // "<extra>", so each line that differs is reported on its own.
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i)
        EXPECT_EQ(i < actual.size() ? actual[i] : "<missing>",
                  i < expected.size() ? expected[i] : "<extra>")
            << what << " line " << i + 1;
}

// Setup.log without its date and system lines (they change from run to run).
std::vector<std::string> StableLog(const Package& p) {
    std::vector<std::string> lines;
    for (const std::string& l : p.Log())
        if (l.rfind("Date: ", 0) != 0 && l.rfind("Operating System: ", 0) != 0) lines.push_back(l);
    return lines;
}

std::string SharedCount(const std::string& file) {
    return ReadValue(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                     file);
}

std::string Compressed(const std::string& data) {
    // compressBound sizes the buffer for the worst case, and compress sets n to the bytes actually
    // written, which the resize then keeps.
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(n);
    return out;
}

// Every file of the machine as "path size", sorted; the scratch folders of other tests and the
// temporary folders are no part of the comparison.
void ListTree(const std::string& folder, std::set<std::string>& out) {
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A trailing backslash marks a folder. FolderState relies on this mark, and on the
            // single space before a file's size, to tell the two kinds of entry apart.
            out.insert(path + "\\");
            ListTree(path, out);
        } else {
            out.insert(path + " " + std::to_string(fd.nFileSizeLow));
        }
    } while (FindNextFileA(find, &fd));
    FindClose(find);
}

// A file's size and a hash of its bytes.
std::string Digest(const std::string& path) {
    const std::string bytes = zktest::ReadBytes(path);
    // A 64-bit hash that XORs in each byte and then multiplies, so equal digests mean equal size
    // and, almost surely, equal bytes.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
}

std::string FileState(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return "<none>";
    const auto time = [](const FILETIME& t) {
        return std::to_string((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return Digest(path) + ", attributes " + std::to_string(a.dwFileAttributes) + ", created " +
           time(a.ftCreationTime) + ", written " + time(a.ftLastWriteTime);
}

// Writes `bytes`, then stamps all three file times with one fixed moment, then sets the
// attributes. The stamp comes after the write because the write would move the last-write time.
void MakeTheirs(const std::string& path, const std::string& bytes, DWORD attributes) {
    ASSERT_TRUE(zktest::WriteBytes(path, bytes)) << path;
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    SYSTEMTIME st{2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME t;
    SystemTimeToFileTime(&st, &t);
    SetFileTime(h, &t, &t, &t);
    CloseHandle(h);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << path;
}

std::vector<std::string> FolderState(const std::string& folder) {
    std::set<std::string> listed;
    ListTree(folder, listed);
    std::vector<std::string> state;
    for (const std::string& entry : listed) {
        if (entry.back() == '\\') {
            state.push_back(entry);
            continue;
        }
        // The split is at the last space, so paths that contain spaces are recovered whole.
        const std::string path = entry.substr(0, entry.rfind(' '));
        state.push_back(path + ": " + FileState(path));
    }
    return state;
}

// Returns the body text of each visible message box it answered, in order. exitCode is the
// process's code once it ends. After 60 s it waits one more second, and if the process still runs
// exitCode holds Wait's result for that case.
std::vector<std::string> RunSetupAnswering(const std::string& exe, const std::string& dir,
                                           long& exitCode) {
    std::vector<std::string> boxes;
    zkui::Program setup = zkui::Start(exe, "", dir);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
        for (HWND w : zkui::TopWindows(setup.Pid())) {
            if (zkui::ClassOf(w) != ids::MsgBoxClass || !IsWindowVisible(w)) continue;
            boxes.push_back(zkui::TextOf(zkui::ChildById(w, ids::MsgBoxBody)));
            zkui::Click(zkui::ChildById(w, ids::MsgBoxButton1));
            zkui::WaitGone(w);
        }
        if ((exitCode = setup.Wait(0)) >= 0) return boxes;
    }
    exitCode = setup.Wait(1000);
    return boxes;
}

namespace {
constexpr const char* kSessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingName = "PendingFileRenameOperations";
} // namespace

// The raw REG_MULTI_SZ bytes with their NUL separators, read into a buffer of up to 1 MiB. The
// result is empty when the value is absent or can't be read.
std::string StoredPendingRenames() {
    std::string data(1 << 20, '\0');
    DWORD size = static_cast<DWORD>(data.size());
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kSessionManager, kPendingName, RRF_RT_REG_MULTI_SZ,
                     nullptr, data.data(), &size) != ERROR_SUCCESS)
        return {};
    data.resize(size);
    return data;
}

// Records the machine's list before a test schedules renames of its own, so the destructor can put
// it back.
PendingRenames::PendingRenames() {
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_);
    before_ = StoredPendingRenames();
}

PendingRenames::~PendingRenames() {
    // An empty record means the value was not there before, so it is deleted. Otherwise the exact
    // bytes that were read are written back.
    if (before_.empty())
        RegDeleteValueA(key_, kPendingName);
    else
        RegSetValueExA(key_, kPendingName, 0, REG_MULTI_SZ,
                       reinterpret_cast<const BYTE*>(before_.data()),
                       static_cast<DWORD>(before_.size()));
    RegCloseKey(key_);
}

std::string PendingRenames::Read() const {
    // Upper-cased so that paths compare without regard to case.
    return zk::UpperCase(StoredPendingRenames());
}

// "type:hex bytes", so both the registry type and the stored bytes take part in a comparison. A
// REG_SZ starts with "1:".
std::string ValueState(const std::string& key, const std::string& name) {
    zk::FormerRegValue v;
    if (!zk::ReadRegValueRaw(key, name, v)) return "<none>";
    return std::to_string(v.type) + ":" + zk::BytesToHexList(v.data);
}

void PutValue(const std::string& key, const std::string& name, DWORD type,
              const std::string& data) {
    ASSERT_TRUE(zk::WriteRegValueRaw({key, name, type, data})) << key << "\\" << name;
}

// Keeps the terminating NUL, so Sz("orig") is 5 bytes, as a string value is stored in the
// registry.
std::string Sz(const std::string& text) {
    return std::string(text.c_str(), text.size() + 1);
}

// Both the per-user and the machine layer stores are searched. A record's thing is listed once for
// each of its layers whose owner path contains the package's folder. Values that are not
// REG_BINARY or fail to parse are skipped.
std::vector<std::string> LayersHeldBy(const Package& p) {
    std::vector<std::string> things;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY store;
        if (RegOpenKeyExA(root, zk::LayerStoreKey, 0, KEY_READ, &store) != ERROR_SUCCESS) continue;
        char name[256];
        std::string data(65536, '\0');
        for (DWORD i = 0;; ++i) {
            DWORD nameSize = sizeof name, size = static_cast<DWORD>(data.size()), type = 0;
            if (RegEnumValueA(store, i, name, &nameSize, nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
                break;
            zk::LayerRecord r;
            if (type != REG_BINARY || !zk::ParseLayerRecord(data.substr(0, size), r)) continue;
            for (const zk::Layer& l : r.layers)
                if (zk::PathKey(l.owner).find(zk::PathKey(p.app)) != std::string::npos)
                    things.push_back(r.thing);
        }
        RegCloseKey(store);
    }
    return things;
}

std::string IniValue(const std::string& file, const std::string& section, const std::string& key) {
    std::string value(20000, '\0');
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "<none>", value.data(),
                                             static_cast<DWORD>(value.size()), file.c_str());
    return value.substr(0, n);
}

void LetteredProducts::Install(char c, const std::string& rows) {
    // try_emplace creates the package for a letter only once, under name_c. Installing the same
    // letter again reuses it with a fresh stock and script.
    Package& p = packages.try_emplace(c, name + "_" + c).first->second;
    p.Stock();
    p.Source("a.txt", "plain a");
    p.Script(SilentScript(p, Line("SET_GROUP_DATA", "|Main|Main files|10|1|0|1|1|1|0|") +
                                 Line("SET_SUB_DIR", "<Application Folder>") +
                                 Line("SET_COPY_FILES", "a.txt") + rows));
    ASSERT_EQ(RunSetup(p), 0) << "installing " << c;
}

void LetteredProducts::Uninstall(char c) {
    // at() throws for a letter that was never installed.
    const Package& p = packages.at(c);
    EXPECT_EQ(UninstallFromEntry(p), "") << "no error box uninstalling " << c;
    EXPECT_TRUE(zktest::WaitRemoved(p.app)) << c;
}

void LetteredProducts::ExpectNothingLeft() const {
    for (const auto& [c, p] : packages) {
        EXPECT_EQ(LayersHeldBy(p), std::vector<std::string>()) << c;
        EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary) << c;
    }
}

// The registry key lies under the test's scratch key, and both ini files lie in its scratch
// folder.
ThingsThere::ThingsThere(const std::string& name, const std::string& variables)
    : key(zktest::ScratchKey(name) + "\\Things"), prefix(variables) {
    const std::string scratch = zktest::ScratchDir(name);
    userIni = scratch + "\\user.ini";
    newIni = scratch + "\\new.ini";
}

// Only the "Pre" things exist beforehand. "Beside" and Other=kept are neighbours that must come
// through unchanged, while new.ini and the "New" things are left absent.
void ThingsThere::Make() const {
    PutValue(key, "Pre", REG_SZ, Sz("orig"));
    PutValue(key, "Beside", REG_SZ, Sz("another program's"));
    ASSERT_TRUE(zktest::WriteBytes(userIni, "[S]\r\nPre=orig\r\nOther=kept\r\n"));
    PutValue(kUserEnvironment, prefix + "PRE", REG_EXPAND_SZ, Sz("orig"));
}

void ThingsThere::Clear() const {
    zk::DeleteRegKey(key);
    for (const char* name : {"PRE", "NEW"}) zk::DeleteRegValue(kUserEnvironment, prefix + name);
    DeleteFileA(newIni.c_str());
}

// Each of Pre and New gets one registry row and one user-environment row. The environment names
// are upper-cased to match PRE and NEW in Make, Clear and State. The ini rows target the existing
// user.ini and the absent new.ini.
std::string ThingsThere::Rows(const std::string& value) const {
    std::string rows;
    for (const char* name : {"Pre", "New"}) {
        rows += Line("SET_PERFORM_REGISTRY_OP",
                     key + "|" + name + "|" + value + "|Create|Remove Value|String");
        rows += Line("SET_PERFORM_ENVIRONMENT_OP",
                     prefix + zk::UpperCase(name) + "|" + value + "|Create|Remove|User");
    }
    rows += Line("SET_PERFORM_INIFILE_OP", userIni + "|S|Pre|" + value + "|Create|Remove");
    rows += Line("SET_PERFORM_INIFILE_OP", newIni + "|S|New|" + value + "|Create|Remove");
    return rows;
}

std::string ThingsThere::State() const {
    std::string state = zktest::RegSnapshot(key) + "user.ini: " + zktest::ReadBytes(userIni) +
                        "\nnew.ini: " + FileState(newIni) + "\n";
    for (const char* name : {"PRE", "NEW"})
        state += prefix + name + "=" + ValueState(kUserEnvironment, prefix + name) + "\n";
    return state;
}

std::string ThingsThere::Values() const {
    return "reg " + ValueState(key, "Pre") + " " + ValueState(key, "New") + " ini " +
           IniValue(userIni, "S", "Pre") + " " + IniValue(newIni, "S", "New") + " env " +
           ValueState(kUserEnvironment, prefix + "PRE") + " " +
           ValueState(kUserEnvironment, prefix + "NEW");
}

// The Values() string expected when every thing holds `value`. The environment PRE keeps type 2
// (REG_EXPAND_SZ), the type Make gave it, while NEW is written as type 1 (REG_SZ).
std::string ThingsThere::ValuesOf(const std::string& value) {
    const std::string data = zk::BytesToHexList(Sz(value)), sz = "1:" + data;
    return "reg " + sz + " " + sz + " ini " + value + " " + value + " env 2:" + data + " " + sz;
}

std::string CopyRows(const std::string& folder, const std::string& files) {
    // The file count is one more than the number of '|' separators, so "a.txt|b.txt" gives 2 in
    // the group row.
    const long count = std::count(files.begin(), files.end(), '|') + 1;
    return Line("SET_GROUP_DATA", "|Main|Main files|10|" + std::to_string(count) + "|0|1|1|1|0|") +
           Line("SET_SUB_DIR", folder) + Line("SET_COPY_FILES", files);
}

} // namespace zkinst
