// The words of an extraction: recognition, "cutting ...", short reads, failed writes, marked
// sectors and the lines of files that several images give, as the job tells its facts.
#pragma once

#include "job/job.h"
#include "report/progress.h"

class TextOut;

class ExtractionText final : public ExtractionSink {
public:
    // `several`: the run was given several images, each file among them headed by its name.
    // `verdict`: the run ends with its verdict whatever it met (started from Explorer); else only on
    // a terminal or console, or after more than one image.
    ExtractionText(TextOut& out, TextOut& err, bool several, bool verdict = false) noexcept
        : out(out), err(err), several(several), verdict(verdict), progressLine(out, err)
    {
    }

    void directoryFailed(const char* directory, int error) override;
    void imageOpened(const ImageName& image) override;
    void openFailed(const ImageName& image, int error) override;
    void notRead(const ImageName& image, Inputs::Kind kind, const char* reason, const char* target) override;
    void diskRecognised(DiskKind kind) override;
    void fileRead(const ExtractEntry& file, const FileGaps& gaps) override;
    void fileNotWritten(const ExtractEntry& file, int error) override;
    void fileWritten(const WrittenFile& written) override;
    void readFailed(const ImageName& image, int error) override;
    void archiveFailed(const ImageName& image, const char* reason) override;
    void fileUnchanged(const ExtractEntry& file) override;
    void progress(const Progress& progress) override { progressLine.update(progress); }
    void finished(const RunOutcome& outcome) override;

private:
    void headImage(const ImageName& image);

    TextOut& out;
    TextOut& err;
    bool several;
    bool verdict;
    // An archive's member, or an image found in a folder, whose "IMAGE:" line is written only once
    // one of its disks is recognised; null otherwise.
    const ImageName* pendingHeading = nullptr;
    ProgressLine progressLine;
};
