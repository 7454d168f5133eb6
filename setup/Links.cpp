/*
 * Writes and reads shortcut files in the shell folders. CreateLink finds the folder through
 * GetShellFolder: Quick Launch is worked out here, and the others come from ShellFolderFrom with
 * this file's registry reader. It adds the tidied sub-folder and makes the folder with its
 * parents. It then writes either a ".url" text file or an IShellLinkA object saved through
 * IPersistFile. LinkFileTarget reads either kind back. Each COM use is wrapped in a ComScope for
 * the thread and in ComPtr holders that release the interfaces. A folder that cannot be made goes
 * to a replaceable error callback, and the write is still tried.
 */
#include "Links.h"

#include "Files.h"
#include "Handles.h"
#include "UtilPlus.h"
#include "ZMsgBox.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

namespace zk {

namespace {

// Starts with a backslash so it can follow a root name, as in GetQuickLaunchFolder;
// ReadShellFolder passes it with + 1 to skip that backslash.
const char* const ShellFoldersKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                                    "Shell Folders";

LinkFolderErrorProc folderErrorProc;

void ShowFolderError(const Text& folder) {
    if (folderErrorProc) {
        folderErrorProc(folder);
        return;
    }
    ShowErrorBox(nullptr,
                 folder + "\\\\n\\\\nUnable to create Link Directory!\\\\n(RegOp.CreateLink)",
                 "Error", "|OK|Cancel|Yes|No|Abort|Retry|Ignore|", 0);
}

// The reader handed to ShellFolderFrom: false when the key or value is missing or the value is not
// REG_SZ or REG_EXPAND_SZ; expandable values are returned unexpanded.
bool ReadShellFolder(bool machineWide, const Text& valueName, Text& value) {
    UniqueKey key;
    if (RegOpenKeyExA(machineWide ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, ShellFoldersKey + 1, 0,
                      KEY_READ, key.put()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    std::string data;
    if (!RegReadRaw(key.get(), valueName, type, data)) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // Raw data can hold its terminating NUL, so the text stops at the first one; when there is
    // none, npos keeps the whole data.
    value = data.substr(0, data.find('\0'));
    return true;
}

bool FolderExists(const Text& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolderPath(const Text& path) {
    if (path.empty()) return false;
    if (FolderExists(path)) return true;
    size_t cut = LastCharOf(path, "\\/");
    // Parents are made first, recursively; their result is not checked because the final
    // CreateDirectoryA and FolderExists decide.
    if (cut != Text::npos && cut > 0) MakeFolderPath(path.substr(0, cut));
    // CreateDirectoryA fails when the folder appeared meanwhile, so its existence is checked
    // again.
    return CreateDirectoryA(path.c_str(), nullptr) || FolderExists(path);
}

std::wstring Wide(const Text& s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), n);
    w.resize(w.size() - 1);
    return w;
}

// COM on this thread for the length of one call; balanced only when this call started it.
class ComScope {
  public:
    // CoInitialize succeeds with S_OK or S_FALSE, and either is balanced in the destructor; a
    // failing result is not.
    ComScope() : hr_(CoInitialize(nullptr)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    HRESULT hr_;
};

// Owns one interface reference and releases it once; put and putVoid hand its slot to a creating
// call, and each is used here only on an empty holder.
template <typename I> class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    I* operator->() const { return p_; }
    I** put() { return &p_; }
    void** putVoid() { return reinterpret_cast<void**>(&p_); }

  private:
    I* p_ = nullptr;
};

bool WriteShellLink(const Text& file, const Text& target, const Text& arguments,
                    const Text& workDir, const Text& iconFile, int iconIndex, int showCmd) {
    ComScope com;
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.putVoid())))
        return false;
    // Each setter's result is checked; any failure returns before Save, so no link file is
    // written.
    if (FAILED(link->SetArguments(arguments.c_str())) || FAILED(link->SetPath(target.c_str())) ||
        FAILED(link->SetWorkingDirectory(workDir.c_str())) || FAILED(link->SetShowCmd(showCmd)))
        return false;
    if (!iconFile.empty() && FAILED(link->SetIconLocation(iconFile.c_str(), iconIndex)))
        return false;
    ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, persist.putVoid()))) return false;
    return SUCCEEDED(persist->Save(Wide(file).c_str(), FALSE));
}

} // namespace

void SetLinkFolderErrorProc(LinkFolderErrorProc proc) {
    folderErrorProc = std::move(proc);
}

Text GetQuickLaunchFolder() {
    if (IsWin9x())
        return GetWindowsDir(true) + "Application Data\\Microsoft\\Internet Explorer\\Quick Launch";
    Text appData = RegPathReadString(Text("HKEY_CURRENT_USER") + ShellFoldersKey, "AppData", "");
    if (appData.empty()) return {};
    return appData + "\\Microsoft\\Internet Explorer\\Quick Launch";
}

Text GetShellFolder(int location, bool allUsers) {
    if (location == LinkQuickLaunch) return GetQuickLaunchFolder();
    return ShellFolderFrom(location, allUsers, ReadShellFolder);
}

namespace {

Text LinkFolder(int location, const Text& subFolder, bool allUsers) {
    Text folder = GetShellFolder(location, allUsers);
    if (folder.empty()) return {};
    Text sub = TidyLinkSubFolder(subFolder);
    if (!sub.empty()) folder += "\\" + sub;
    return folder;
}

Text LinkFileIn(const Text& folder, const Text& linkName, const Text& target) {
    // With folder C:\P and name App, a URL target gives C:\P\App.url and any other target gives
    // C:\P\App.lnk.
    return folder + "\\" + linkName + (IsUrlTarget(target) ? ".url" : ".lnk");
}

} // namespace

Text LinkFilePath(int location, const Text& subFolder, bool allUsers, const Text& linkName,
                  const Text& target) {
    const Text folder = LinkFolder(location, subFolder, allUsers);
    return folder.empty() ? Text() : LinkFileIn(folder, linkName, target);
}

Text LinkFileTarget(const Text& file) {
    // Only a name longer than ".url" with that ending is read as text; the first line starting
    // "URL=" gives what follows it, else "".
    if (file.size() > 4 && TextEquals(file.substr(file.size() - 4), ".url")) {
        for (const Text& line : SplitLines(LoadFile(file)))
            if (StartsText("URL=", line)) return line.substr(4);
        return {};
    }
    ComScope com;
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> persist;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.putVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, persist.putVoid())) ||
        FAILED(persist->Load(Wide(file).c_str(), STGM_READ)))
        return {};
    char path[MAX_PATH] = "";
    // SLGP_RAWPATH gives the stored path without expanding environment strings; any result other
    // than S_OK, as when the link holds no path, gives "".
    if (link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK) return {};
    return path;
}

Text CreateLink(int location, const Text& subFolder, bool allUsers, const Text& linkName,
                const Text& target, const Text& arguments, const Text& workDir,
                const Text& iconFile, int iconIndex, int showCmd) {
    const Text folder = LinkFolder(location, subFolder, allUsers);
    if (folder.empty()) return {};
    // A folder that could not be made is reported, yet the write goes on; if it then fails, the
    // call returns "".
    if (!MakeFolderPath(folder)) ShowFolderError(folder);
    const Text file = LinkFileIn(folder, linkName, target);
    if (IsUrlTarget(target)) {
        Text data = UrlFileText(target, iconFile, iconIndex, workDir);
        UniqueFile out(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        bool ok =
            out &&
            WriteFile(out.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
            written == data.size();
        // The handle is closed before a failed file is deleted, so the partial file can be
        // removed.
        out.reset();
        if (!ok) DeleteFileA(file.c_str());
        return ok ? file : Text();
    }
    if (!WriteShellLink(file, target, arguments, workDir, iconFile, iconIndex, showCmd)) return {};
    return file;
}

} // namespace zk
