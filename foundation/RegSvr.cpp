/*
 * Loads a COM server file and calls its DllRegisterServer or DllUnregisterServer export, with OLE
 * initialised around the call. The result is true only when the export exists and returns S_OK.
 */
#include "RegSvr.h"
#include "FileFlags.h"
#include "CommonText.h"
#include "Handles.h"
#include "SysLibs.h"
#include "U_DEBUG0.h"

#include <ole2.h>

namespace zk {

namespace {

bool CallServerEntry(const Text& path, const char* entry) {
    // LOAD_WITH_ALTERED_SEARCH_PATH makes Windows look for the file's dependent DLLs in its own
    // folder first.
    UniqueModule module(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module) return false;
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto call = ProcOf<Entry>(module.get(), entry);
    return call && call() == S_OK;
}

} // namespace

bool RegisterServerFile(const Text& path, bool doRegister) {
    if (!IsRegistrableFile(path)) return false;
    if (!IsAbsolutePath(path)) { // a relative name would load whatever the search order finds
        TraceLine("RegisterServerFile: not an absolute path, not loaded: " + path);
        return false;
    }
    if (FAILED(OleInitialize(nullptr))) return false;
    // Critical errors come back to this process as error codes instead of showing a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    bool ok = CallServerEntry(path, doRegister ? "DllRegisterServer" : "DllUnregisterServer");
    // Balances the OleInitialize that succeeded, whatever the export returned.
    OleUninitialize();
    return ok;
}

} // namespace zk
