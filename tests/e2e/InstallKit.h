// The installations of the end-to-end tests: a setup package (a copy of Setup.exe and
// UnInstall.exe beside a Setup.txt and its sources in a scratch folder) run silently, and the
// uninstaller started from the Add/Remove entry as the control panel starts it. Shared by the
// test files that install products.
#pragma once
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zkinst {

inline constexpr char kCanary[] = "canary, never touched";
inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\";

// "COMMAND(argument)" and CR LF: one line of a setup script.
std::string Line(const std::string& command, const std::string& argument = "");
// Lines ended by CR LF; a last one without is marked "<no CR LF>".
std::vector<std::string> SplitLines(const std::string& text);
// A value as text (a DWORD as its number); "<none>" when it is not there.
std::string ReadValue(HKEY root, const std::string& subkey, const std::string& name);
bool KeyExists(HKEY root, const std::string& subkey);

// A setup package in root\src that installs into root\App, with canaries around both.
struct Package {
    std::string name, root, src, app;
    explicit Package(const std::string& n) : name(n) {
        root = zktest::ScratchDir(n);
        src = root + "\\src";
        app = root + "\\App";
        CreateDirectoryA(src.c_str(), nullptr);
        zktest::WriteBytes(root + "\\canary.txt", kCanary);
        Stock();
    }
    // The engine and its uninstaller: the installation consumes the engine folder's copies.
    void Stock() const {
        for (const char* exe : {"Setup.exe", "UnInstall.exe"}) {
            EXPECT_TRUE(CopyFileA((zktest::BinDir() + "\\" + exe).c_str(),
                                  (src + "\\" + exe).c_str(), FALSE))
                << exe << " into " << src << ": error " << GetLastError();
        }
    }
    void Source(const std::string& file, const std::string& bytes) const {
        ASSERT_TRUE(zktest::WriteBytes(src + "\\" + file, bytes)) << file;
    }
    void CopyIn(const std::string& from, const std::string& file) const {
        ASSERT_TRUE(CopyFileA(from.c_str(), (src + "\\" + file).c_str(), FALSE)) << from;
    }
    void Script(const std::string& text) const { zktest::WriteBytes(src + "\\Setup.txt", text); }
    std::string App(const std::string& file) const { return app + "\\" + file; }
    std::string EntryKey() const { return std::string(kUninstallKey) + name; }
    // The script's lines, from the script's path (a stamp changes it).
    std::vector<std::string> Uninstall(const std::string& file = "UnInstall.txt") const {
        return SplitLines(zktest::ReadBytes(App(file)));
    }
    std::vector<std::string> Log() const { return SplitLines(zktest::ReadBytes(App("Setup.log"))); }
};

// The head of every silent script: name, version 2.1, company Acme, target the package's App,
// Setup.log and UnInstall.txt written; `more` are the product's rows.
std::string SilentScript(const Package& p, const std::string& more);
// `count` files of 64 KiB for App\data, copied (not moved), so that the copy takes a while: the
// script's rows without their group.
std::string SlowCopyFiles(const Package& p, int count);
// The package of a product whose one file is its program, "tool.exe" in its folder
// (SET_PROG_EXE_NAME), stocked again for another run.
void StockToolPackage(const Package& p);
// Setup.exe of the package to its end; its exit code (-1: still running after the wait).
long RunSetup(const Package& p, DWORD ms = 60000);
// The uninstaller from the Add/Remove entry's UnInstallString (the package's own key unless
// another is named), as the control panel starts it: confirmation answered Yes, the removal
// waited for, the window closed, its own removal waited for. Returns the summary box's text
// ("" when none came); `exitCode` (when given) takes the uninstaller's, `caption` the box's.
std::string UninstallFromEntry(const Package& p, const std::string& entryKey = "",
                               long* exitCode = nullptr, std::string* caption = nullptr);
// The uninstallation from the entry with no box, its product's own folder gone after it.
void UninstallCleanly(const Package& p);
// The same with the uninstaller at `path`, as the user starts it from its folder.
std::string RunUninstaller(const Package& p, const std::string& path, long* exitCode = nullptr,
                           std::string* caption = nullptr);
void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                 const std::string& what);
// Setup.log without its date and system lines (they change from run to run).
std::vector<std::string> StableLog(const Package& p);
// The file's SharedDLLs count as text; "<none>" without one.
std::string SharedCount(const std::string& file);
// One zlib stream of the bytes, as a "._z" source holds it.
std::string Compressed(const std::string& data);
// Every file below the folder as "path size", every folder as "path\\".
void ListTree(const std::string& folder, std::set<std::string>& out);
// A file's size and a hash of its bytes.
std::string Digest(const std::string& path);
// A file as another program would miss it: its bytes, attributes and times; "<none>".
std::string FileState(const std::string& path);

// The rows of one group that copies the package's `files` ("a|b") into `folder`.
std::string CopyRows(const std::string& folder, const std::string& files);
// A file as another program left it: its bytes and attributes, written long ago.
void MakeTheirs(const std::string& path, const std::string& bytes,
                DWORD attributes = FILE_ATTRIBUTE_ARCHIVE);
// Every file below the folder with its state (FileState), every folder by its name.
std::vector<std::string> FolderState(const std::string& folder);

// Setup.exe to its end, every message box it shows answered with its first button; the
// boxes' texts come back.
std::vector<std::string> RunSetupAnswering(const std::string& exe, const std::string& dir,
                                           long& exitCode);

// The session manager's renames for the next start as stored (a list of texts each ended by a
// zero); "" when there are none.
std::string StoredPendingRenames();
// The session manager's renames for the next start: read (upper case), and put back as they
// were when the object goes, so that no test leaves renames for the sandbox's next start.
class PendingRenames {
  public:
    PendingRenames();
    ~PendingRenames();
    PendingRenames(const PendingRenames&) = delete;
    PendingRenames& operator=(const PendingRenames&) = delete;
    std::string Read() const;

  private:
    HKEY key_ = nullptr;
    std::string before_;
};

inline constexpr char kUserEnvironment[] = "HKEY_CURRENT_USER\\Environment";
// A value's type and bytes, "<none>" when it is not there.
std::string ValueState(const std::string& key, const std::string& name);
void PutValue(const std::string& key, const std::string& name, DWORD type, const std::string& data);
// Text with its terminating zero, as REG_SZ and REG_EXPAND_SZ store it.
std::string Sz(const std::string& text);
// The things on which the machine's store of layers (the user's and the machine's) still holds
// a layer of the package's product.
std::vector<std::string> LayersHeldBy(const Package& p);
// An INI value as the profile functions read it; "<none>" when it is not there.
std::string IniValue(const std::string& file, const std::string& section, const std::string& key);

// The order in which two products, A installed before B, are uninstalled; every case of a table
// in both orders, named "case_a_b" and "case_b_a".
struct UninstallOrder {
    const char* name;
    const char* out;
};
inline constexpr UninstallOrder kBothOrders[] = {{"a_b", "AB"}, {"b_a", "BA"}};
inline void PrintTo(const UninstallOrder& o, std::ostream* os) {
    *os << "out " << o.out;
}
template <typename Case> struct InOrder {
    Case what;
    UninstallOrder order;
    friend void PrintTo(const InOrder& r, std::ostream* os) {
        *os << r.what.name << ", out " << r.order.out;
    }
};
template <typename Case, size_t N> std::vector<InOrder<Case>> InBothOrders(const Case (&cases)[N]) {
    std::vector<InOrder<Case>> runs;
    for (const Case& c : cases)
        for (const UninstallOrder& o : kBothOrders) runs.push_back({c, o});
    return runs;
}
template <typename Case> std::string RunName(const ::testing::TestParamInfo<InOrder<Case>>& info) {
    return std::string(info.param.what.name) + "_" + info.param.order.name;
}

// The products of one test by letter, each a package "name_letter" with one file and the rows
// given: installed silently (a letter again: its setup run again into its folder, continuing its
// script) and uninstalled from its Add/Remove entry.
struct LetteredProducts {
    std::string name;
    std::map<char, Package> packages;
    explicit LetteredProducts(const std::string& n) : name(n) {}
    void Install(char c, const std::string& rows);
    void Uninstall(char c);
    // Nothing of them is left in the store of layers, and their canaries are as they were.
    void ExpectNothingLeft() const;
};

// What products of this engine write over one another in the tests of layers: a registry value,
// an INI key and a user variable that another program had ("Pre", orig; the variable of type
// REG_EXPAND_SZ), and the same three where nothing was ("New", the INI key in a file no one had),
// below the scratch folder and key of `name`; the variables are `prefix` PRE and NEW.
struct ThingsThere {
    std::string key, userIni, newIni, prefix;
    ThingsThere(const std::string& name, const std::string& prefix);
    void Make() const; // what was there, after Clear
    void Clear() const;
    // A product's rows that write `value` over all six.
    std::string Rows(const std::string& value) const;
    // All of it as text: the key's tree, user.ini's bytes, new.ini's state, the two variables.
    std::string State() const;
    // The six values, and what they are when all hold `value` (the variable that was there keeps
    // its type).
    std::string Values() const;
    static std::string ValuesOf(const std::string& value);
};

} // namespace zkinst
