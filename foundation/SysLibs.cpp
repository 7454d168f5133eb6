/*
 * Binds a fixed set of comctl32, msimg32, version and winmm calls at run time by loading each
 * library from the system folder by its full path, and narrows the process's library search so
 * loads by bare name skip the current folder. Each sys wrapper keeps its function pointer in a
 * function-local static, filled on its first call through SystemProc, which chains
 * LoadSystemLibrary and ProcOf. Later calls reuse that pointer. A wrapper whose library or export
 * is missing returns its call's own failure value instead of calling through null.
 */
#include "SysLibs.h"
#include "UtilPlus.h"

namespace zk {

namespace {

// Kept for the life of the process, as an import would be.
template <typename F> F SystemProc(const char* library, const char* name) {
    // Each call takes one more reference on the library and never frees it, so the returned
    // pointer stays valid. The wrappers call this once each, from their static initialisers.
    return ProcOf<F>(LoadSystemLibrary(library), name);
}

// Bare file names: LoadSystemLibrary joins them to the system folder, never searching other
// folders.
constexpr const char* ComCtl = "comctl32.dll";
constexpr const char* MsImg = "msimg32.dll";
constexpr const char* Version = "version.dll";
constexpr const char* WinMm = "winmm.dll";

} // namespace

void HardenLibrarySearch() {
    // Both are looked up: neither exists on every Windows the engines start on.
    if (auto setDirectory = KernelProc<BOOL(WINAPI*)(LPCSTR)>("SetDllDirectoryA")) setDirectory("");
    // Takes effect only where the system exports it; the empty-string call above has already taken
    // the current folder out of the search on its own.
    if (auto setDefault = KernelProc<BOOL(WINAPI*)(DWORD)>("SetDefaultDllDirectories"))
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadSystemLibrary(const char* name) {
    // The folder comes back with its trailing backslash, so the name is appended directly, e.g.
    // "C:\WINDOWS\system32\" + "winmm.dll". An empty result means the folder could not be read.
    const Text folder = GetSystemDir(true);
    if (folder.size() < 2) return nullptr;
    // With the altered search the library's imports are looked for in its own folder, not in
    // the program's.
    return LoadLibraryExA((folder + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

namespace sys {

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes) {
    // __func__ is the wrapper's own name, which is also the export's name (e.g.
    // "GetFileVersionInfoSizeA" keeps its A), so one spelling serves both. The static is filled
    // once, on the first call.
    static const auto f = SystemProc<decltype(&::InitCommonControlsEx)>(ComCtl, __func__);
    // FALSE when the function could not be bound, as the call itself reports failure.
    return f && f(classes);
}

BOOL TransparentBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight, UINT transparent) {
    static const auto f = SystemProc<decltype(&::TransparentBlt)>(MsImg, __func__);
    return f && f(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight,
                  transparent);
}

DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
    static const auto f = SystemProc<decltype(&::GetFileVersionInfoSizeA)>(Version, __func__);
    // Size 0 is this call's own failure result, so callers that test for zero need no extra case.
    return f ? f(path, handle) : 0;
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID block) {
    static const auto f = SystemProc<decltype(&::GetFileVersionInfoA)>(Version, __func__);
    return f && f(path, handle, size, block);
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length) {
    static const auto f = SystemProc<decltype(&::VerQueryValueA)>(Version, __func__);
    return f && f(block, subBlock, value, length);
}

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params) {
    static const auto f = SystemProc<decltype(&::mciSendCommandA)>(WinMm, __func__);
    // MCI calls have no FALSE, so a missing winmm is reported as a driver that cannot be loaded.
    return f ? f(device, message, flags, params) : MCIERR_CANNOT_LOAD_DRIVER;
}

BOOL mciGetErrorStringA(MCIERROR error, LPSTR text, UINT size) {
    static const auto f = SystemProc<decltype(&::mciGetErrorStringA)>(WinMm, __func__);
    return f && f(error, text, size);
}

MMRESULT mixerOpen(LPHMIXER mixer, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
    static const auto f = SystemProc<decltype(&::mixerOpen)>(WinMm, __func__);
    // The mixer wrappers all report a missing winmm as no driver, an error code callers already
    // handle.
    return f ? f(mixer, id, callback, instance, flags) : MMSYSERR_NODRIVER;
}

MMRESULT mixerClose(HMIXER mixer) {
    static const auto f = SystemProc<decltype(&::mixerClose)>(WinMm, __func__);
    return f ? f(mixer) : MMSYSERR_NODRIVER;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, LPMIXERLINEA line, DWORD flags) {
    static const auto f = SystemProc<decltype(&::mixerGetLineInfoA)>(WinMm, __func__);
    return f ? f(mixer, line, flags) : MMSYSERR_NODRIVER;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, LPMIXERLINECONTROLSA controls, DWORD flags) {
    static const auto f = SystemProc<decltype(&::mixerGetLineControlsA)>(WinMm, __func__);
    return f ? f(mixer, controls, flags) : MMSYSERR_NODRIVER;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags) {
    static const auto f = SystemProc<decltype(&::mixerGetControlDetailsA)>(WinMm, __func__);
    return f ? f(mixer, details, flags) : MMSYSERR_NODRIVER;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags) {
    static const auto f = SystemProc<decltype(&::mixerSetControlDetails)>(WinMm, __func__);
    return f ? f(mixer, details, flags) : MMSYSERR_NODRIVER;
}

} // namespace sys
} // namespace zk
