#include "UnJournal.h"

#include "Files.h"
#include "Scramble.h"
#include "U_DEBUG0.h"

#include <windows.h>

namespace zk {

namespace {

constexpr int64_t kHeaderSize = 13; // marker and key of a scrambled script

bool ReadAt(HANDLE file, int64_t offset, char* into, DWORD n) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD done = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           ReadFile(file, into, n, &done, nullptr) && done == n;
}

} // namespace

RunJournal::RunJournal(Text scriptPath, EarlierRun earlier)
    : path_(std::move(scriptPath)), earlier_(std::move(earlier)) {}

RunJournal::~RunJournal() {
    Close();
}

void RunJournal::Close() {
    if (file_) CloseHandle(file_);
    file_ = nullptr;
}

// The script as it stands: its form and where its last whole line ends; a script that does
// not end with a line break gets one first, so that a note never joins a line of its own.
bool RunJournal::Open() {
    // The product's own script, marked read-only since: it goes at the end anyway.
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path_.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    file_ = h;
    LARGE_INTEGER size;
    char head[kHeaderSize];
    if (!GetFileSizeEx(h, &size)) return false;
    size_ = size.QuadPart;
    scrambled_ = size_ >= kHeaderSize && ReadAt(h, 0, head, kHeaderSize) &&
                 IsScrambled(Text(head, kHeaderSize));
    if (scrambled_) key_ = static_cast<unsigned char>(head[kHeaderSize - 1]);
    const int64_t first = scrambled_ ? kHeaderSize : 0;
    char last = '\n';
    if (size_ > first && !ReadAt(h, size_ - 1, &last, 1)) return false;
    if (scrambled_ && size_ > first)
        last = ScrambleAt(Text(1, last), static_cast<size_t>(size_ - first), key_)[0];
    return last == '\n' || last == '\r' || Note("\r\n");
}

bool RunJournal::Note(const Text& line) {
    if (!file_ && !Open()) {
        Close();
        TraceLine("Cannot note in " + path_ + ": " + line);
        return false;
    }
    const Text bytes =
        scrambled_ ? ScrambleAt(line, static_cast<size_t>(size_ - kHeaderSize) + 1, key_) : line;
    if (!WriteBytesAt(file_, size_, bytes)) {
        CutFileAt(file_, size_);
        TraceLine("Cannot note in " + path_ + ": " + line);
        return false;
    }
    size_ += static_cast<int64_t>(bytes.size());
    return true;
}

} // namespace zk
