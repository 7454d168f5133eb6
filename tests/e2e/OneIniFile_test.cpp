// One INI file that two products of this engine name differently: by its bare name (which the
// profile functions take from the Windows folder) and by its full path, by "/", ".." and
// another case, by its long and its short name. Its key that was there, a section and a file
// that were not: whatever the order of the uninstalls, the value of the product installed last
// stands while it is installed, and after both the files are as they were, byte for byte, and
// the store of layers holds nothing of them.
#include "InstallKit.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace zkinst;

namespace {

std::string WindowsDir() {
    char dir[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
    return std::string(dir, n);
}

// The two files of a case (the one that was there, the one that was not) and how each product
// spells the folder they lie in ("" : the bare name).
struct Files {
    std::string folder, there, made;
    std::string spellingA, spellingB;
};

struct SpellingCase {
    const char* name;
    Files (*files)(const std::string& scratch, const std::string& tag);
};

const SpellingCase kSpellings[] = {
    // The issue's: a bare name, and the Windows folder by its path.
    {"bare_full",
     [](const std::string&, const std::string& tag) {
         return Files{WindowsDir(), "zkone_" + tag + ".ini", "zkone_" + tag + "_new.ini", "",
                      WindowsDir()};
     }},
    // "/", "..", another case, against a bare name.
    {"odd_bare",
     [](const std::string&, const std::string& tag) {
         std::string odd = WindowsDir() + "/SYSTEM32/..";
         for (char& c : odd)
             if (c == '\\') c = '/';
         return Files{WindowsDir(), "zkone_" + tag + ".ini", "zkone_" + tag + "_new.ini", odd, ""};
     }},
    // A folder by its long name and by its short one.
    {"long_short",
     [](const std::string& scratch, const std::string&) {
         const std::string folder = scratch + "\\Settings Of The Product";
         CreateDirectoryA(folder.c_str(), nullptr);
         return Files{folder, "user.ini", "new.ini", folder, zktest::ShortPath(folder)};
     }},
};

class OneIniFile : public ::testing::TestWithParam<InOrder<SpellingCase>> {};

std::string Spelled(const std::string& folder, const std::string& file) {
    return folder.empty() ? file : folder + "\\" + file;
}

TEST_P(OneIniFile, OneRecordWhateverItsSpelling) {
    const InOrder<SpellingCase>& run = GetParam();
    const std::string name = std::string("onerec_ini_") + run.what.name + "_" + run.order.name;
    const std::string scratch = zktest::ScratchDir(name);
    const Files f = run.what.files(scratch, name);
    ASSERT_NE(f.spellingA, f.spellingB) << "one spelling";
    const std::string there = f.folder + "\\" + f.there, made = f.folder + "\\" + f.made;
    DeleteFileA(made.c_str());
    // Another program's settings, written as it writes them.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "orig", there.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "Other", "kept", there.c_str()));
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, there.c_str()); // flushed
    const auto state = [&] {
        return "there: " + zktest::ReadBytes(there) + "\nmade: " + FileState(made);
    };
    const std::string before = state();

    LetteredProducts products(name);
    for (char c : {'A', 'B'}) {
        const std::string folder = c == 'A' ? f.spellingA : f.spellingB;
        const std::string value = std::string("from") + c;
        std::string rows;
        // The key that was there, a section and a file that were not.
        const std::string things[][3] = {
            {f.there, "S", "K"}, {f.there, "N", "M"}, {f.made, "S", "K"}};
        for (const auto& [file, section, key] : things)
            rows += Line("SET_PERFORM_INIFILE_OP", Spelled(folder, file) + "|" + section + "|" +
                                                       key + "|" + value + "|Create|Remove");
        ASSERT_NO_FATAL_FAILURE(products.Install(c, rows));
    }
    const auto values = [&] {
        return IniValue(there, "S", "K") + " " + IniValue(there, "N", "M") + " " +
               IniValue(made, "S", "K") + " " + IniValue(there, "S", "Other");
    };
    EXPECT_EQ(values(), "fromB fromB fromB kept");
    for (const char* c = run.order.out; *c; ++c) {
        products.Uninstall(*c);
        if (c[1]) {
            const std::string left = std::string("from") + c[1];
            EXPECT_EQ(values(), left + " " + left + " " + left + " kept") << "after " << *c;
        }
    }
    EXPECT_EQ(state(), before);
    products.ExpectNothingLeft();
    DeleteFileA(there.c_str());
    DeleteFileA(made.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, OneIniFile, ::testing::ValuesIn(InBothOrders(kSpellings)),
                         RunName<SpellingCase>);

} // namespace
