// One run of the tool as a value: the job with the buffers it reads into, the streams it speaks
// to, and how the process was started. The entry point owns one; a test or a fuzz target makes its
// own and runs the tool in-process without touching stdout, file descriptors or any global.
#pragma once

#include <cstdint>
#include <cstdio>

#include "archive/archive_reader.h"
#include "cli/start.h"
#include "image/d88_image.h"
#include "job/job.h"
#include "report/text_out.h"

// The fields are in the order of the pages a run touches (see below), not the order that pads least:
// the image's page of its own costs up to 4 KB of padding in static storage, and nothing at run time.
struct Run {  // NOLINT(clang-analyzer-optin.performance.Padding)
    // The buffers are left as they are: every use fills them before reading them, and the
    // process's run, in static storage, starts zeroed anyway.
    // cppcheck-suppress uninitMemberVar
    Run(std::FILE* outStream, std::FILE* errStream) noexcept
        : out(outStream), err(errStream), job(image, staging, archiveBuffers, innerArchiveBuffers, inputsText, bestCopy, folders)
    {
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Back to the state of a new run on the same streams: no image open, no output directory, no
    // file written yet.
    void restart()
    {
        job.restart();
        waitsForKey = false;
    }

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

    // How the process was started and the folders a drop's files may go to (in startupFolders);
    // kept by restart().
    Startup startup;
    // Set by a run started from Explorer: once it has ended, its window waits for a key.
    bool waitsForKey = false;

    // The job's own fields (the archive reader's and the survey's among them).
    Job job;

    // On a page of its own: its constructor and every open set up its fields, which then share one.
    alignas(4096) D88Image image;

    // The job's staging buffer (Job::staging).
    uint8_t staging[kStagingSize];

    // The archive reader's buffers (the reader is in the job, among what a run sets up).
    ArchiveReader::Buffers archiveBuffers;

    // The folder that the files of images dropped on the program go to, as the output directory then.
    char dropFolder[platform::kMaxPath];

    InputsText inputsText;

    BestCopy bestCopy;  // cleared by restart() once a run has used it
    // The buffers of the reader of an archive inside an archive, touched only by a run that meets one.
    ArchiveReader::Buffers innerArchiveBuffers;

    // The temporary and Desktop folders, looked up only for a start from Explorer (startup points
    // into them); after the buffers, as a run in a console never touches them.
    StartupFolders startupFolders;

    // The names of the folders a run given a folder walks (4 MiB and more), touched only then.
    FolderStore folders;
};
