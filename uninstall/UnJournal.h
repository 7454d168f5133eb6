// The uninstall's notes of what it did that may not be done twice (a layer withdrawn, a shared
// count lowered, a file put back), appended to its own script as UNINSTALLED lines (UnScript.h)
// as it goes. The script is the last thing the uninstall takes, so a run stopped midway (a
// crash, a power cut, the Task Manager) is finished by running the uninstaller again, which
// reads them back and counts those items as done.
#pragma once
#include "UnScript.h"

#include <cstdint>

namespace zk {

class RunJournal {
  public:
    RunJournal(Text scriptPath, EarlierRun earlier);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    const EarlierRun& Earlier() const { return earlier_; }
    // Appends the line (LayerDoneLine ...) to the script, scrambled where the script is; false
    // when it cannot be written: the step it notes must then not be taken.
    bool Note(const Text& line);
    // Releases the script, so that it can go.
    void Close();

    // A kept file could not be put back, nor its put-back left to the restart: the script, the
    // uninstaller and the Add/Remove entry stay for the run that finishes the uninstall.
    void OweRerun() { rerunOwed_ = true; }
    bool RerunOwed() const { return rerunOwed_; }

  private:
    bool Open();

    Text path_;
    EarlierRun earlier_;
    void* file_ = nullptr;
    bool scrambled_ = false;
    unsigned char key_ = 0;
    int64_t size_ = 0;
    bool rerunOwed_ = false;
};

} // namespace zk
