#include "InstallKit.h"

#include "ControlIds.h"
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

std::string Line(const std::string& command, const std::string& argument) {
    return command + "(" + argument + ")\r\n";
}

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

bool KeyExists(HKEY root, const std::string& subkey) {
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The head of every script here; `files` are SET_GROUP_DATA, SET_SUB_DIR, SET_COPY_FILES rows.
std::string SilentScript(const Package& p, const std::string& more) {
    return Line("SET_PROG_NAME", p.name) + Line("SET_PROG_VERSION", "2.1") +
           Line("SET_COMPANY_NAME", "Acme") + Line("SET_COMPOSER_BUILD", "77") +
           Line("SET_TARGET_DIR", p.app) +
           Line("SET_DIALOGS", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
           Line("SET_CREATE_SETUP_LOG") + Line("SET_CREATE_UNINSTALL") + Line("SET_SILENT_SETUP") +
           more;
}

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
    zkui::Program setup = zkui::Start(p.src + "\\Setup.exe", "", p.src);
    return setup.Wait(ms);
}

// The uninstaller from the Add/Remove entry's UnInstallString (the package's own key unless
// another is named), as the control panel starts it: confirmation answered Yes, the removal
// waited for, the window closed, its own removal waited for. Returns the summary box's text
// ("" when none came).
std::string UninstallFromEntry(const Package& p, const std::string& entryKey, long* exitCode) {
    std::string command = ReadValue(HKEY_LOCAL_MACHINE, entryKey.empty() ? p.EntryKey() : entryKey,
                                    "UnInstallString");
    if (command.size() > 1 && command[0] == '"')
        command = command.substr(1, command.find('"', 1) - 1);
    return RunUninstaller(p, command, exitCode);
}

std::string RunUninstaller(const Package& p, const std::string& command, long* exitCode) {
    if (!zktest::Exists(command)) {
        ADD_FAILURE() << "no uninstaller at " << command;
        return {};
    }
    zkui::Program un = zkui::Start(command, "", p.app);
    HWND box = zkui::FindTopWindow(ids::MsgBoxClass, "", un.Pid());
    if (!box) {
        ADD_FAILURE() << "no confirmation";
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
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
        for (HWND w : zkui::TopWindows(un.Pid())) {
            if (zkui::ClassOf(w) != ids::MsgBoxClass) continue;
            summary = zkui::TextOf(zkui::ChildById(w, ids::MsgBoxBody));
            zkui::Click(zkui::ChildById(w, ids::MsgBoxButton1));
            zkui::WaitGone(w);
        }
        if (IsWindowEnabled(zkui::ChildById(form, ids::UnCloseButton))) break;
    }
    zkui::Click(zkui::ChildById(form, ids::UnCloseButton));
    const long code = un.Wait();
    EXPECT_GE(code, 0);
    if (exitCode) *exitCode = code;
    return summary;
}

void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                 const std::string& what) {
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
        const std::string path = entry.substr(0, entry.rfind(' '));
        state.push_back(path + ": " + FileState(path));
    }
    return state;
}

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
constexpr const char* kPendingName = "PendingFileRenameOperations";
}

PendingRenames::PendingRenames() {
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0,
                  KEY_QUERY_VALUE | KEY_SET_VALUE, &key_);
    before_ = Raw();
}

PendingRenames::~PendingRenames() {
    if (before_.empty())
        RegDeleteValueA(key_, kPendingName);
    else
        RegSetValueExA(key_, kPendingName, 0, REG_MULTI_SZ,
                       reinterpret_cast<const BYTE*>(before_.data()),
                       static_cast<DWORD>(before_.size()));
    RegCloseKey(key_);
}

std::string PendingRenames::Raw() const {
    std::string data(65536, '\0');
    DWORD size = static_cast<DWORD>(data.size()), type = 0;
    if (RegQueryValueExA(key_, kPendingName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS)
        return {};
    data.resize(size);
    return data;
}

std::string PendingRenames::Read() const {
    return zk::UpperCase(Raw());
}

std::string ValueState(const std::string& key, const std::string& name) {
    zk::FormerRegValue v;
    if (!zk::ReadRegValueRaw(key, name, v)) return "<none>";
    return std::to_string(v.type) + ":" + zk::BytesToHexList(v.data);
}

void PutValue(const std::string& key, const std::string& name, DWORD type,
              const std::string& data) {
    ASSERT_TRUE(zk::WriteRegValueRaw({key, name, type, data})) << key << "\\" << name;
}

std::string Sz(const std::string& text) {
    return std::string(text.c_str(), text.size() + 1);
}

} // namespace zkinst
