// The JSON listing of surveyed images: one document, format 1.
#include <cstring>

#include "tool/json_writer.h"
#include "tool/listing.h"
#include "tool/report.h"
#include "tool/version.h"

namespace {

// Writes the listing as one JSON object in three stages: beginJsonListing() opens the object and
// its "images" array, writeJsonImage() adds an element for one surveyed image, and
// endJsonListing() closes the array, adds the files and the status, and closes the object. The
// stages must run in that order on the same writer, since each relies on the nesting the one
// before left open. The image elements come from the surveys, while the closing file list comes
// from the best copies gathered over the run. Values that are not known are written as null, so
// their keys stay in place.
constexpr int kJsonFormat = 1;

// Null for any other value, including a negative one; writeDisk() puts the number itself beside
// the name, so an unknown media byte is not lost.
const char* mediaName(int32_t media)
{
    switch (media) {
    case 0x00:
        return "2D";
    case 0x10:
        return "2DD";
    case 0x20:
        return "2HD";
    default:
        return nullptr;
    }
}

void optionalString(JsonWriter& json, const char* text)
{
    if (text != nullptr) {
        json.string(text);
    } else {
        json.null();
    }
}

// The name when every byte is printable ASCII, else null; and its bytes in upper-case hex.
void writeName(JsonWriter& json, const char* name)
{
    const size_t length = std::strlen(name);
    bool printable = true;
    char hex[2 * kDiskNameLength + 1] = {};
    for (size_t k = 0; k < length && k < size_t(kDiskNameLength); ++k) {
        const unsigned byte = static_cast<unsigned char>(name[k]);
        printable = printable && byte >= 0x20 && byte < 0x7F;
        constexpr char kDigits[] = "0123456789ABCDEF";
        hex[2 * k] = kDigits[byte >> 4];
        hex[2 * k + 1] = kDigits[byte & 0x0F];
    }
    json.key("name");
    optionalString(json, printable ? name : nullptr);
    json.key("nameBytes");
    json.string(hex);
}

void writeFile(JsonWriter& json, const FileSurvey& file)
{
    json.beginObject();
    json.key("name");
    json.string(file.file->name);
    json.key("length");
    json.number(file.file->length);
    json.key("unreadableBytes");
    json.number(file.unreadableBytes);
    json.key("complete");
    json.boolean(file.unreadableBytes == 0);
    json.key("marked");
    json.beginArray();
    for (int32_t k = 0; k < file.marks.count; ++k) {
        const SectorMark& mark = file.marks.sectors[k];
        char what[96];
        describeMark(mark, what, sizeof what);
        json.beginObject();
        json.key("c");
        json.number(mark.c);
        json.key("h");
        json.number(mark.h);
        json.key("r");
        json.number(mark.r);
        json.key("n");
        json.number(mark.n);
        json.key("status");
        json.number(mark.status);
        json.key("deleted");
        json.number(mark.deleted);
        json.key("copiesDiffer");
        json.boolean(mark.copiesDiffer);
        json.key("what");
        json.string(what);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

void writeDisk(JsonWriter& json, const DiskSurvey& disk)
{
    json.beginObject();
    json.key("index");
    json.number(disk.index);
    json.key("offset");
    json.number(disk.offset);
    json.key("size");
    json.number(disk.size);
    json.key("media");
    optionalString(json, mediaName(disk.media));
    json.key("mediaByte");
    if (disk.media >= 0) {
        json.number(disk.media);
    } else {
        json.null();  // the header could not be read again
    }
    json.key("writeProtected");
    if (disk.protection == 0x00 || disk.protection == 0x10) {
        json.boolean(disk.protection == 0x10);
    } else {
        json.null();
    }
    json.key("protectByte");
    json.number(disk.protection);
    writeName(json, disk.name);
    json.key("recognisedAs");
    optionalString(json, disk.kind == DiskKind::Program ? "program" : disk.kind == DiskKind::Data ? "data" : nullptr);
    json.key("files");
    json.beginArray();
    for (int32_t f = 0; f < disk.fileCount; ++f)
        writeFile(json, disk.files[f]);
    json.endArray();
    json.endObject();
}

}  // namespace

void beginJsonListing(JsonWriter& json)
{
    json.beginObject();
    json.key("format");
    json.number(kJsonFormat);
    json.key("version");
    json.string(kToolVersion);
    json.key("images");
    json.beginArray();
}

void writeJsonImage(JsonWriter& json, const ImageSurvey& survey)
{
    json.beginObject();
    json.key("path");
    json.string(survey.path);
    json.key("size");
    if (survey.size >= 0) {
        json.number(survey.size);
    } else {
        json.null();
    }
    json.key("error");
    if (!survey.opened || survey.readError != 0) {
        json.beginObject();
        json.key("kind");
        json.string(survey.opened ? "read" : "open");
        json.key("reason");
        json.string(openFailureReason(survey.opened ? survey.readError : survey.openError));
        json.endObject();
    } else {
        json.null();
    }
    json.key("disksFound");
    json.number(survey.disksFound);
    json.key("recognised");
    json.number(survey.recognised);
    json.key("disks");
    json.beginArray();
    for (int32_t d = 0; d < survey.diskCount; ++d)
        writeDisk(json, survey.disks[d]);
    json.endArray();
    json.endObject();
}

void endJsonListing(JsonWriter& json, int status)
{
    json.endArray();
    json.key("status");
    json.number(status);
    json.endObject();
}
