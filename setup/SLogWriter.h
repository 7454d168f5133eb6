// The writer of "Setup.log": after every line the file holds the working copy (SetupLogLines)
// after its own earlier bytes. A new line is appended and a continued one written again at its
// start (it only grows), one call each on a handle kept open, so a run stopped anywhere leaves
// whole lines. A log that was there is continued after its own bytes; when the target folder
// changes, the new folder's file gets the whole copy and the one left gets its bytes back.
#pragma once
#include "Handles.h"
#include "SLogText.h"

#include <functional>

namespace zk {

// The Setup.log of a product in `folder`: "Setup.log", else "Setup_2.log", "Setup_3.log" ...,
// the first that is not there or that `own` tells is the product's (its uninstall script removes
// it), so that no product appends to the log of another product or program. "" when every name
// is another's.
Text OwnSetupLogPath(const Text& folder, const std::function<bool(const Text& path)>& own);

class TSetupLogWriter {
  public:
    TSetupLogWriter() = default;
    TSetupLogWriter(const TSetupLogWriter&) = delete;
    TSetupLogWriter& operator=(const TSetupLogWriter&) = delete;

    // Writes the last line of `lines` into the file at `path`, the whole copy at a path not
    // written yet or after a failed write (traced; the next line tries again). Nothing once
    // withdrawn.
    void Write(const SetupLogLines& lines, const Text& path);
    // The file at `path` was there before this run wrote to it (then it is continued, and it
    // is not this run's to remove).
    bool ExistedBefore(const Text& path) const;
    // Takes the log back (removed when this run made it, cut back to what was there
    // otherwise) and writes no more of it: a run that stops leaves none.
    void Withdraw();
    // Releases the file; the next line opens it again.
    void Close() { file_.reset(); }

  private:
    void Begin(const Text& path);
    void TakeBack();
    // The file written so far: path, whether this run made it, the size it had before (the
    // log follows it, after a line break when it lacked one), the size and where its last
    // line starts.
    Text path_;
    UniqueFile file_;
    bool created_ = false, withdrawn_ = false;
    Text lead_;
    unsigned long long originalSize_ = 0, size_ = 0, lastLineStart_ = 0;
};

} // namespace zk
