#include "KeptNameText.h"

#include <algorithm>

namespace zk {

namespace {

const char kHexDigits[] = "0123456789abcdef";
// The short names where the room is too small: "~" is the zero, so no name is empty.
const char kShortDigits[] = "~0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kPathLimit = 259; // MAX_PATH without its terminating zero

// The number `digits` spell in the base of `alphabet` (any letter case); false for another
// character or a number beyond the search.
bool ReadNumber(const Text& digits, const char* alphabet, unsigned& k) {
    const Text lower = LowerCase(digits);
    const size_t base = std::char_traits<char>::length(alphabet);
    if (lower.empty() || lower.size() > 8) return false;
    unsigned long long n = 0;
    for (char c : lower) {
        const char* at = std::char_traits<char>::find(alphabet, base, c);
        if (!at) return false;
        n = n * base + static_cast<unsigned long long>(at - alphabet);
    }
    if (n >= kOwnNameCount) return false;
    k = static_cast<unsigned>(n);
    return true;
}

// The k the name was made from, in either form; the caller checks that k gives it back.
bool OwnNameIndex(const Text& name, const char* extension, unsigned& k) {
    const Text ext = extension;
    if (name.size() > 2 + ext.size() && TextEquals(name.substr(0, 2), "zk") &&
        TextEquals(name.substr(name.size() - ext.size()), ext))
        return ReadNumber(name.substr(2, name.size() - 2 - ext.size()), kHexDigits, k);
    return ReadNumber(name, kShortDigits, k);
}

} // namespace

Text NamePart(const Text& path) {
    const size_t cut = LastCharOf(path, "\\/:");
    return cut == Text::npos ? path : path.substr(cut + 1);
}

Text FolderPart(const Text& path) {
    const size_t cut = LastCharOf(path, "\\/:");
    return cut == Text::npos ? Text() : path.substr(0, cut + 1);
}

size_t RoomBeside(const Text& folder, const Text& name) {
    return std::max(folder.size() < kPathLimit ? kPathLimit - folder.size() : 0, name.size());
}

// Not the system's temporary names: they want 14 characters more than a file name.
Text OwnFileName(unsigned k, size_t room, const char* extension) {
    Text usual = "zk";
    for (unsigned n = k;; n /= 16) {
        usual.insert(2, 1, kHexDigits[n % 16]);
        if (n < 16) break;
    }
    usual += extension;
    if (usual.size() <= room) return usual;
    const unsigned base = sizeof kShortDigits - 1;
    Text shortName;
    for (unsigned n = k;; n /= base) {
        shortName.insert(0, 1, kShortDigits[n % base]);
        if (n < base) break;
    }
    return shortName.size() <= room ? shortName : Text();
}

bool IsKeptNameOf(const Text& target, const Text& kept) {
    const Text folder = FolderPart(target), name = NamePart(kept);
    if (folder.empty() || !TextEquals(FolderPart(kept), folder) ||
        TextEquals(name, NamePart(target)))
        return false;
    unsigned k = 0;
    return OwnNameIndex(name, ".old", k) &&
           TextEquals(OwnFileName(k, RoomBeside(folder, NamePart(target)), ".old"), name);
}

} // namespace zk
