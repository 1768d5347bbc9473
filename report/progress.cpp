// The progress line of a run over a folder, and its closing count.
#include "report/progress.h"

#include <cstdio>

#include "platform/platform.h"
#include "report/messages.h"
#include "report/text_out.h"

namespace {

// How long a run goes before the line appears, and how often it is redrawn.
constexpr int64_t kQuietMilliseconds = 1000;
constexpr int64_t kRedrawMilliseconds = 100;

}  // namespace

void ProgressLine::update(const Progress& progress)
{
    platform::noteProgress(progress.filesRead, progress.filesFound, progress.bytesRead, progress.current.path);
    if (!started) {
        started = true;
        onScreen = platform::streamKind(err.stream()) != platform::StreamKind::Other;
        startedAt = onScreen ? platform::monotonicMilliseconds() : 0;
        if (onScreen) {
            out.eraseStatusOf(&err);
            err.eraseStatusOf(&err);
        }
    }
    if (!onScreen)
        return;
    const int64_t now = platform::monotonicMilliseconds();
    if (now - startedAt < kQuietMilliseconds || now - drawnAt < kRedrawMilliseconds)
        return;
    drawnAt = now;
    char prefix[128];
    std::snprintf(prefix, sizeof prefix, words(Message::ProgressLine), static_cast<long long>(progress.filesRead),
                  static_cast<long long>(progress.filesFound), static_cast<long long>(progress.bytesRead / 1000000));
    // What standard output holds of its line goes out first, or it would land after the status.
    std::fflush(out.stream());
    // A terminal that does not say its width is taken as the usual 80 columns.
    const int width = platform::terminalWidth(err.stream());
    err.status(prefix, progress.current.path, width > 0 ? width : 80);
}

void ProgressLine::finish(int64_t filesRead, int64_t filesFound, bool lineGoesOn)
{
    err.eraseStatus();
    out.eraseStatusOf(nullptr);
    err.eraseStatusOf(nullptr);
    err.print(words(Message::CollectionReadMessage), static_cast<long long>(filesRead), plural(filesRead, Message::FileOne),
              static_cast<long long>(filesFound));
    err.text(lineGoesOn ? words(Message::VerdictAfterCount) : kLineEnd);
}
