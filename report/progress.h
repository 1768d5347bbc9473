// How far a run over a folder has come, as the words say it: one line on standard error when it
// is a terminal or a Windows console and the run has taken a second, rewritten in place as each
// file is read and cut to the screen's width, and erased at the end; then the line that counts the
// files. A file or a pipe never gets the progress line, so a transcript stays as it was.
#pragma once

#include <cstdint>

#include "job/job.h"

class TextOut;

class ProgressLine {
public:
    ProgressLine(TextOut& out, TextOut& err) noexcept : out(out), err(err) {}

    void update(const Progress& progress);
    // Erases the line, then says how many files were read and how many held a recognised disk; the
    // line ends there, or, `lineGoesOn`, goes on with the verdict.
    void finish(int64_t filesRead, int64_t filesFound, bool lineGoesOn = false);

private:
    TextOut& out;
    TextOut& err;
    bool started = false;
    bool onScreen = false;  // standard error is a terminal or console
    int64_t startedAt = 0;
    int64_t drawnAt = 0;
};
