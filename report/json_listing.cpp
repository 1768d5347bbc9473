// The JSON listing of surveyed images: one document, format 1.
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "platform/platform.h"
#include "report/json_writer.h"
#include "report/listing.h"
#include "report/report.h"
#include "report/version.h"

namespace {

// Streams the survey of a run as one JSON object. begin() opens the object and its "images" array,
// image() adds one element to it, and end() closes the array, adds the best copies under "files"
// and the status, then closes the object, so the calls must come in that order. The helpers share
// one JsonWriter and write as they go: the order of calls is the order of the output, and each
// object or array opened must be closed by the same helper, begin() and end() being the pair that
// spans calls. Tracks come from a walk made while their disk's object is still open.
constexpr int kJsonFormat = 1;

// "name": [each of the `count` items, as `write` puts it].
template <typename Item, typename Write>
void writeArray(JsonWriter& json, const char* name, const Item* items, int32_t count, Write write)
{
    // With a count of 0 the items are not touched and the key still gets an empty array, so a
    // reader finds it either way.
    json.key(name);
    json.beginArray();
    for (int32_t k = 0; k < count; ++k)
        write(json, items[k]);
    json.endArray();
}


// Writes the value alone: the caller must have written its key just before.
void optionalString(JsonWriter& json, const char* text)
{
    if (text != nullptr) {
        json.string(text);
    } else {
        json.null();
    }
}

// The name when every byte is printable ASCII, else null; and its bytes in upper-case hex. A raw
// 2D image stores no name: null, and no bytes.
void writeName(JsonWriter& json, const char* name, bool stored)
{
    if (!stored) {
        json.key("name");
        json.null();
        json.field("nameBytes", "");
        return;
    }
    const size_t length = std::strlen(name);
    // Stays true for a stored name of no characters, which is therefore written as an empty string
    // and not as null.
    bool printable = true;
    // Zeroed, with one place beyond two digits a byte, so the text is terminated wherever the loop
    // stops.
    char hex[2 * kDiskNameLength + 1] = {};
    for (size_t k = 0; k < length && k < size_t(kDiskNameLength); ++k) {
        // Through unsigned char, since a plain char may be negative from 0x80 up and the shift
        // below would then index outside the digits. Byte 0x83 gives "83" and turns the whole name
        // to null.
        const unsigned byte = static_cast<unsigned char>(name[k]);
        printable = printable && byte >= 0x20 && byte < 0x7F;
        constexpr char kDigits[] = "0123456789ABCDEF";
        hex[2 * k] = kDigits[byte >> 4];
        hex[2 * k + 1] = kDigits[byte & 0x0F];
    }
    json.key("name");
    optionalString(json, printable ? name : nullptr);
    json.field("nameBytes", hex);
}

// A sector's ID, the first fields of each of its objects.
void writeSectorId(JsonWriter& json, int32_t c, int32_t h, int32_t r, int32_t n)
{
    // Opens no object: the caller has one open and adds its own fields after these four.
    json.field("c", c);
    json.field("h", h);
    json.field("r", r);
    json.field("n", n);
}

void writeMark(JsonWriter& json, const SectorMark& mark)
{
    char what[96];
    // English whatever language the messages use, so the document's text does not vary with it.
    describeMark(mark, what, sizeof what, Language::English);
    json.beginObject();
    writeSectorId(json, mark.c, mark.h, mark.r, mark.n);
    json.field("status", mark.status);
    json.field("deleted", mark.deleted);
    json.field("copiesDiffer", mark.copiesDiffer);
    json.field("what", what);
    json.endObject();
}

void writeGap(JsonWriter& json, const FileGaps::Gap& gap)
{
    json.beginObject();
    writeSectorId(json, gap.mark.c, gap.mark.h, gap.mark.r, gap.mark.n);
    json.field("bytes", gap.bytes);
    json.endObject();
}

void writeFile(JsonWriter& json, const FileSurvey& file)
{
    json.beginObject();
    json.field("name", file.file->name);
    json.field("length", file.file->length);
    json.field("unreadableBytes", file.unreadableBytes);
    // Only bytes that could not be read count against this; a file with marked sectors but no
    // unreadable bytes is still complete.
    json.field("complete", file.unreadableBytes == 0);
    writeArray(json, "marked", file.marks.sectors, file.marks.count, writeMark);
    writeArray(json, "missing", file.gaps.sectors, file.gaps.count, writeGap);
    json.endObject();
}

// Each track of a disk as it comes: its records in stored order, and the 2D layout's IDs it lacks.
class JsonTracks final : public TrackSink {
public:
    explicit JsonTracks(JsonWriter& json) noexcept : json(json) {}

    // Called by the walk while writeDisk has the "tracks" array open; each call adds one element
    // to it.
    void track(const TrackSurvey& track) override
    {
        json.beginObject();
        json.field("index", track.index);
        json.key("sectors");
        json.beginArray();
        for (int32_t k = 0; k < track.count; ++k) {
            const TrackRecord& record = track.records[k];
            json.beginObject();
            writeSectorId(json, record.c, record.h, record.r, record.n);
            json.field("size", record.dataSize);
            json.field("status", record.status);
            json.field("deleted", record.deleted);
            // states runs parallel to records: entry k of one describes entry k of the other.
            json.field("state", stateName(track.states[k]));
            json.endObject();
        }
        json.endArray();
        json.key("missing");
        json.beginArray();
        for (int32_t k = 0; k < track.missingCount; ++k) {
            json.beginObject();
            // Only R is stored for a missing sector, so cylinder and head come from the track
            // index: index 43 gives C 21, H 1. N is the layout's own size code.
            writeSectorId(json, track.index >> 1, track.index & 1, track.missing[k], kSectorSizeCode);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }

private:
    JsonWriter& json;
};

// A disk of a raw 2D image (`raw`) has only what the format implies: no write-protect flag, no name.
// Its tracks are walked for a recognised disk, and for every disk with `allTracks`.
void writeDisk(JsonWriter& json, const DiskSurvey& disk, bool raw, TrackWalk& tracks, bool allTracks)
{
    json.beginObject();
    json.field("index", disk.index);
    json.field("offset", disk.offset);
    json.field("size", disk.size);
    json.key("media");
    optionalString(json, mediaName(disk.media));
    json.key("mediaByte");
    if (disk.media >= 0) {
        json.number(disk.media);
    } else {
        json.null();  // the header could not be read again
    }
    json.key("writeProtected");
    // Only the two known values become a boolean. Another byte gives null here, and "protectByte"
    // below still shows it as it was read.
    if (!raw && (disk.protection == kWritable || disk.protection == kWriteProtected)) {
        json.boolean(disk.protection == kWriteProtected);
    } else {
        json.null();
    }
    json.field("protectByte", disk.protection);
    writeName(json, disk.name, !raw);
    json.key("recognisedAs");
    optionalString(json, disk.kind == DiskKind::Program ? "program" : disk.kind == DiskKind::Data ? "data" : nullptr);
    writeArray(json, "files", disk.files, disk.fileCount, writeFile);
    // Without a walk the key is left out altogether, so a missing "tracks" means not walked, while
    // an empty array means walked with nothing handed over.
    if (allTracks || disk.kind != DiskKind::Neither) {
        json.key("tracks");
        json.beginArray();
        JsonTracks sink(json);
        // The sink writes each track straight into the open array, so nothing may be written to
        // json between the array's start and end but what the walk brings.
        tracks.walk(disk.index, sink);
        json.endArray();
    }
    json.endObject();
}

// One file the run would write: as the images' files, and "from": for each image and disk that
// gives it sectors (in image order, then disk order), those sectors in the file's order.
void writeBestFile(JsonWriter& json, const BestCopy& best, const ExtractEntry& file)
{
    FileGaps gaps;
    best.gaps(file, gaps);
    RunMarks marks{};
    best.marks(file, marks);
    json.beginObject();
    json.field("name", file.name);
    json.field("length", file.length);
    // Judged on the merged copy: a sector unreadable in one image but supplied by another does not
    // count here.
    json.field("complete", gaps.bytes == 0);
    json.field("unreadableBytes", gaps.bytes);
    writeArray(json, "marked", marks.sectors, marks.count, writeMark);
    writeArray(json, "missing", gaps.sectors, gaps.count, writeGap);
    json.key("from");
    json.beginArray();
    const BestCopy::Sector* sectors = best.sectors(file);
    // Starts from an empty group, and each call moves it on to the next image and disk until none
    // is left.
    for (SectorGroup group{}; best.nextGroup(file, group);) {
        json.beginObject();
        // Image numbers count from 1 and this field from 0: image number 1 is written as 0.
        json.field("image", best.source(group.slot).imageNumber - 1);
        json.field("disk", group.disk);
        json.key("sectors");
        json.beginArray();
        // Goes through the file's sectors in order and picks those flagged for this group, which
        // keeps them in file order even when groups alternate.
        for (int32_t s = 0; s < file.length / kSectorSize; ++s) {
            if (!group.inGroup[s])
                continue;
            json.beginObject();
            // Written field by field because N is left out here, unlike in writeSectorId.
            json.field("c", sectors[s].mark.c);
            json.field("h", sectors[s].mark.h);
            json.field("r", sectors[s].mark.r);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

}  // namespace

void JsonListing::begin()
{
    json.beginObject();
    json.field("format", kJsonFormat);
    json.field("version", kToolVersion);
    json.key("images");
    json.beginArray();
}

void JsonListing::image(const ImageSurvey& survey, TrackWalk& tracks)
{
    // Problems go to err, before the image's object is written, and the archive fallback after it;
    // neither becomes part of the JSON through these calls.
    reportSurveyErrors(err, survey);
    writeImage(survey, tracks);
    reportArchiveFallback(err, survey);
}

void JsonListing::writeImage(const ImageSurvey& survey, TrackWalk& tracks)
{
    json.beginObject();
    const ImageName& name = survey.name;
    if (name.member == nullptr) {
        json.field("path", name.path);
    } else {
        // The chain: the path, the member, and a member of the archive that member is.
        char joined[3 * platform::kMaxPath];
        // An image in an archive gives "a.zip#b.d88", one in an archive within it
        // "a.zip#b.zip#c.d88". A chain too long for the buffer is cut short, still terminated.
        std::snprintf(joined, sizeof joined, "%s#%s%s%s", name.path, name.member, name.inner != nullptr ? "#" : "",
                      name.inner != nullptr ? name.inner : "");
        json.field("path", joined);
    }
    json.key("size");
    // A negative size stands for one that is not known, and is written as null.
    if (survey.size >= 0) {
        json.number(survey.size);
    } else {
        json.null();
    }
    json.key("error");
    // The first case that holds is the one reported: an input that is not an image, then a failed
    // open or read, then a failed archive. Null means none of them.
    if (survey.problem != Inputs::Kind::Image) {
        json.beginObject();
        json.field("kind", problemKindName(survey.problem));
        json.field("reason", problemReason(survey.problem, survey.problemReason, Language::English));
        if (survey.problemTarget != nullptr)
            json.field("target", survey.problemTarget);
        json.endObject();
    } else if (!survey.opened || survey.readError != 0) {
        json.beginObject();
        // opened decides both the kind and which error code explains it: openError if the open
        // failed, else readError.
        json.field("kind", survey.opened ? "read" : "open");
        json.field("reason", openFailureReason(survey.opened ? survey.readError : survey.openError, Language::English));
        json.endObject();
    } else if (survey.archiveFailure != nullptr) {
        json.beginObject();
        json.field("kind", "read");
        json.field("reason", survey.archiveFailure);
        json.endObject();
    } else {
        json.null();
    }
    json.key("archive");
    // A member's archive (and the archive inside it that holds the member), or the archive that a
    // file did not read as.
    const bool failed = name.format == ArchiveFormat::None && survey.archiveFailure != nullptr;
    // In the failed case name.format is None, so the format below is taken from
    // archiveFailureFormat instead.
    if (name.format != ArchiveFormat::None || failed) {
        json.beginObject();
        json.field("path", name.path);
        json.key("member");
        optionalString(json, name.member);
        json.field("format", archiveFormatName(failed ? survey.archiveFailureFormat : name.format));
        json.key("inner");
        if (name.inner != nullptr) {
            json.beginObject();
            json.field("member", name.inner);
            json.field("format", archiveFormatName(name.innerFormat));
            json.endObject();
        } else {
            json.null();
        }
        json.endObject();
    } else {
        json.null();
    }
    json.field("imageFormat", survey.format == D88Image::Format::Raw2D ? "2d" : "d88");
    json.field("disksFound", survey.disksFound);
    json.field("recognised", survey.recognised);
    const bool raw = survey.format == D88Image::Format::Raw2D;
    const bool everyDisk = allTracks;
    // writeArray passes only the writer and the item, so the lambda carries the rest. Capturing by
    // reference is enough, as it is called only before writeArray returns.
    writeArray(json, "disks", survey.disks, survey.diskCount, [&](JsonWriter& writer, const DiskSurvey& disk) {
        writeDisk(writer, disk, raw, tracks, everyDisk);
    });
    json.endObject();
}

void JsonListing::end(const BestCopy& best, int status)
{
    // Closes the "images" array that begin() left open.
    json.endArray();
    json.key("files");
    json.beginArray();
    // Program disk files first, then data disk files, each in catalogue order. Files that no image
    // gave are skipped, so the array may be empty.
    for (const DiskFiles files : {filesOf(DiskKind::Program), filesOf(DiskKind::Data)}) {
        for (const ExtractEntry& file : files) {
            if (best.given(file))
                writeBestFile(json, best, file);
        }
    }
    json.endArray();
    json.field("status", status);
    json.endObject();
}
