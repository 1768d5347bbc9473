// The line that closes an extraction: what came of the run, in one line on standard error.
#pragma once

#include "job/job.h"

class TextOut;

// Says what came of the run: the files written and where, how many are complete, what is still
// wrong (sectors missing, marked sectors, images not read, files not written) and what several
// dumps gave. Over a folder it goes on from the closing count's line; for a run of one image that
// gave nothing, it says what the image is.
void printVerdict(TextOut& err, const RunOutcome& outcome);

// How many of `of` files are complete: ", all complete", ", complete" (the one), ", N complete".
void printComplete(TextOut& err, int32_t complete, int32_t of);
