/*
 * Wraps the Windows ANSI file calls into whole-file load and save, crash-safe replace, append,
 * chunked copy, free-space queries, and mask- and tree-based search, list, copy, rename and
 * delete. Helpers in the anonymous namespaces resolve full paths, filter directory entries through
 * FindEntries and pick free names beside a target through TakenBeside. Transfers split data with
 * ChunkSize and report through ProgressReport, which scales byte counts to the int range of a
 * ProgressProc. State-changing tree and mask operations first pass IsBelowRoot or IsAbsolute, and
 * tree recursions never descend into reparse points. The process error mode is the only shared
 * state touched, set and restored by QuietDriveErrors.
 */
#include "Files.h"

#include "Common.h"
#include "Handles.h"
#include "KeptNameText.h"
#include "SysLibs.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

namespace zk {

namespace {

// Largest chunk for loads and saves with a progress callback; ChunkSize otherwise aims at about a
// tenth of the file.
const int64_t LoadSaveChunkMax = 1048576;
// Copies move up to 256 KB per step: under Wine that ran at or above the system's CopyFile,
// where 32 KB steps fell just below it and 1 MB steps (slower writes) to about half.
const int64_t CopyChunkMax = 262144;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool EndsWithSeparator(const Text& path) {
    return EndsWithChar(path, '\\') || EndsWithChar(path, '/');
}

// Removes every trailing slash or backslash, so "C:\" becomes "C:"; FullPath relies on this for
// comparable results.
Text StripTrailingSeparators(Text path) {
    while (EndsWithSeparator(path)) path.pop_back();
    return path;
}

DWORD AttributesOf(const Text& path) {
    return GetFileAttributesA(path.c_str());
}

// A failed attribute query (missing path, bad name, no medium) counts as absent, the same as a
// folder of that name.
bool FileExists(const Text& path) {
    DWORD a = AttributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const Text& path) {
    DWORD a = AttributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Only "X:\" drive paths and "\\" network paths count; "C:x" (drive-relative) and "\x" (rooted on
// the current drive) do not.
bool IsAbsolute(const Text& path) {
    bool drive = path.size() >= 3 && isalpha(static_cast<unsigned char>(path[0])) &&
                 path[1] == ':' && IsSeparator(path[2]);
    bool unc = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    return drive || unc;
}

// Empty when the call fails or the full path would not fit in MAX_PATH; trailing separators are
// stripped so "C:\a\" and "C:\a" resolve alike.
Text FullPath(const Text& path) {
    char buf[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buf, nullptr);
    if (n == 0 || n >= MAX_PATH) return {};
    return StripTrailingSeparators(Text(buf, n));
}

// Two paths that cannot be resolved are never the same, even though both FullPath results would be
// empty and equal.
bool SamePath(const Text& a, const Text& b) {
    Text fa = FullPath(a);
    return !fa.empty() && TextEquals(fa, FullPath(b));
}

// True when inner is outer itself or lies below it.
bool IsInsideFolder(const Text& inner, const Text& outer) {
    Text fi = FullPath(inner), fo = FullPath(outer);
    if (fi.empty() || fo.empty()) return false;
    // The added separator keeps "C:\ab" from counting as inside "C:\a".
    return TextEquals(fi, fo) || StartsText(fo + "\\", fi);
}

// Creates missing parents first, recursing upward; a parent's failure is not checked because the
// final CreateDirectoryA then fails too. The FolderExists after it accepts a folder that appeared
// meanwhile.
bool CreateFolderPath(const Text& path) {
    Text p = StripTrailingSeparators(path);
    if (p.empty()) return false;
    if (FolderExists(p)) return true;
    size_t cut = LastCharOf(p, "\\/");
    // cut > 0 stops at a leading separator, so "\x" does not recurse on an empty text.
    if (cut != Text::npos && cut > 0) CreateFolderPath(p.substr(0, cut));
    return CreateDirectoryA(p.c_str(), nullptr) || FolderExists(p);
}

// --- Directory walks: which entries a walk visits. ---
enum class EntrySet { Any, Files, VisibleFolders, PlainFolders };

struct EntryFilter {
    DWORD required;
    DWORD excluded;
};

// Indexed by EntrySet's value, so the rows must stay in the enum's order. An entry passes when it
// has every required bit and no excluded one: VisibleFolders drops hidden folders, PlainFolders
// also system ones.
const EntryFilter EntryFilters[] = {
    {0, 0},                                                                    // Any
    {0, FILE_ATTRIBUTE_DIRECTORY},                                             // Files
    {FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_HIDDEN},                         // VisibleFolders
    {FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}, // PlainFolders
};

struct Entry {
    Text name;
    DWORD attributes;
    // Symbolic links and junctions: never followed, so no walk leaves the tree or loops.
    bool IsLink() const { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }
};

// Collected before the caller acts, so renames and copies into the same folder are not
// visited again.
std::vector<Entry> FindEntries(const Text& mask, EntrySet set) {
    const EntryFilter& filter = EntryFilters[static_cast<int>(set)];
    std::vector<Entry> entries;
    WIN32_FIND_DATAA fd;
    // On no match or a bad mask the handle is invalid and the result is empty; UniqueFind closes
    // the search on return.
    UniqueFind find(FindFirstFileA(mask.c_str(), &fd));
    if (!find) return entries;
    do {
        Text name = fd.cFileName;
        // The self and parent entries would make every tree walk loop.
        if (name == "." || name == "..") continue;
        DWORD a = fd.dwFileAttributes;
        if ((a & filter.required) == filter.required && !(a & filter.excluded))
            entries.push_back({name, a});
    } while (FindNextFileA(find.get(), &fd));
    return entries;
}

// --- Transfers. ---
void SetFileDate(HANDLE file, uint32_t date) {
    // The date is packed as GetFileDateByName returns it, DOS date high and time low in local
    // time, and is converted to UTC before it becomes the last write time; a date that does not
    // convert is left out.
    FILETIME local, utc;
    if (DosDateTimeToFileTime(HIWORD(date), LOWORD(date), &local) &&
        LocalFileTimeToFileTime(&local, &utc))
        SetFileTime(file, nullptr, nullptr, &utc);
}

bool FileSize(HANDLE file, int64_t& size) {
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // INVALID_FILE_SIZE is also a valid low word of a large file, so only a set last error marks
    // failure.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    size = (static_cast<int64_t>(high) << 32) | low;
    return true;
}

// Writes the text in chunks; false when a write fails or stops moving bytes.
bool WriteInChunks(HANDLE file, const Text& data, int64_t chunk, const ProgressReport& report) {
    const int64_t size = static_cast<int64_t>(data.size());
    int64_t done = 0;
    report(0);
    do {
        // The last step asks only for what is left: size 2500 with chunk 1024 writes 1024, 1024,
        // then 452.
        DWORD want = static_cast<DWORD>(std::min(chunk, size - done)), put = 0;
        if (!WriteFile(file, data.data() + done, want, &put, nullptr)) return false;
        done += put;
        report(done);
        // A write that succeeds but moves nothing ends the loop instead of spinning; done then
        // falls short and the result is false.
        if (put == 0) break;
    } while (done < size);
    return done == size;
}

// Truncates or creates, with no sharing while the handle lives.
UniqueFile CreateNewFile(const Text& path) {
    return UniqueFile(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

} // namespace

// shift_ halves the total until it fits an int: 5,000,000,000 bytes takes shift_ 2 and is reported
// as 1,250,000,000, and each done value is shifted the same way.
ProgressReport::ProgressReport(ProgressProc proc, int64_t total) : proc_(proc), total_(total) {
    while ((total_ >> shift_) > INT_MAX) ++shift_;
}

void ProgressReport::operator()(int64_t done) const {
    // Reports kind 0 with min 0, the scaled total, the scaled position and step 1; with no proc
    // nothing is called.
    if (proc_) proc_(0, 0, static_cast<int>(total_ >> shift_), static_cast<int>(done >> shift_), 1);
}

// 0 when nothing matches or a conversion fails; with a mask the first match found gives the date.
uint32_t GetFileDateByName(const Text& pathOrMask) {
    WIN32_FIND_DATAA fd;
    UniqueFind find(FindFirstFileA(pathOrMask.c_str(), &fd));
    FILETIME local;
    WORD date = 0, time = 0;
    if (!find || !FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local) ||
        !FileTimeToDosDateTime(&local, &date, &time))
        return 0;
    return (static_cast<uint32_t>(date) << 16) | time;
}

// About divisor steps of size, capped at maximum, and never under 1024 unless size is smaller.
// Size 5,000,000 with divisor 10 gives 500,000; size 5,000 gives q 500, so 1,024; size 0 gives 0.
// A chunk equal to the whole size halves maximum while half is still at least 1,024: size 200,000,
// divisor 1, maximum 262,144 gives 131,072.
int64_t ChunkSize(int64_t size, int64_t divisor, int64_t maximum) {
    int64_t q = size / std::max<int64_t>(divisor, 1);
    if (q <= 1024) return std::min<int64_t>(size, 1024);
    int64_t chunk = std::min(q, maximum);
    while (chunk == size && maximum / 2 >= 1024) {
        maximum /= 2;
        chunk = std::min(q, maximum);
    }
    return chunk;
}

// Empty on any failure, which looks the same as an empty file. Files over INT_MAX bytes are
// refused, and a failed allocation is caught rather than thrown. Without a callback the file is
// read in one call. Other handles may read and write meanwhile; a read that returns nothing before
// size bytes ends the loop and the result is empty.
Text LoadFileWithProgress(const Text& path, ProgressProc progress) {
    if (!FileExists(path)) return {};
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    int64_t size = 0;
    if (!file || !FileSize(file.get(), size) || size > INT_MAX) return {};
    Text data;
    try {
        data.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return {};
    }
    const int64_t chunk = progress ? ChunkSize(size, 10, LoadSaveChunkMax) : size;
    const ProgressReport report(progress, size);
    int64_t done = 0;
    report(0);
    do {
        DWORD want = static_cast<DWORD>(std::min(chunk, size - done)), got = 0;
        if (!ReadFile(file.get(), data.data() + done, want, &got, nullptr)) return {};
        done += got;
        report(done);
        if (got == 0) break;
    } while (done < size);
    return done == size ? data : Text();
}

Text LoadFile(const Text& path) {
    return LoadFileWithProgress(path, nullptr);
}

bool SaveFileWithProgress(const Text& path, const Text& data, uint32_t date,
                          ProgressProc progress) {
    UniqueFile file = CreateNewFile(path);
    if (!file) return false;
    const int64_t size = static_cast<int64_t>(data.size());
    const int64_t chunk = progress ? ChunkSize(size, 10, LoadSaveChunkMax) : size;
    bool ok = WriteInChunks(file.get(), data, chunk, ProgressReport(progress, size));
    if (ok && date != 0) SetFileDate(file.get(), date);
    return ok;
}

bool SaveFile(const Text& path, const Text& data, uint32_t date) {
    return SaveFileWithProgress(path, data, date, nullptr);
}

namespace {
// A name beside the target that something has or will have: the target's own, one on the
// disk, one reserved.
class TakenBeside {
  public:
    // An empty set is dropped here, so a check never computes a path identity for nothing.
    TakenBeside(const Text& folder, const Text& name, const ReservedNames* reserved)
        : folder_(folder), name_(name),
          reserved_(reserved && !reserved->Empty() ? reserved : nullptr) {}
    // Taken: the target's own name, anything on disk under the candidate name, file or folder, or
    // a reserved path.
    bool operator()(const Text& candidate) const {
        return TextEquals(candidate, name_) ||
               AttributesOf(folder_ + candidate) != INVALID_FILE_ATTRIBUTES ||
               (reserved_ && reserved_->Holds(folder_ + candidate));
    }

  private:
    // References to the caller's texts: a TakenBeside must not outlive the folder and name it was
    // built from.
    const Text& folder_;
    const Text& name_;
    const ReservedNames* reserved_;
};
} // namespace

void ReservedNames::Add(const Text& path) {
    // Stored by PathIdentity, so differently spelled paths to one file count once.
    ids_.insert(PathIdentity(path));
}

bool ReservedNames::Holds(const Text& path) const {
    return !ids_.empty() && ids_.count(PathIdentity(path)) != 0;
}

// Tries indexes from *next or 0 up to kOwnNameCount; an empty candidate from OwnFileName ends the
// search with no name. The name is only checked, not made.
Text FreeNameBeside(const Text& target, unsigned* next, const ReservedNames* reserved) {
    const Text folder = FolderPart(target), name = NamePart(target);
    if (folder.empty()) return {};
    const size_t room = RoomBeside(folder, name);
    const TakenBeside taken(folder, name, reserved);
    for (unsigned k = next ? *next : 0; k < kOwnNameCount; ++k) {
        const Text candidate = OwnFileName(k, room, ".old");
        if (candidate.empty()) return {};
        if (taken(candidate)) continue;
        // next moves past the index returned: with *next 3 and index 3 free, the name for 3 comes
        // back and *next becomes 4.
        if (next) *next = k + 1;
        return folder + candidate;
    }
    return {};
}

Text CreateTempFileBeside(const Text& target, const TempNamedProc& named,
                          const ReservedNames* reserved) {
    const Text folder = FolderPart(target), name = NamePart(target);
    if (folder.empty()) return {};
    const size_t room = RoomBeside(folder, name);
    const TakenBeside taken(folder, name, reserved);
    for (unsigned k = 0; k < 4096; ++k) {
        const Text candidate = OwnFileName(k, room, ".tmp");
        if (candidate.empty()) return {};
        const Text path = folder + candidate;
        if (taken(candidate)) continue;
        // The callback sees the path before the file exists; refusing stops the whole search, not
        // just this name.
        if (named && !named(path)) return {};
        UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return path;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

bool ReplaceFileWith(const Text& temporary, const Text& target) {
    if (MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    // Only a MoveFileExA that is not implemented falls through; any other failure is final.
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
    // 9x: no atomic replace; keep the gap between the two calls as short as it gets.
    DeleteFileA(target.c_str());
    // DeleteFileA's result is ignored: a missing target is fine, and a target that stays makes
    // MoveFileA fail.
    return MoveFileA(temporary.c_str(), target.c_str());
}

bool SaveFileAtomic(const Text& path, const Text& data, uint32_t date) {
    // Order: temporary first, so a failure there changes nothing; then the read-only bit is
    // cleared, the data written and flushed, the handle closed, and only then the rename.
    Text temporary = CreateTempFileBeside(path);
    if (temporary.empty()) return false;
    // A rename leaves the new file plain, and a read-only target refuses it: the attributes go
    // back on whichever file is there at the end.
    const DWORD kept = GetFileAttributesA(path.c_str());
    const bool restore = kept != INVALID_FILE_ATTRIBUTES && !(kept & FILE_ATTRIBUTE_DIRECTORY);
    const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (restore && (kept & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), kept & settable & ~FILE_ATTRIBUTE_READONLY);
    bool ok;
    {
        // Reopens the empty file CreateTempFileBeside made; the block closes this unshared handle
        // before the rename.
        UniqueFile file = CreateNewFile(temporary);
        ok = file && WriteInChunks(file.get(), data, static_cast<int64_t>(data.size()),
                                   ProgressReport(nullptr, 0));
        if (ok && date != 0) SetFileDate(file.get(), date);
        // Flushed before the rename so that the new name never stands over data still in the
        // cache.
        ok = ok && FlushFileBuffers(file.get());
    }
    ok = ok && ReplaceFileWith(temporary, path);
    // On failure only the temporary is removed; the target keeps its old content, and its
    // attributes are put back next.
    if (!ok) DeleteFileA(temporary.c_str());
    if (restore)
        SetFileAttributesA(path.c_str(),
                           (kept & settable) ? kept & settable : FILE_ATTRIBUTE_NORMAL);
    return ok;
}

bool AppendToFile(const Text& path, const Text& data, uint32_t date) {
    // OPEN_ALWAYS creates a missing file; the seek uses the high word too, so files over 4 GB are
    // appended at their real end.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LONG high = 0;
    // INVALID_SET_FILE_POINTER is also a valid low offset, so the last error decides.
    if (SetFilePointer(file.get(), 0, &high, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    bool ok = WriteInChunks(file.get(), data, static_cast<int64_t>(data.size()),
                            ProgressReport(nullptr, 0));
    if (date != 0) SetFileDate(file.get(), date);
    return ok;
}

bool CopyFileWithProgress(const Text& source, const Text& target, ProgressProc progress) {
    // Refuses a missing source and a target that resolves to the source's own path.
    if (!FileExists(source) || SamePath(source, target)) return false;
    // No write sharing: a source that is the target under another name cannot be truncated.
    UniqueFile in(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    int64_t size = 0;
    if (!in || !FileSize(in.get(), size)) return false;
    UniqueFile out = CreateNewFile(target);
    if (!out) return false;
    const ProgressReport report(progress, size);
    // Chunks are a tenth of the size, capped at CopyChunkMax; the buffer gets at least one byte so
    // an empty file still has one.
    const int64_t chunk = ChunkSize(size, 10, CopyChunkMax);
    std::vector<char> buffer(static_cast<size_t>(std::max<int64_t>(chunk, 1)));
    int64_t done = 0;
    bool ok = true;
    report(0);
    for (;;) {
        // Each step writes exactly what was read; a short write fails the copy.
        DWORD want = static_cast<DWORD>(std::min(chunk, size - done)), got = 0, put = 0;
        if (!ReadFile(in.get(), buffer.data(), want, &got, nullptr) ||
            !WriteFile(out.get(), buffer.data(), got, &put, nullptr) || put != got) {
            ok = false;
            break;
        }
        done += got;
        report(done);
        // Stops at the size measured at the start: a growing source is cut there, a shrinking one
        // ends on a zero read and fails the size check.
        if (got == 0 || done >= size) break;
    }
    ok = ok && done == size;
    // The source's times, as the system's copy gives them: the overwrite rules compare dates.
    FILETIME created, accessed, written;
    if (ok && GetFileTime(in.get(), &created, &accessed, &written))
        SetFileTime(out.get(), &created, &accessed, &written);
    // Closes the target before the delete, which could not remove a file still open here without
    // sharing.
    out.reset();
    if (!ok) DeleteFileA(target.c_str()); // never leave a truncated copy under the name
    return ok;
}

// Only the last dot of the name part counts: "a.tar.gz" gives "a.tar", and a name with no dot
// comes back whole.
Text FileNameWithoutExt(const Text& path) {
    Text name = NamePart(path);
    size_t dot = name.rfind('.');
    return dot == Text::npos ? name : name.substr(0, dot);
}

// SetErrorMode returns the mode before the call; the second call adds the old flags back, so only
// SEM_FAILCRITICALERRORS changes.
QuietDriveErrors::QuietDriveErrors() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {
    SetErrorMode(previous_ | SEM_FAILCRITICALERRORS);
}

QuietDriveErrors::~QuietDriveErrors() {
    SetErrorMode(previous_);
}

namespace {
// "\\server\share\" of a network path; "" when it names no share.
Text ShareRoot(const Text& path) {
    // For "\\srv\share\dir" server is 5 and share 11, giving "\\srv\share\"; "\\srv\share" keeps
    // the whole path. Empty for "\\\x" (no server) or "\\srv\" (no share).
    const size_t server = path.find_first_of("\\/", 2);
    if (server == Text::npos || server == 2) return {};
    const size_t share = path.find_first_of("\\/", server + 1);
    if (share == server + 1 || server + 1 == path.size()) return {};
    return path.substr(0, share) + "\\";
}
} // namespace

double GetDiskFree(const Text& path) {
    const bool network = path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    // The root is the share for a network path, the first letter's drive otherwise, and none, the
    // current drive, for an empty path.
    const Text root = path.empty() ? Text()
                      : network    ? ShareRoot(path)
                                   : Text(1, UpCaseChar(path[0])) + ":\\";
    if (network && root.empty()) return -1;
    const QuietDriveErrors quiet;
    // The plain call is capped at 2 GB on the 9x family; the Ex call is missing only on the
    // first Windows 95, so it is looked up.
    using FreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    // Looked up once per process through the static.
    static const auto freeSpaceEx = KernelProc<FreeSpaceEx>("GetDiskFreeSpaceExA");
    ULARGE_INTEGER available, total, totalFree;
    if (freeSpaceEx &&
        freeSpaceEx(root.empty() ? nullptr : root.c_str(), &available, &total, &totalFree))
        return static_cast<double>(available.QuadPart);
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceA(root.empty() ? nullptr : root.c_str(), &sectorsPerCluster,
                           &bytesPerSector, &freeClusters, &totalClusters))
        return -1;
    // Multiplied in double, so large drives do not overflow a DWORD product.
    return static_cast<double>(sectorsPerCluster) * bytesPerSector * freeClusters;
}

bool IsBelowRoot(const Text& path) {
    // Works on the resolved path: "C:\x\.." resolves to "C:" and fails, "C:\x" passes. A network
    // path needs a server, a share and at least one character after the share's separator:
    // "\\srv\share\x" passes, "\\srv\share\" does not.
    if (!IsAbsolute(path)) return false;
    Text full = FullPath(path);
    if (full.size() > 2 && full[1] == ':') return full[2] == '\\';
    if (full.size() < 3 || full.compare(0, 2, "\\\\") != 0) return false;
    if ((full[2] == '?' || full[2] == '.') && (full.size() == 3 || full[3] == '\\'))
        return false; // device namespace
    size_t server = NextCharOf(full, "\\", 2);
    if (server == Text::npos || server == 2) return false;
    size_t share = NextCharOf(full, "\\", server + 1);
    return share != Text::npos && share > server + 1 && share + 1 < full.size();
}

Text FindFileInTree(const Text& folder, const Text& name) {
    // Depth first: the folder's own file is checked, then each visible non-link subfolder in turn,
    // and the first hit returns.
    Text candidate = folder + "\\" + name;
    if (FileExists(candidate)) return candidate;
    for (const Entry& e : FindEntries(folder + "\\*", EntrySet::VisibleFolders)) {
        if (e.IsLink()) continue;
        Text hit = FindFileInTree(folder + "\\" + e.name, name);
        if (!hit.empty()) return hit;
    }
    return {};
}

Text FindFolderInTree(const Text& folder, const Text& tail) {
    // Matches when the folder path ends in tail as TextEquals compares them; the folder itself is
    // tried before its subfolders.
    if (folder.size() >= tail.size() &&
        TextEquals(folder.substr(folder.size() - tail.size()), tail))
        return folder;
    for (const Entry& e : FindEntries(folder + "\\*", EntrySet::VisibleFolders)) {
        if (e.IsLink()) continue;
        Text hit = FindFolderInTree(folder + "\\" + e.name, tail);
        if (!hit.empty()) return hit;
    }
    return {};
}

namespace {
template <typename Search> Text SearchDrives(unsigned driveType, Search search) {
    // Drives C to Z in order; the search gets "C:" without a separator, since the tree functions
    // add their own.
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        Text drive = Text(1, letter) + ":";
        if (GetDriveTypeA((drive + "\\").c_str()) != driveType) continue;
        Text hit = search(drive);
        if (!hit.empty()) return hit;
    }
    return {};
}
} // namespace

Text FindFileOnDrives(const Text& name, unsigned driveType) {
    return SearchDrives(driveType, [&](const Text& root) { return FindFileInTree(root, name); });
}

Text FindFolderOnDrives(const Text& tail, unsigned driveType) {
    return SearchDrives(driveType, [&](const Text& root) { return FindFolderInTree(root, tail); });
}

Text ListFiles(const Text& mask, bool withExtension) {
    // Names are joined between bars: two files give "|a.txt|b.txt|", no match gives "|". Folders
    // are left out.
    Text list = "|";
    for (const Entry& e : FindEntries(mask, EntrySet::Files))
        list += (withExtension ? e.name : FileNameWithoutExt(e.name)) + "|";
    return list;
}

bool SetFilesAttributes(const Text& mask, uint32_t attributes) {
    // Only for an absolute mask; true when any file matched, whether or not setting its attributes
    // worked.
    if (!IsAbsolute(mask)) return false;
    Text folder = FolderPart(mask);
    std::vector<Entry> entries = FindEntries(mask, EntrySet::Files);
    for (const Entry& e : entries) SetFileAttributesA((folder + e.name).c_str(), attributes);
    return !entries.empty();
}

bool DeleteFiles(const Text& mask, bool clearAttributes) {
    // The guard is on the mask's folder, so a mask directly in a drive root is refused. With
    // clearAttributes a read-only file is made plain first so DeleteFileA can remove it.
    Text folder = FolderPart(mask);
    if (!IsBelowRoot(folder)) return false;
    std::vector<Entry> entries = FindEntries(mask, EntrySet::Files);
    for (const Entry& e : entries) {
        Text path = folder + e.name;
        if (clearAttributes) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
    return !entries.empty();
}

bool DeleteTree(const Text& folder, bool clearAttributes) {
    // Files first, then each subfolder neither hidden nor system is emptied and removed. A folder
    // that is itself a reparse point is only removed, its contents untouched. Success is judged by
    // the folder being gone, so a hidden or system subfolder that stays makes it false.
    if (!IsBelowRoot(folder) || !FolderExists(folder)) return false;
    if (!(AttributesOf(folder) & FILE_ATTRIBUTE_REPARSE_POINT)) {
        DeleteFiles(folder + "\\*.*", clearAttributes);
        for (const Entry& e : FindEntries(folder + "\\*", EntrySet::PlainFolders)) {
            Text sub = folder + "\\" + e.name;
            // A link goes by itself; what it points to is not ours.
            if (!e.IsLink()) DeleteTree(sub, clearAttributes);
            RemoveDirectoryA(sub.c_str());
        }
    }
    RemoveDirectoryA(folder.c_str());
    return AttributesOf(folder) == INVALID_FILE_ATTRIBUTES;
}

namespace {
void AppendFolderTree(const Text& folder, Text& list) {
    // Each folder goes in before its subfolders; a link is listed but not entered, and hidden
    // folders are neither.
    list += folder + "|";
    const Text prefix = EndsWithSeparator(folder) ? folder : folder + "\\"; // "E:\\"
    for (const Entry& e : FindEntries(prefix + "*", EntrySet::VisibleFolders)) {
        Text sub = prefix + e.name;
        if (e.IsLink())
            list += sub + "|";
        else
            AppendFolderTree(sub, list);
    }
}
} // namespace

Text ListFolderTree(const Text& folder) {
    // It only reads: a drive root is a folder like any other (a setup on a CD's root).
    if (!IsAbsolute(folder) || !FolderExists(folder)) return {};
    // Starts with "|" and each folder adds "path|", as ListFiles does.
    Text list = "|";
    AppendFolderTree(folder, list);
    return list;
}

bool CopyTree(const Text& source, const Text& target) {
    // Refuses equal texts, roots, a missing source and a target inside the source, which would
    // copy its own copies without end. Existing files are overwritten, a single file's failure is
    // ignored, and true only says the target folder exists.
    if (TextEquals(source, target) || !IsBelowRoot(source) || !IsBelowRoot(target) ||
        !FolderExists(source) || IsInsideFolder(target, source))
        return false;
    if (!CreateFolderPath(target)) return false;
    for (const Entry& e : FindEntries(source + "\\*", EntrySet::Files))
        CopyFileA((source + "\\" + e.name).c_str(), (target + "\\" + e.name).c_str(), FALSE);
    for (const Entry& e : FindEntries(source + "\\*", EntrySet::VisibleFolders))
        if (!e.IsLink()) CopyTree(source + "\\" + e.name, target + "\\" + e.name);
    return true;
}

namespace {
struct SplitName {
    Text base, ext; // ext keeps its "."
};
SplitName SplitAtLastDot(const Text& name) {
    // "a.b.txt" gives "a.b" and ".txt"; no dot gives an empty ext.
    size_t dot = name.rfind('.');
    if (dot == Text::npos) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

bool HasWildcard(const Text& a, const Text& b) {
    // Only "*" counts as a wildcard; "?" does not.
    return a.find('*') != Text::npos || b.find('*') != Text::npos;
}

// A target that is an existing folder keeps every file's own name.
Text TargetMask(const Text& target) {
    // The added separator leaves NamePart empty, which ApplyWildcardName treats as "*.*".
    return FolderExists(target) && !EndsWithSeparator(target) ? target + "\\" : target;
}

bool CopyOneFile(const Text& source, const Text& target) {
    // Skips a target that resolves to the source; otherwise overwrites.
    return !SamePath(source, target) && CopyFileA(source.c_str(), target.c_str(), FALSE);
}
} // namespace

Text ApplyWildcardName(const Text& sourceName, const Text& target) {
    // For source "a.txt": "*.bak" gives "a.bak", "new.*" gives "new.txt", "*.*" or no name gives
    // "a.txt", a lone "*" gives "a", and a mask with no star at either end is used as given.
    Text mask = NamePart(target);
    if (mask.empty()) mask = "*.*";
    if (mask == "*.*") return sourceName;
    SplitName src = SplitAtLastDot(sourceName), dst = SplitAtLastDot(mask);
    if (mask.front() == '*') return src.base + dst.ext;
    if (mask.back() == '*') return dst.base + src.ext;
    return mask;
}

int CopyFiles(const Text& source, const Text& target, bool createFolder, const CopiedProc& copied) {
    // Without a star in either path, one plain copy and a count of 0 or 1. Otherwise each matching
    // file goes to the target folder under its mask-derived name; the folder is created when
    // asked, and a missing one gives 0. copied runs only after a copy succeeded.
    if (!IsAbsolute(source) || !IsAbsolute(target)) return 0;
    auto copyOne = [&](const Text& from, const Text& to) {
        if (!CopyOneFile(from, to)) return false;
        if (copied) copied(from, to);
        return true;
    };
    if (!HasWildcard(source, target)) return copyOne(source, target) ? 1 : 0;
    Text mask = TargetMask(target);
    Text sourceFolder = FolderPart(source), targetFolder = FolderPart(mask);
    if (createFolder) CreateFolderPath(targetFolder);
    if (!FolderExists(targetFolder)) return 0;
    int count = 0;
    for (const Entry& e : FindEntries(source, EntrySet::Files))
        if (copyOne(sourceFolder + e.name, targetFolder + ApplyWildcardName(e.name, mask))) ++count;
    return count;
}

int RenameFiles(const Text& source, const Text& target) {
    // A plain rename needs an absolute target and may move to another folder; a mask rename names
    // each file with ApplyWildcardName in its own folder.
    if (!IsAbsolute(source)) return 0;
    if (!HasWildcard(source, target))
        return IsAbsolute(target) && MoveFileA(source.c_str(), target.c_str()) ? 1 : 0;
    // Mask renames stay inside the source folder: only the target's name part counts.
    Text mask = TargetMask(target);
    Text folder = FolderPart(source);
    int renamed = 0;
    for (const Entry& e : FindEntries(source, EntrySet::Files)) {
        Text from = folder + e.name, to = folder + ApplyWildcardName(e.name, mask);
        if (MoveFileA(from.c_str(), to.c_str())) ++renamed;
    }
    return renamed;
}

bool MoveFolder(const Text& source, const Text& target) {
    // A target with no folder part renames in place: source "C:\a\b" and target "c" give parent
    // "C:\a" and move to "C:\a\c". The parent must exist, and a root source is refused.
    if (!IsBelowRoot(source) || !FolderExists(source)) return false;
    Text parent = FolderPart(target);
    if (parent.empty()) parent = FolderPart(StripTrailingSeparators(source));
    parent = StripTrailingSeparators(parent);
    Text name = NamePart(target);
    if (name.empty() || !IsAbsolute(parent + "\\") || !FolderExists(parent + "\\")) return false;
    return MoveFileA(source.c_str(), (parent + "\\" + name).c_str());
}

bool WriteBytesAt(void* file, int64_t offset, const Text& bytes) {
    // Leaves the file pointer after the written bytes; nothing is written when the seek fails.
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD written = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool CutFileAt(void* file, int64_t size) {
    // Shortens or lengthens the file to size by setting its end at the pointer; the pointer stays
    // at size.
    LARGE_INTEGER at;
    at.QuadPart = size;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

} // namespace zk
