// Inflating the "._z" source files: one zlib stream per file (zlib header, deflate data,
// Adler-32 trailer). In memory for buffers; file to file for the copy engine, whose one writer
// of a source's bytes, plain or inflated, lives here.
// Bad streams raise EZLibError with zlib's text for the failure.
#pragma once
#include "Files.h"

#include <windows.h>

#include <zlib.h>

#include <stdexcept>

namespace zk {

class EZLibError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// inflateInit against the linked zlib's own version (ZLIB_VERSION) and stream size.
int InflateInitDefault(z_stream& stream);
// Raises EZLibError for a negative code; returns the others.
int ZLibCheck(int code);

// Inflates a whole buffer into output; estimate 0 starts from the input size rounded up to
// 256. Progress goes by input consumed. On failure output is empty and EZLibError raised.
void DecompressBuffer(const void* input, size_t inputLength, Text& output, size_t estimate,
                      ProgressProc progress);
void DecompressString(const Text& compressed, Text& inflated, ProgressProc progress);

// Inflates the file source into target with memory that does not grow with the file: into a
// temporary file beside the target, which takes the target's name only once the stream ended
// with a good Adler-32. False when the source cannot be read or the target not written; a bad
// or truncated stream raises EZLibError. On failure the target is as it was before.
bool InflateFile(const Text& source, const Text& target, ProgressProc progress);
// The file source as it is, or its stream inflated when packed, written into out (opened for
// writing by the caller, who closes it), which takes the source's times. Progress goes by the
// source's bytes read, a plain copy in about `steps` reads (0: as few as the kept buffer
// allows). True only when out holds every byte; false when the source cannot be read
// or out not written; a bad or truncated stream raises EZLibError. The read and inflate
// buffers are kept for the next file of the thread.
bool WriteSourceToHandle(const Text& source, bool packed, HANDLE out, ProgressProc progress,
                         int steps);

} // namespace zk
