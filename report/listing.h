// --list and --list --json: what images hold and what extraction would make of them, said from the
// job's survey of each image (job/survey.h), as text for people or as one JSON document for
// programs. Both say the same facts; neither reads an image.
#pragma once

#include "job/job.h"
#include "report/disk_map.h"
#include "report/json_writer.h"
#include "report/progress.h"

class TextOut;

// The text listing: each image's disks and files on standard output, what went wrong on standard
// error; after the images, the files that several images give.
class TextListing final : public ListingSink {
public:
    // `several`: the run was given several images, each file among them headed by its name.
    // `map`: each disk drawn after its listing, and the best copy at the end. The map is cleared
    // before each disk is walked into it.
    // cppcheck-suppress uninitMemberVar
    TextListing(TextOut& out, TextOut& err, bool several, bool map = false) noexcept
        : out(out), err(err), several(several), map(map), progressLine(out, err)
    {
    }

    void image(const ImageSurvey& survey, TrackWalk& tracks) override;
    void end(const BestCopy& best, int status) override;
    void progress(const Progress& progress) override { progressLine.update(progress); }
    void collectionRead(int64_t filesRead, int64_t filesFound) override;
    // On a terminal or console, a last line on standard error of what the listing found.
    void closed() override;

private:
    TextOut& out;
    TextOut& err;
    bool several;
    bool map;
    ProgressLine progressLine;
    DiskMap diskMap;
    const BestCopy* best = nullptr;
    int32_t images = 0;      // surveyed, or named as not read
    int32_t recognised = 0;  // disks recognised
    bool counted = false;    // the closing count of a folder began the last line
};

// The JSON listing (format 1), written image by image: the opening, one element of "images" per
// image, then "files" (the files the run would write) and the run's status. What went wrong is
// said on standard error too, in the text listing's words.
class JsonListing final : public ListingSink {
public:
    // `allTracks`: the tracks of every disk, not only of the recognised ones.
    JsonListing(TextOut& out, TextOut& err, bool allTracks = false) noexcept
        : json(out), err(err), allTracks(allTracks), progressLine(out, err)
    {
    }

    void begin() override;
    void image(const ImageSurvey& survey, TrackWalk& tracks) override;
    void end(const BestCopy& best, int status) override;
    void progress(const Progress& progress) override { progressLine.update(progress); }
    void collectionRead(int64_t filesRead, int64_t filesFound) override { progressLine.finish(filesRead, filesFound); }

private:
    void writeImage(const ImageSurvey& survey, TrackWalk& tracks);

    JsonWriter json;
    TextOut& err;
    bool allTracks;
    ProgressLine progressLine;
};

// A sector's state in one word: good, deleted, marked, short, missing, extra.
const char* stateName(SectorState state);

// What went wrong with a surveyed image, on `err`: it cannot be opened, or was not read, or a read
// error ended the survey. Nothing when none happened.
void reportSurveyErrors(TextOut& err, const ImageSurvey& survey);

// A file with an archive's signature that did not read as one, and in which no disk was recognised
// either: what failed in the archive, on `err`, after the rest of what is said of it.
void reportArchiveFallback(TextOut& err, const ImageSurvey& survey);
