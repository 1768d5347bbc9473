// Invariants of a whole run of the tool, checked against an independent copy of the catalogue.
#include "tests/tool_invariants.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "image/d88_format.h"
#include "report/messages.h"

namespace {

// Pairs a recognition line with the files that must be announced after it. The reference stays
// valid because programFiles() and dataFiles() return function-local statics.
struct DiskKind {
    const char* line;  // the recognition line on standard output
    const std::vector<CatalogueFile>& files;
};

// The initializer calls both catalogue functions before main; their local statics are built on
// first call, so this does not depend on initialization order.
const DiskKind kKinds[] = {{kProgramDiskMessage, programFiles()}, {kDataDiskMessage, dataFiles()}};

constexpr char kCuttingPrefix[] = "cutting ... ";
constexpr char kShortReadMiddle[] = " of ";
constexpr char kShortReadAfterLength[] = " bytes could not be read (";
constexpr char kShortReadTail[] = "); written as zeros";

// One announced file, kept in the order of standard output. With several disks the same name can
// occur more than once, so position in the vector, not the name, identifies a cut.
struct Cut {
    std::string name;
    int32_t length;
    int64_t missing = 0;  // from standard error; 0 when the cut was complete
    bool marked = false;  // standard error said the image marks some of its sectors
};

constexpr char kMarkedMiddle[] = " marked in the image: ";
constexpr char kMarkedEnd[] = "; written as stored";

// Expects `at` to be at most text.size(), since compare throws beyond that; a text too short for
// the prefix simply compares unequal.
bool startsWith(const std::string& text, size_t at, const std::string& prefix)
{
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Sets `problem` only when the last line lacks its newline and never clears it, so callers pass an
// empty string. Empty text gives no lines and no problem.
std::vector<std::string> splitLines(const std::string& text, std::string& problem)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            problem = "output ends inside a line";
            return lines;
        }
        // A text stream on Windows ends its lines with CR LF.
        const size_t lineEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(text.substr(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

// Reads the digits at `at`, advancing it; false when there are none or too many.
bool readNumber(const std::string& text, size_t& at, int64_t& value)
{
    const size_t first = at;
    value = 0;
    // Stops after 12 digits, which keeps the value far from int64_t overflow. A 13th digit is then
    // still at `at`, so the return below rejects the number instead of splitting it. For "1280 of"
    // the value is 1280 and `at` rests on the space.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 12)
        value = value * 10 + (text[at++] - '0');
    return at > first && (at == text.size() || text[at] < '0' || text[at] > '9');
}

// "NAME: M of L bytes could not be read (C.. H.. R..[-R..], ... missing, C.. H.. R.. short); written
// as zeros"
bool parseShortRead(const std::string& line, std::string& name, int64_t& missing, int64_t& length)
{
    const size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0)
        return false;
    name = line.substr(0, colon);
    size_t at = colon + 2;
    if (!readNumber(line, at, missing) || !startsWith(line, at, kShortReadMiddle))
        return false;
    at += sizeof kShortReadMiddle - 1;
    if (!readNumber(line, at, length) || !startsWith(line, at, kShortReadAfterLength))
        return false;
    at += sizeof kShortReadAfterLength - 1;
    const size_t endLength = sizeof kShortReadTail - 1;
    if (line.size() < at + endLength || line.compare(line.size() - endLength, endLength, kShortReadTail) != 0)
        return false;
    const std::string sectors = line.substr(at, line.size() - endLength - at);
    return sectors.rfind("C", 0) == 0 && (sectors.size() > 8 && (sectors.compare(sectors.size() - 8, 8, " missing") == 0 ||
                                                                 sectors.compare(sectors.size() - 6, 6, " short") == 0));
}

// "NAME: K sector[s] marked in the image: C.. H.. R.. (what); ...; written as stored", with K
// entries, each naming a sector of the file's run.
bool parseMarked(const std::string& line, std::string& name, int64_t& count, std::string& entries)
{
    const size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0)
        return false;
    name = line.substr(0, colon);
    size_t at = colon + 2;
    if (!readNumber(line, at, count) || count < 1)
        return false;
    // The noun must agree with the count: "1 sectors" and "2 sector" are both rejected.
    const std::string noun = count == 1 ? " sector" : " sectors";
    if (!startsWith(line, at, noun + kMarkedMiddle))
        return false;
    at += noun.size() + sizeof kMarkedMiddle - 1;
    const size_t endLength = sizeof kMarkedEnd - 1;
    // The length test comes first: it keeps the subtraction from wrapping and stops the ending
    // from overlapping the part already parsed.
    if (line.size() < at + endLength || line.compare(line.size() - endLength, endLength, kMarkedEnd) != 0)
        return false;
    entries = line.substr(at, line.size() - endLength - at);
    int64_t found = 0;
    // Running while start <= size lets an empty list or a trailing separator yield an empty entry,
    // which is refused. For "C0 H0 R3 (x); C0 H0 R4 (y)", 26 characters long, entries start at 0
    // and 14; the next start, 28, ends the loop with two found.
    for (size_t start = 0; start <= entries.size();) {
        size_t end = entries.find("; ", start);
        if (end == std::string::npos)
            end = entries.size();
        const std::string entry = entries.substr(start, end - start);
        if (entry.empty() || entry.rfind("C", 0) != 0 || entry.find(" H") == std::string::npos || entry.find(" R") == std::string::npos ||
            entry.find(" (") == std::string::npos || entry.back() != ')')
            return false;
        ++found;
        start = end + 2;
    }
    return found == count;
}

// Parses standard output into the cuts it announces; returns "" or what is wrong with it.
std::string parseCuts(const std::string& out, int32_t disks, std::vector<Cut>& cuts)
{
    std::string problem;
    const std::vector<std::string> lines = splitLines(out, problem);
    if (!problem.empty())
        return "standard output: " + problem;
    size_t k = 0;
    int32_t blocks = 0;
    while (k < lines.size()) {
        const DiskKind* kind = nullptr;
        // The message constants end in a newline that splitLines removed, so it is put back for
        // the comparison.
        for (const DiskKind& candidate : kKinds)
            if (lines[k] + "\n" == candidate.line)
                kind = &candidate;
        if (kind == nullptr)
            return "standard output line " + std::to_string(k + 1) + " is not a recognition line: " + lines[k];
        ++k;
        // There may be fewer blocks than disks, but not more.
        if (++blocks > disks)
            return "more recognised disks than the image has disks";
        // A recognised disk must announce its complete catalogue, in catalogue order; a file left
        // out, added or moved makes the comparison fail at that line.
        for (const CatalogueFile& file : kind->files) {
            if (k >= lines.size() || lines[k] != std::string(kCuttingPrefix) + file.name)
                return "standard output lacks the line cutting ... " + std::string(file.name) + " at line " +
                       std::to_string(k + 1);
            cuts.push_back({file.name, file.length});
            ++k;
        }
    }
    return "";
}

// Matches each report on standard error to a cut by walking both in order. `next` only moves
// forward, so a repeated name goes to a later disk: with two program disks, a first short read of
// OP takes cut 0 and a second one takes cut 8. Fills in `missing` and `marked`, which checkFiles
// and the status check rely on.
std::string attributeShortReads(const std::string& err, std::vector<Cut>& cuts)
{
    std::string problem;
    const std::vector<std::string> lines = splitLines(err, problem);
    if (!problem.empty())
        return "standard error: " + problem;
    size_t next = 0;  // the first cut that a further line may belong to
    for (const std::string& line : lines) {
        std::string name;
        int64_t missing = 0;
        int64_t length = 0;
        std::string entries;
        if (parseMarked(line, name, missing, entries)) {
            // The marks of a file follow its short-read line, if any: they belong to the cut last
            // attributed, or to a later one.
            size_t at = next > 0 && cuts[next - 1].name == name && !cuts[next - 1].marked ? next - 1 : next;
            while (at < cuts.size() && cuts[at].name != name)
                ++at;
            if (at == cuts.size())
                return "standard error reports marks of " + name + ", which was not cut at that point";
            // Here `missing` holds the number of marked sectors, not bytes. The length is rounded
            // up to sectors of 256 bytes, so 1280 bytes allow at most 5.
            if (missing > (cuts[at].length + 255) / 256)
                return "standard error gives " + name + " more marked sectors than it has";
            cuts[at].marked = true;
            next = at + 1;
            continue;
        }
        if (!parseShortRead(line, name, missing, length))
            return "standard error line is not a short-read or marked-sector report: " + line;
        // Cuts passed over here keep missing at 0, meaning they were complete.
        while (next < cuts.size() && cuts[next].name != name)
            ++next;
        if (next == cuts.size())
            return "standard error reports " + name + ", which was not cut at that point";
        Cut& cut = cuts[next++];
        if (length != cut.length)
            return "standard error gives " + name + " a length of " + std::to_string(length);
        // A complete file gets no short-read line, so zero is refused. The upper limit also keeps
        // the subtraction in checkFiles from wrapping.
        if (missing < 1 || missing > length)
            return "standard error gives " + name + " " + std::to_string(missing) + " missing bytes";
        cut.missing = missing;
    }
    return "";
}

std::string checkFiles(const ToolOutcome& outcome, const std::vector<Cut>& cuts)
{
    std::map<std::string, const Cut*> lastCut;
    for (const Cut& cut : cuts)
        lastCut[cut.name] = &cut;
    for (const auto& entry : outcome.files)
        if (lastCut.count(entry.first) == 0)
            return "file " + entry.first + " was left without a cut announcing it";
    for (const auto& entry : lastCut) {
        const auto file = outcome.files.find(entry.first);
        if (file == outcome.files.end())
            return "announced file " + entry.first + " is missing";
        const fixture::Bytes& bytes = file->second;
        const Cut& cut = *entry.second;
        if (int64_t(bytes.size()) != cut.length)
            return "file " + entry.first + " holds " + std::to_string(bytes.size()) + " bytes, not " +
                   std::to_string(cut.length);
        int64_t zeros = 0;
        for (const uint8_t byte : bytes)
            zeros += byte == 0 ? 1 : 0;
        if (zeros < cut.missing)
            return "file " + entry.first + " holds fewer zero bytes than its " + std::to_string(cut.missing) +
                   " missing ones";
    }
    return "";
}

}  // namespace

const std::vector<CatalogueFile>& programFiles()
{
    // The order matters, since parseCuts expects the announcements in it; the last number is the
    // length in bytes.
    static const std::vector<CatalogueFile> files = {
        {"OP", 42, 1, 8192},     {"VOICE", 1, 1, 1024},   {"MUS100P", 2, 9, 1280}, {"MUS100F", 2, 1, 2048},
        {"MUS101F", 1, 5, 1024}, {"MUS102F", 1, 9, 1024}, {"MUS103F", 1, 13, 256}, {"MUS104F", 3, 1, 1792},
    };
    return files;
}

const std::vector<CatalogueFile>& dataFiles()
{
    static const std::vector<CatalogueFile> files = {
        {"VOICE2", 29, 5, 1024}, {"MUS201F", 29, 9, 1024}, {"MUS202F", 29, 16, 256}};
    return files;
}

int64_t maxSectorLookupsPerDisk()
{
    // The boot sector; each file's run read in one go, and, when it lacks a sector, each of its
    // sectors looked up again by its own ID.
    int64_t lookups = 1;
    for (const CatalogueFile& file : programFiles())
        lookups += 1 + (file.length + 255) / 256;
    return lookups;
}

std::string checkToolInvariants(const ToolOutcome& outcome)
{
    if (outcome.status != 0 && outcome.status != 1)
        return "exit status " + std::to_string(outcome.status);
    if (outcome.disks < 0 || outcome.disks > kMaxDisks)
        return "disk count " + std::to_string(outcome.disks);

    std::vector<Cut> cuts;
    if (outcome.outDiscarded) {
        // The announcements are lost; the files still say which cuts ran. Every cut writes a line.
        if (!outcome.files.empty() && outcome.status != 1)
            return "standard output failed after files were cut, yet the status is 0";
        if (outcome.files.empty() && outcome.err.empty() && outcome.status != 0)
            return "nothing was written anywhere, yet the status is 1";
    } else {
        // The three steps depend on each other: the cuts come from standard output, standard error
        // completes them, and only then can the files be compared. The first problem found is the
        // one returned.
        std::string problem = parseCuts(outcome.out, outcome.disks, cuts);
        if (problem.empty())
            problem = attributeShortReads(outcome.err, cuts);
        if (problem.empty())
            problem = checkFiles(outcome, cuts);
        if (!problem.empty())
            return problem;
        // Marked sectors are reported but are no failure: any other line is.
        bool failureReported = false;
        for (const Cut& cut : cuts)
            failureReported |= cut.missing > 0;
        if (outcome.status != (failureReported ? 1 : 0))
            return "exit status " + std::to_string(outcome.status) + " with " +
                   (failureReported ? "" : "no ") + "failure on standard error";
    }

    // A negative count skips this check. The cast makes the product 64-bit; two disks, for
    // example, allow 132 lookups, each of up to kMaxSectorRecords headers.
    if (outcome.headersRead >= 0) {
        const int64_t bound = int64_t(outcome.disks) * maxSectorLookupsPerDisk() * kMaxSectorRecords;
        if (outcome.headersRead > bound)
            return "the reader read " + std::to_string(outcome.headersRead) + " sector headers, more than " +
                   std::to_string(bound);
    }
    return "";
}

std::string checkSameImageTwice(const ToolOutcome& alone, const ToolOutcome& twice, const std::string& heading)
{
    if (twice.status != 0 && twice.status != 1)
        return "exit status " + std::to_string(twice.status) + " over the image twice";
    if (twice.status > alone.status)
        return "the image given twice fails where it alone does not";
    if (twice.out != heading + alone.out + heading + alone.out)
        return "standard output over the image twice is not its own run's, twice";
    // The second reading can only supply what the first lacked. A file it leaves as it was is not
    // spoken of again; one that several disks of the image give is built anew, disk by disk, and
    // told. The run ends with its verdict.
    if (twice.err.compare(0, alone.err.size(), alone.err) != 0)
        return "standard error over the image twice does not start with its own run's";
    std::string problem;
    const std::vector<std::string> lines = splitLines(twice.err.substr(alone.err.size()), problem);
    if (!problem.empty())
        return "standard error over the image twice: " + problem;
    if (lines.empty() || lines.back().rfind("d88extract: ", 0) != 0)
        return "standard error over the image twice does not end with a verdict";
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        const size_t colon = lines[k].find(": ");
        if (colon == std::string::npos || twice.files.count(lines[k].substr(0, colon)) == 0)
            return "a line over the image twice that names no file written: " + lines[k];
    }
    if (twice.files.size() != alone.files.size())
        return "the image given twice writes other files than it alone";
    for (const auto& [name, bytes] : alone.files) {
        const auto again = twice.files.find(name);
        if (again == twice.files.end() || again->second.size() != bytes.size())
            return "the image given twice writes " + name + " otherwise";
        for (size_t k = 0; k < bytes.size(); ++k) {
            if (bytes[k] != 0 && again->second[k] != bytes[k])
                return "the image given twice loses byte " + std::to_string(k) + " of " + name;
        }
    }
    return "";
}
