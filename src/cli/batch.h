// What the runs of one picture at a time and of several at once share: the
// handling of one picture in this process, the tally, the progress line and the
// end of the run with its status.
#pragma once

#include <string>

#include "cli/pictures.h"
#include "cli/run_options.h"

// Where each picture goes: the conversion or the header report. The program uses
// convertPicture and showHeader; tests put in doubles.
struct PictureHandlers {
    int (*convert)(const PictureFile& input, const char* outputName, const RunOptions& options);
    int (*showHeader)(const PictureFile& picture, const RunOptions& options);
};

// Converts the picture (or shows its header with -i) in this process: 0 or 1. The
// folders made for its output are kept when the output is in place and removed
// when the picture failed.
int handlePicture(const PictureFile& picture, const RunOptions& options, const PictureHandlers& handlers);

// The run so far: pictures converted (or shown), and pictures failed together with
// the arguments that named no picture.
struct BatchTally {
    int converted = 0;
    int failed = 0;
    int items = 0;  // pictures and arguments without one, handled so far
};

// The status an interrupt gives once the picture's output is in place: 0 only for
// the last picture of a run that has had no failure.
void setStatusForPicture(bool last, const BatchTally& tally);

// The end of the run: the summary line (with --keep-going, and outside the C locale
// for a batch of more than one picture or name) and the status, 0 only when every
// picture named was handled.
int finishRun(const BatchTally& tally, const RunOptions& options);

// The progress line "k/N name" on standard error, outside the C locale, when it is
// a terminal and the run has more than one picture; cleared at the end.
class Progress {
public:
    explicit Progress(const RunOptions& options);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Whether it is shown at all (the count of pictures is worth the expansion).
    bool wanted() const { return wanted_; }
    void addToTotal(int pictures) { total_ += pictures; }
    void show(int picture, const std::string& name);
    void clear();

private:
    bool wanted_ = false;
    int total_ = 0;
};
