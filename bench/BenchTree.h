// The payload trees of the copy and install benches: files in folders d0, d1 ... of a source
// folder (one copy row each), stored or as zlib streams; the plain program that copies and
// inflates such a tree with the system's CopyFile and InflateFile, nothing else; and the lean
// copy, which reads and writes each file itself.
#pragma once

#include "Files.h"
#include "Handles.h"
#include "ZLibOpen.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zkbench {

using zk::Text;

// Text lines, noise and tables in turn, so the streams hold stored and packed blocks.
inline void Fill(std::vector<unsigned char>& b, uint32_t& seed) {
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (size_t i = 0; i < b.size();) {
        switch (next() % 3) {
        case 0:
            for (int k = 0; k < 4096 && i < b.size(); ++k)
                b[i++] = static_cast<unsigned char>(next());
            break;
        case 1: {
            char line[96];
            int n = snprintf(line, sizeof line, "Line %u of the readme: copy %u files\r\n", next(),
                             next() % 1000);
            for (int r = 0; r < 64; ++r)
                for (int k = 0; k < n && i < b.size(); ++k)
                    b[i++] = static_cast<unsigned char>(line[k]);
            break;
        }
        default:
            for (int k = 0; k < 4096 && i < b.size(); ++k)
                b[i++] = (k % 64 < 8) ? static_cast<unsigned char>(next()) : 0;
        }
    }
}

inline bool WriteAll(HANDLE h, const void* p, size_t n) {
    DWORD put = 0;
    return WriteFile(h, p, static_cast<DWORD>(n), &put, nullptr) && put == n;
}

// Deflates n bytes into `out` through the buffer `room`; flush Z_FINISH ends the stream.
inline bool DeflateInto(z_stream& s, const unsigned char* data, size_t n, int flush, HANDLE out,
                        std::vector<unsigned char>& room) {
    s.next_in = const_cast<unsigned char*>(data);
    s.avail_in = static_cast<uInt>(n);
    bool ok = true;
    do {
        s.next_out = room.data();
        s.avail_out = static_cast<uInt>(room.size());
        deflate(&s, flush);
        ok = ok && WriteAll(out, room.data(), room.size() - s.avail_out);
    } while (s.avail_out == 0);
    return ok;
}

// A file of `bytes` bytes, plain or as its zlib stream (level 1: the bench makes, not packs).
// The same seed gives the same bytes either way.
inline bool MakeFile(const Text& path, int64_t bytes, bool packed, uint32_t seed) {
    zk::UniqueFile f(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!f) return false;
    std::vector<unsigned char> block(static_cast<size_t>(std::min<int64_t>(bytes, 1 << 20))),
        out(1 << 20);
    z_stream s{};
    if (packed) deflateInit(&s, 1);
    bool ok = true;
    for (int64_t done = 0; ok && (done < bytes || (packed && done == 0 && bytes == 0));) {
        size_t n = static_cast<size_t>(std::min<int64_t>(bytes - done, int64_t(block.size())));
        block.resize(n);
        Fill(block, seed);
        done += static_cast<int64_t>(n);
        if (!packed) {
            ok = WriteAll(f.get(), block.data(), n);
            continue;
        }
        ok = DeflateInto(s, block.data(), n, done >= bytes ? Z_FINISH : Z_NO_FLUSH, f.get(), out);
        if (bytes == 0) break;
    }
    if (packed) deflateEnd(&s);
    return ok;
}

enum class Packing { Stored, Packed, Half };

// Files in folders d0, d1 ... of src (one copy row each).
struct Tree {
    Text src;
    std::vector<Text> folders, names; // per folder: its name and its SET_COPY_FILES list
    std::vector<Text> files;          // "dK\\fNNNNN.bin"
    std::vector<bool> packed;
    int64_t bytes = 0;
    bool made = true;
};

// `count` files of `each` bytes in `folders` folders of src; Half packs every second one.
inline Tree MakeTree(const Text& src, int count, int folders, int64_t each, Packing packing) {
    Tree t;
    t.src = src;
    CreateDirectoryA(src.c_str(), nullptr);
    for (int k = 0; k < folders; ++k) {
        t.folders.push_back("d" + std::to_string(k));
        t.names.emplace_back();
        CreateDirectoryA((src + "\\" + t.folders.back()).c_str(), nullptr);
    }
    for (int i = 0; i < count; ++i) {
        char name[32];
        snprintf(name, sizeof name, "f%05d.bin", i);
        const int k = i * folders / count;
        const bool packed = packing == Packing::Packed || (packing == Packing::Half && i % 2 == 1);
        const Text file = t.folders[k] + "\\" + name;
        t.made = MakeFile(src + "\\" + file + (packed ? "._z" : ""), each, packed,
                          7919u * static_cast<uint32_t>(i) + 1) &&
                 t.made;
        t.files.push_back(file);
        t.packed.push_back(packed);
        t.names[k] += (t.names[k].empty() ? "" : "|") + Text(name);
        t.bytes += each;
    }
    return t;
}

// Over files that were there, each is first renamed aside in its folder (zk0.old, zk1.old ...
// by a count of its own, no probing: the floor of keeping what was there).
class Aside {
  public:
    explicit Aside(bool over) : over_(over) {}
    void Move(const Text& target) {
        if (!over_) return;
        const size_t cut = target.rfind('\\');
        const Text folder = target.substr(0, cut + 1);
        if (folder != folder_) folder_ = folder, next_ = 0;
        const Text kept = folder + "zk" + std::to_string(next_++) + ".old";
        MoveFileExA(target.c_str(), kept.c_str(), 0);
    }

  private:
    bool over_;
    Text folder_;
    unsigned next_ = 0;
};

// The plain program: CopyFile or InflateFile per file, nothing else (over: each file there
// renamed aside first).
inline bool PlainCopy(const Tree& t, const Text& target, bool over = false) {
    CreateDirectoryA(target.c_str(), nullptr);
    for (const Text& f : t.folders) CreateDirectoryA((target + "\\" + f).c_str(), nullptr);
    Aside aside(over);
    bool ok = true;
    for (size_t i = 0; i < t.files.size(); ++i) {
        Text from = t.src + "\\" + t.files[i], to = target + "\\" + t.files[i];
        aside.Move(to);
        ok = (t.packed[i] ? zk::InflateFile(from + "._z", to, nullptr)
                          : CopyFileA(from.c_str(), to.c_str(), FALSE) != 0) &&
             ok;
    }
    return ok;
}

// The lean copy, the floor of an engine whose sources are files of their own: per file its
// own reads and writes on one pair of handles (a small file: one read, one write; a "._z"
// stream read whole and inflated in memory), the source's times set on the open target.
// Buffers kept from file to file.
class LeanCopier {
  public:
    bool Copy(const Text& from, const Text& to, bool packed) {
        zk::UniqueFile in(CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        LARGE_INTEGER size{};
        FILETIME times[3];
        if (!in || !GetFileSizeEx(in.get(), &size) ||
            !GetFileTime(in.get(), &times[0], &times[1], &times[2]))
            return false;
        zk::UniqueFile out(CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out) return false;
        bool ok = packed ? InflateWhole(in.get(), size.QuadPart, out.get())
                         : CopyChunks(in.get(), out.get());
        return ok && SetFileTime(out.get(), &times[0], &times[1], &times[2]);
    }

  private:
    static constexpr size_t Chunk = 1 << 20;

    bool CopyChunks(HANDLE in, HANDLE out) {
        raw_.resize(Chunk);
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(in, raw_.data(), static_cast<DWORD>(raw_.size()), &got, nullptr))
                return false;
            if (got == 0) return true;
            if (!WriteAll(out, raw_.data(), got)) return false;
        }
    }

    bool InflateWhole(HANDLE in, int64_t size, HANDLE out) {
        raw_.resize(static_cast<size_t>(size));
        DWORD got = 0;
        if (!ReadFile(in, raw_.data(), static_cast<DWORD>(size), &got, nullptr) || got != size)
            return false;
        if (inflated_.size() < 4 * raw_.size() + 4096) inflated_.resize(4 * raw_.size() + 4096);
        for (;;) {
            uLongf n = static_cast<uLongf>(inflated_.size());
            const int code = uncompress(inflated_.data(), &n, raw_.data(), got);
            if (code == Z_OK) return WriteAll(out, inflated_.data(), n);
            if (code != Z_BUF_ERROR) return false;
            inflated_.resize(inflated_.size() * 2);
        }
    }

    std::vector<unsigned char> raw_, inflated_;
};

inline bool LeanCopy(const Tree& t, const Text& target, bool over = false) {
    CreateDirectoryA(target.c_str(), nullptr);
    for (const Text& f : t.folders) CreateDirectoryA((target + "\\" + f).c_str(), nullptr);
    LeanCopier copier;
    Aside aside(over);
    bool ok = true;
    for (size_t i = 0; i < t.files.size(); ++i) {
        const Text from = t.src + "\\" + t.files[i] + (t.packed[i] ? "._z" : "");
        aside.Move(target + "\\" + t.files[i]);
        ok = copier.Copy(from, target + "\\" + t.files[i], t.packed[i]) && ok;
    }
    return ok;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace zkbench
