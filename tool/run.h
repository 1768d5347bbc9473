// One run of the tool as a value: the image it reads, the buffer it reads into, where its files go
// and the streams it speaks to. The entry point owns one; a test or a fuzz target makes its own and
// runs the tool in-process without touching stdout, file descriptors or any global.
#pragma once

#include <cstdint>
#include <cstdio>

#include "archive/archive_reader.h"
#include "image/d88_image.h"
#include "tool/best_copy.h"
#include "tool/catalogue.h"
#include "tool/image_name.h"
#include "tool/inputs.h"
#include "tool/start.h"
#include "tool/survey.h"
#include "tool/text_out.h"

constexpr int32_t kStagingSize = 327680;

// The fields are in the order of the pages a run touches (see below), not the order that pads least:
// the image's page of its own costs up to 4 KB of padding in static storage, and nothing at run time.
struct Run {  // NOLINT(clang-analyzer-optin.performance.Padding)
    // The staging buffer and the survey are left as they are: every use fills them before reading
    // them, and the process's run, in static storage, starts zeroed anyway.
    // cppcheck-suppress uninitMemberVar
    Run(std::FILE* outStream, std::FILE* errStream) noexcept : out(outStream), err(errStream) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Back to the state of a new run on the same streams: no image open, no output directory, no
    // file written yet.
    void restart();

    // Other streams, both written with the tool's bytes until the run chooses otherwise.
    void setStreams(std::FILE* outStream, std::FILE* errStream)
    {
        out.reset(outStream, Encoding::ShiftJis);
        err.reset(errStream, Encoding::ShiftJis);
    }

    TextOut out;  // progress and listings
    TextOut err;  // errors and warnings

    // What a run sets up at its start comes first, so that it shares a page or two; the buffers
    // follow, each touched only as far as it is used.

    // Where output files go: a directory path, or null for the current directory.
    const char* outputDirectory = nullptr;

    // How the process was started and the folders a drop's files may go to (in startupFolders);
    // kept by restart().
    Startup startup;
    // Set by a run started from Explorer: once it has ended, its window waits for a key.
    bool waitsForKey = false;

    // The images of the run are numbered from 1 as they are walked.
    int32_t imageNumber = 0;

    // An image whose "IMAGE:" line is written only once one of its disks is recognised (an
    // archive's member), or null.
    const ImageName* pendingHeading = nullptr;

    // Whether the image being read may be one of several that give the same file (the run was given
    // several images, or this is an archive's member): its runs of sectors are then read past a
    // sector it lacks. A lone image's run ends there, as it always has.
    bool lookPastGaps = false;

    // Whether bestCopy has been handed a file since it was last cleared (a lone image's files are
    // written straight from their runs and never are): restart() clears it only then, so that a run
    // that needs none of it touches none of it. The process's run starts zeroed, as cleared.
    bool bestCopyUsed = false;
    // Whether a file was written in this run.
    bool fileWritten = false;

    // The archive whose members are being read, if any.
    ArchiveReader archive{archiveBuffers};

    // The survey of the image being listed.
    ImageSurvey survey;

    // On a page of its own: its constructor and every open set up its fields, which then share one.
    alignas(4096) D88Image image;

    // Receives the boot sector and, in turn, every sector run. Never cleared between uses: whoever
    // reads from it looks only at the bytes a read delivered (the rest is set to zero first).
    uint8_t staging[kStagingSize];

    // The archive reader's buffers (the reader is above, among what a run sets up).
    ArchiveReader::Buffers archiveBuffers;

    // The folder that the files of images dropped on the program go to, as outputDirectory then.
    char dropFolder[platform::kMaxPath];

    // What Inputs keeps of the arguments it walks.
    InputsText inputsText;

    // Each catalogue file as the images of the run so far give it: a later image that gives a file
    // again takes part in it sector by sector, or replaces it, and says so.
    BestCopy bestCopy;  // cleared by restart()

    // The temporary and Desktop folders, looked up only for a start from Explorer (startup points
    // into them); after the buffers, as a run in a console never touches them.
    StartupFolders startupFolders;
};
