#include "SLogWriter.h"

#include "Files.h"
#include "UtilPlusText.h"
#include "U_DEBUG0.h"
#include "Utils.h"

namespace zk {

namespace {

// The last byte of a file of `size` bytes; '\n' for an empty or unreadable one.
char LastByteOf(const Text& path, unsigned long long size) {
    if (size == 0) return '\n';
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size - 1);
    char c = '\n';
    DWORD read = 0;
    if (file && SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN))
        ReadFile(file.get(), &c, 1, &read, nullptr);
    return read == 1 ? c : '\n';
}

constexpr int LogNames = 99; // as many as the products one folder keeps apart

} // namespace

Text OwnSetupLogPath(const Text& folder, const std::function<bool(const Text& path)>& own) {
    for (int n = 1; n <= LogNames; ++n) {
        const Text path =
            FixSlash(folder, true) + (n == 1 ? Text("Setup.log") : "Setup_" + IntToStr(n) + ".log");
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES || (own && own(path)))
            return path;
    }
    return {};
}

bool TSetupLogWriter::ExistedBefore(const Text& path) const {
    if (TextEquals(path, path_)) return !created_;
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void TSetupLogWriter::Withdraw() {
    TakeBack();
    withdrawn_ = true;
}

// What this run wrote into a folder it no longer logs to goes again: a file it made is
// removed, one that was there is cut back to its own bytes.
void TSetupLogWriter::TakeBack() {
    file_.reset();
    if (path_.empty()) return;
    if (created_) {
        DeleteFileA(path_.c_str());
    } else {
        UniqueFile file(CreateFileA(path_.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) CutFileAt(file.get(), static_cast<int64_t>(originalSize_));
    }
    path_.clear();
}

// A new path: the old one gets its file back, and the new one's own bytes are kept.
void TSetupLogWriter::Begin(const Text& path) {
    TakeBack();
    path_ = path;
    lead_.clear();
    originalSize_ = 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    created_ = !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    if (created_) return;
    originalSize_ = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (LastByteOf(path, originalSize_) != '\n') lead_ = "\r\n";
}

// The file grows by the new line, or its last line is written again when continued.
void TSetupLogWriter::Write(const SetupLogLines& lines, const Text& path) {
    if (withdrawn_) return;
    if (!TextEquals(path, path_)) Begin(path);
    const Text last = lines.Lines().back() + "\r\n";
    bool ok;
    if (!file_) {
        file_.reset(CreateFileA(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        const Text all = lead_ + lines.Bytes();
        ok = file_ && WriteBytesAt(file_.get(), static_cast<int64_t>(originalSize_), all);
        size_ = originalSize_ + all.size();
        lastLineStart_ = size_ - last.size();
    } else {
        const unsigned long long at = lines.LastContinued() ? lastLineStart_ : size_;
        // A continued line is the old one and more, so the file never has to shrink.
        ok = WriteBytesAt(file_.get(), static_cast<int64_t>(at), last);
        lastLineStart_ = at;
        size_ = at + last.size();
    }
    if (ok) return;
    // The next line writes the whole copy again.
    TraceLine("Setup.log not written: " + path + " (error " + IntToStr(GetLastError()) + ")");
    file_.reset();
}

} // namespace zk
