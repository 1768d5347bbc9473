// --json: the listing as one JSON document. Each document must parse strictly, hold exactly the
// documented keys, and say what the text listing of the same image says, line for line, with the
// same standard error and exit status.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image/d88_format.h"
#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/system.h"
#include "tests/json_parser.h"
#include "tests/process.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

namespace fs = std::filesystem;

namespace {

// ---- Reading a document ----

const JsonValue& member(const JsonValue& object, const char* name)
{
    // A failed lookup records a test failure but still returns a reference to this default value,
    // so nested calls such as `member(member(disk, "a"), "b")` carry on instead of dereferencing
    // null. It is static so that the reference outlives the call.
    static const JsonValue missing;
    const JsonValue* value = object.find(name);
    if (value == nullptr)
        ADD_FAILURE() << "no member \"" << name << "\"";
    return value != nullptr ? *value : missing;
}

// The number starts at 0, so a value that is refused records a failure and the caller's other
// checks still run.
int64_t integer(const JsonValue& value)
{
    int64_t number = 0;
    if (!value.integer(number))
        ADD_FAILURE() << "not an integer: " << value.text;
    return number;
}

bool isString(const JsonValue& value)
{
    return value.kind == JsonValue::Kind::String;
}

// The order counts as well as the names: `keys()` gives them as they stand in the document, as the
// parser test shows with "s" before "n". A key that is added, dropped or moved fails here.
void expectKeys(const JsonValue& object, const std::vector<std::string>& keys)
{
    EXPECT_EQ(int(object.kind), int(JsonValue::Kind::Object));
    EXPECT_EQ(object.keys(), keys);
}

// Parses the tool's standard output as the whole document: one value, then only the final newline.
JsonValue parseDocument(const std::string& out)
{
    // The checks here are EXPECTs, so the caller gets whatever was parsed even after a failure. A
    // caller that indexes into `images` has to check its size first.
    JsonValue document;
    std::string error;
    EXPECT_TRUE(parseJson(out, document, error)) << error << "\n" << out;
    const std::string end = textLines("}\n");
    // The size is compared first because the subtraction is unsigned and would wrap for output
    // shorter than the ending.
    EXPECT_TRUE(out.size() >= end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0)
        << "the document must end with its final newline";
    expectKeys(document, {"format", "version", "images", "files", "status"});
    EXPECT_EQ(member(document, "format").text, "1");
    EXPECT_EQ(member(document, "version").text, D88_VERSION);
    EXPECT_EQ(int(member(document, "images").kind), int(JsonValue::Kind::Array));
    return document;
}

// ---- The document rendered as the text listing ----

std::string fromHex(const std::string& hex)
{
    EXPECT_EQ(hex.size() % 2, 0u) << hex;
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << "not upper-case hex: " << hex;
    std::string bytes;
    // Two digits make one byte, so "41C0" gives 0x41 and 0xC0. With an odd count the last digit is
    // left out, having already been reported above.
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        bytes += char(std::stoi(hex.substr(k, 2), nullptr, 16));
    return bytes;
}

// A disk name as the text listing quotes it: printable ASCII, half-width katakana and Shift_JIS
// characters pass, `"` and `\` get a backslash, any other byte is \xNN.
std::string quotedName(const std::string& name)
{
    // The two ranges decide whether a pair of bytes is one Shift_JIS character. The trail range
    // takes in 0x5C, the code of `\`, so pairs have to be recognised as pairs before a backslash
    // inside one can be mistaken for a character of its own.
    const auto lead = [](unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    const auto trail = [](unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); };
    std::string quoted = "\"";
    for (size_t k = 0; k < name.size(); ++k) {
        // Going through unsigned char keeps bytes from 0x80 up positive where char is signed;
        // otherwise the range tests below would miss them.
        const unsigned byte = static_cast<unsigned char>(name[k]);
        // The quote and the backslash lie within the printable range, so this test has to come
        // before that one.
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += char(byte);
        } else if ((byte >= 0x20 && byte < 0x7F) || (byte >= 0xA1 && byte <= 0xDF)) {
            quoted += char(byte);
        } else if (lead(byte) && k + 1 < name.size() && trail(static_cast<unsigned char>(name[k + 1]))) {
            // `k++` hands the lead byte's position to substr and then steps onto the trail byte,
            // which the loop's own increment passes. The bytes 83 5C therefore come out unchanged,
            // while a 5C standing alone is doubled. A lead byte with no valid trail after it, as
            // at the end of a name, falls to the escape below.
            quoted += name.substr(k++, 2);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        }
    }
    return quoted + "\"";
}

// The arguments are long, so a pattern must use `%ld` or `%lX` and callers cast their 64-bit
// values. A pattern with fewer than three conversions ignores the rest. Output past 199 characters
// would be cut.
std::string format(const char* pattern, long a, long b = 0, long c = 0)
{
    char line[200];
    std::snprintf(line, sizeof line, pattern, a, b, c);
    return line;
}

// A file's "missing" as the listing names it: the sectors not found as ranges along a track, then
// those stored short; their bytes add up to `unreadable`.
std::string renderMissing(const JsonValue& file, int64_t unreadable)
{
    std::vector<const JsonValue*> lacking, cut;
    int64_t bytes = 0;
    for (const JsonValue& gap : member(file, "missing").items) {
        expectKeys(gap, {"c", "h", "r", "n", "bytes"});
        bytes += integer(member(gap, "bytes"));
        (integer(member(gap, "bytes")) == 256 ? lacking : cut).push_back(&gap);
    }
    EXPECT_EQ(bytes, unreadable);
    const auto ranges = [](const std::vector<const JsonValue*>& gaps) {
        std::vector<std::array<int64_t, 3>> sectors;
        for (const JsonValue* gap : gaps)
            sectors.push_back({integer(member(*gap, "c")), integer(member(*gap, "h")), integer(member(*gap, "r"))});
        return fixture::sectorRanges(sectors);
    };
    std::string text = lacking.empty() ? "" : ranges(lacking) + " missing";
    if (!cut.empty())
        text += (text.empty() ? "" : ", ") + ranges(cut) + " short";
    return text;
}

// One file of a disk as its listing line, checking the fields that repeat one another.
std::string renderFile(const JsonValue& file)
{
    expectKeys(file, {"name", "length", "unreadableBytes", "complete", "marked", "missing"});
    const int64_t unreadable = integer(member(file, "unreadableBytes"));
    EXPECT_EQ(int(member(file, "complete").kind), int(JsonValue::Kind::Boolean));
    EXPECT_EQ(member(file, "complete").boolean, unreadable == 0);
    const JsonValue& marked = member(file, "marked");
    EXPECT_EQ(int(marked.kind), int(JsonValue::Kind::Array));
    for (const JsonValue& sector : marked.items)
        expectKeys(sector, {"c", "h", "r", "n", "status", "deleted", "copiesDiffer", "what"});
    const std::string line = "  " + member(file, "name").text + ": " +
                             format("%ld bytes, ", long(integer(member(file, "length"))));
    if (unreadable == 0) {
        EXPECT_TRUE(member(file, "missing").items.empty());
        return line + "complete\n";
    }
    return line + format("%ld bytes could not be read (", long(unreadable)) + renderMissing(file, unreadable) + ")\n";
}

// The disk's kind and its files as its listing lines end.
std::string renderKindAndFiles(const JsonValue& disk)
{
    // The result starts with ": " because it finishes the line the caller has begun, and the file
    // lines follow. A data disk gives ": data disk" and then one indented line for each file.
    std::string lines;
    const JsonValue& kind = member(disk, "recognisedAs");
    const JsonValue& files = member(disk, "files");
    // A null kind stands for a disk that is neither program nor data, and such a disk may not list
    // files.
    if (kind.isNull()) {
        lines += ": neither\n";
        EXPECT_TRUE(files.items.empty());
    } else {
        EXPECT_TRUE(kind.text == "program" || kind.text == "data") << kind.text;
        lines += ": " + kind.text + " disk\n";
    }
    for (const JsonValue& file : files.items)
        lines += renderFile(file);
    return lines;
}

// The one disk of a raw 2D image: the format's facts, a 2D disk with no header, as the listing
// gives them.
std::string renderRawDisk(const JsonValue& disk)
{
    // `renderDisk` has already checked the keys. The values are compared with constants because a
    // raw image has no header to take them from. That is also why `writeProtected` and `name` are
    // null here although `protectByte` is 0 and `nameBytes` is empty; in a D88 disk the same bytes
    // would give false and an empty string.
    EXPECT_EQ(integer(member(disk, "index")), 0);
    EXPECT_EQ(integer(member(disk, "offset")), 0);
    EXPECT_EQ(integer(member(disk, "size")), 327680);
    EXPECT_EQ(member(disk, "media").text, "2D");
    EXPECT_EQ(integer(member(disk, "mediaByte")), 0);
    EXPECT_TRUE(member(disk, "writeProtected").isNull());
    EXPECT_EQ(integer(member(disk, "protectByte")), 0);
    EXPECT_TRUE(member(disk, "name").isNull());
    EXPECT_EQ(member(disk, "nameBytes").text, "");
    for (const JsonValue& file : member(disk, "files").items)
        EXPECT_TRUE(member(file, "marked").items.empty());  // the format has no status bytes
    return "disk 0: raw 2D image, 327680 bytes, media 2D" + renderKindAndFiles(disk);
}

// One disk as its listing lines, checking the fields that repeat one another.
std::string renderDisk(const JsonValue& disk, int64_t position, bool raw)
{
    // A recognised disk's tracks are walked too; their own table checks them.
    std::vector<std::string> keys = {"index", "offset", "size", "media", "mediaByte", "writeProtected", "protectByte",
                                     "name", "nameBytes", "recognisedAs", "files"};
    if (!member(disk, "recognisedAs").isNull())
        keys.push_back("tracks");
    expectKeys(disk, keys);
    EXPECT_EQ(integer(member(disk, "index")), position);
    if (raw)
        return renderRawDisk(disk);
    std::string line = format("disk %ld: offset %ld, %ld bytes, media ", long(integer(member(disk, "index"))),
                              long(integer(member(disk, "offset"))), long(integer(member(disk, "size"))));

    const int64_t media = integer(member(disk, "mediaByte"));
    const char* const mediaNames[] = {"2D", "2DD", "2HD"};
    const bool knownMedia = media == 0x00 || media == 0x10 || media == 0x20;
    if (knownMedia) {
        EXPECT_EQ(member(disk, "media").text, mediaNames[media >> 4]);
        line += mediaNames[media >> 4];
    } else {
        EXPECT_TRUE(member(disk, "media").isNull());
        line += format("0x%02lX", long(media));
    }

    const int64_t protect = integer(member(disk, "protectByte"));
    const JsonValue& writeProtected = member(disk, "writeProtected");
    if (protect == 0x00 || protect == 0x10) {
        EXPECT_EQ(int(writeProtected.kind), int(JsonValue::Kind::Boolean));
        EXPECT_EQ(writeProtected.boolean, protect == 0x10);
        line += protect == 0x10 ? ", write-protected" : ", writable";
    } else {
        EXPECT_TRUE(writeProtected.isNull());
        line += format(", write-protect 0x%02lX", long(protect));
    }

    const std::string name = fromHex(member(disk, "nameBytes").text);
    EXPECT_LE(name.size(), size_t(kDiskNameLength));
    EXPECT_EQ(name.find('\0'), std::string::npos);
    bool printable = true;
    for (const char ch : name)
        printable = printable && ch >= 0x20 && ch < 0x7F;
    if (printable) {
        EXPECT_TRUE(isString(member(disk, "name")));
        EXPECT_EQ(member(disk, "name").text, name);
    } else {
        EXPECT_TRUE(member(disk, "name").isNull());
    }
    line += ", name " + quotedName(name);
    return line + renderKindAndFiles(disk);
}

// One element of `images` as the text listing's standard output, checking the fields that repeat
// one another.
std::string renderImage(const JsonValue& image)
{
    expectKeys(image, {"path", "size", "error", "archive", "imageFormat", "disksFound", "recognised", "disks"});
    EXPECT_TRUE(member(image, "archive").isNull());  // plain files here; archives have their own tests
    // This local hides the `format` helper within the function, so the counts below are written
    // with `std::to_string`.
    const std::string& format = member(image, "imageFormat").text;
    EXPECT_TRUE(format == "d88" || format == "2d") << format;
    const JsonValue& error = member(image, "error");
    // A "read" error means that the file was opened and failed later, so its size and the disks
    // listed up to then still count. Only an "open" error leaves them out.
    const bool opened = error.isNull() || member(error, "kind").text == "read";
    if (!error.isNull()) {
        expectKeys(error, {"kind", "reason"});
        EXPECT_TRUE(member(error, "kind").text == "open" || member(error, "kind").text == "read");
        EXPECT_FALSE(member(error, "reason").text.empty());
    }
    EXPECT_EQ(member(image, "size").isNull(), !opened);
    const int64_t found = integer(member(image, "disksFound"));
    const JsonValue& disks = member(image, "disks");
    // Fewer disks than were found may be listed when reading fails on the way. Without an error
    // the two counts must be equal, which is checked further down.
    EXPECT_LE(int64_t(disks.items.size()), found);
    if (!opened) {
        EXPECT_EQ(found, 0);
        EXPECT_EQ(integer(member(image, "recognised")), 0);
        EXPECT_TRUE(disks.items.empty());
        // A file that cannot be opened puts nothing on standard output; the text listing reports
        // it on standard error alone.
        return "";
    }
    std::string text;
    // This line does not replace the summary: a file without disks gets both, ending in "0 disks
    // found, 0 recognised".
    if (found == 0 && error.isNull())
        text += "no disk found: the file is shorter than a 688-byte disk header\n";
    // The count is made again from the disks themselves, so the document's `recognised` is checked
    // against its own elements.
    int64_t recognised = 0;
    for (size_t d = 0; d < disks.items.size(); ++d) {
        text += renderDisk(disks.items[d], int64_t(d), format == "2d");
        recognised += member(disks.items[d], "recognisedAs").isNull() ? 0 : 1;
    }
    EXPECT_EQ(integer(member(image, "recognised")), recognised);
    // The summary closes a complete listing only. After a read error the text ends with the last
    // disk listed.
    if (error.isNull()) {
        EXPECT_EQ(int64_t(disks.items.size()), found);
        text += std::to_string(found) + (found == 1 ? " disk" : " disks") + " found, " + std::to_string(recognised) +
                " recognised\n";
    }
    return text;
}

// ---- The images ----

Bytes diskWithProtect(const Disk& disk, uint8_t protect)
{
    // The byte is patched in the finished bytes of a single disk, where the offset counts from
    // that disk's header. It has to be done before the disk joins an image, and after its other
    // fields are set.
    Bytes bytes = disk.bytes();
    bytes[kWriteProtectOffset] = protect;
    return bytes;
}

// The second disk carries protect byte 0x10, so one image shows both ", writable" and ",
// write-protected" if the builder leaves the first at 0x00. `add` takes a disk, `append` bytes
// that are ready made.
Bytes sampleImage()
{
    Disk program = fixture::programDisk(1);
    program.name = "SAMPLE PROGRAM";
    Disk data = fixture::dataDisk(2);
    data.name = "SAMPLE DATA";
    return Image{}.add(program).append(diskWithProtect(data, 0x10)).bytes();
}

// Three kinds of damage in one disk: a sector taken out, a sector left with 100 bytes of data, and
// a whole track missing.
Bytes damagedImage()
{
    Disk program = fixture::programDisk(1);
    program.name = "DAMAGED";
    program.track(43).remove(3);
    program.track(1).sector(2).truncateTo(100);
    program.tracks.erase(2);
    return Image{}.add(program).bytes();
}

// A program disk, a disk that is neither (2DD, write-protected) and a data disk (2HD, with a
// protect byte that means neither).
Bytes multiDiskImage()
{
    // The value 0x20 appears twice below with different results: as the media byte it has a name,
    // 2HD, and as the protect byte it has none and must be listed in hex.
    Disk neither = Disk::standard2D(3, 4);
    neither.name = "NEITHER";
    neither.media = 0x10;
    Disk data = fixture::dataDisk(2);
    data.media = 0x20;
    return Image{}
        .add(fixture::programDisk(1))
        .append(diskWithProtect(neither, 0x10))
        .append(diskWithProtect(data, 0x20))
        .bytes();
}

// Small disks whose names need escaping, in the listing or in JSON or both.
Bytes oddNamesImage()
{
    const std::string names[] = {
        "say \"hi\" \\ bye",                                  // printable: a name in JSON, escaped
        std::string("A\"B\\\x01\x83\x5C\xFF", 8),             // control byte, Shift_JIS with '\' trail
        "\x83\x74\x83\x40\x83\x43\x83\x8B \xB1\xB2",          // Shift_JIS and half-width katakana
        "\t\n\r\x1F\x7F\x80\xA0",                             // controls, DEL, bytes of no character
        "SIXTEEN-BYTES-XX!",                                  // 17 bytes stored, 16 read
        "",
    };
    Image image;
    // Steps of 0x30 give the six disks 0x00, 0x30, 0x60, 0x90, 0xC0 and 0xF0, so all but the first
    // take the path for a media byte without a name.
    uint8_t media = 0x00;
    for (size_t k = 0; k < sizeof names / sizeof names[0]; ++k) {
        Disk disk = Disk::standard2D(int(k), 1);
        disk.name = names[k];
        disk.media = media;
        media = uint8_t(media + 0x30);
        // The protect bytes run from 0x7F to 0x84. None is 0x00 or 0x10, so each must give a null
        // `writeProtected`.
        image.append(diskWithProtect(disk, uint8_t(0x7F + k)));
    }
    return image.bytes();
}

Bytes pngHeader()
{
    // The padding to 800 bytes takes the file past the 688 of a disk header; a shorter one would
    // only repeat the row for files that are too short.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(800, 0x5A);
    return png;
}

// The program disk's raw 2D image without its last byte.
Bytes shortRaw2D()
{
    // One byte less than the size `renderRawDisk` expects, under a name that ends in .2d: the name
    // alone must not make it a raw image.
    Bytes raw = fixture::programDisk(1).raw2D();
    raw.pop_back();
    return raw;
}

enum class Input { File, Missing, Real };

// A `jsonPath` that is not empty also marks a row whose file name the system may be unable to
// hold, and the test tries the name out before using it.
struct Row {
    const char* name;
    Input input;
    Bytes image;            // Input::File
    std::string fileName;   // Input::File: beside the working directory; Input::Real: in the folder
    std::string jsonPath;   // the file name as the JSON path must give it, when not the one given
};

std::vector<Row> rows()
{
    // Not UTF-8: 0xFF alone and the first two bytes of a three-byte character; the other bytes ask
    // for JSON's escapes.
    const std::string rawName = "bad\xFF\xE3\x81 \"q\" \\ \t\x01 \xC3\xA9.d88";
    const std::string rawNameJson = "bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \"q\" \\ \t\x01 \xC3\xA9.d88";
    return {
        {"the sample image", Input::File, sampleImage(), "image.d88", ""},
        {"a damaged program disk", Input::File, damagedImage(), "image.d88", ""},
        {"several disks, one neither", Input::File, multiDiskImage(), "image.d88", ""},
        {"names that need escaping", Input::File, oddNamesImage(), "image.d88", ""},
        {"an empty file", Input::File, {}, "image.d88", ""},
        {"too short for a disk header", Input::File, Bytes(687, 0), "image.d88", ""},
        {"not a disk image", Input::File, pngHeader(), "image.d88", ""},
        {"a raw 2D image of the program disk", Input::File, fixture::programDisk(1).raw2D(), "image.2d", ""},
        {"a raw 2D image of the data disk", Input::File, fixture::dataDisk(2).raw2D(), "IMAGE.2D", ""},
        {"a raw 2D image of a disk that is neither", Input::File, Disk::standard2D(3).raw2D(), "image.2d", ""},
        {"a raw 2D image cut short: a D88 image", Input::File,
         shortRaw2D(), "image.2d", ""},
        {"a D88 image named .d77", Input::File, sampleImage(), "image.d77", ""},
        {"a missing file", Input::Missing, {}, "missing.d88", ""},
        {"a path in Japanese and Greek", Input::File, sampleImage(),
         "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF \xCE\xB1.d88", ""},
        {"a path that is not UTF-8", Input::File, sampleImage(), rawName, rawNameJson},
        {"a published image (1)", Input::Real, {}, "sosweb_SOS_TEST.d88", ""},
        {"a published image (2)", Input::Real, {}, "d88dmp_HuBASIC_Format_2D.d88", ""},
        {"a published image (3)", Input::Real, {}, "d88dmp_CPM_Format_2D_turboCPM_X1turbo.d88", ""},
    };
}

// Python's own parser, where the host has it, as a second opinion on documents that ours accepted.
void expectPythonAgrees(const ScratchDir& dir, const std::vector<std::string>& documents)
{
    // A NUL follows each document so that a single Python process can check them all. Strict JSON
    // has no raw NUL, so the separator cannot occur inside a document.
    std::string all;
    for (const std::string& document : documents)
        all += document + '\0';
    const std::string path = dir.aside("documents.json");
    fixture::writeFile(path, Bytes(all.begin(), all.end()));
    // The slice `[:-1]` drops the empty piece after the last NUL. `parse_constant` is needed
    // because `json.loads` accepts NaN and Infinity by default; throwing into a generator is how a
    // lambda can raise. Comparing with `Failed` lets a host without Python pass.
    EXPECT_NE(runHostPython("import json,sys\n"
                            "for d in sys.stdin.buffer.read().split(b'\\0')[:-1]:\n"
                            "    json.loads(d.decode('utf-8'),"
                            " parse_constant=lambda c: (_ for _ in ()).throw(ValueError(c)))",
                            path),
              HostCheck::Failed)
        << all;
}

}  // namespace

// The listing tests rely on `parseJson` to refuse bad output, so the parser is tried on its own
// first: a lenient one would let a malformed document through unnoticed.
TEST(JsonParser, AcceptsOnlyStrictJson)
{
    struct Case {
        const char* document;
        bool valid;
    };
    const Case cases[] = {
        {"{}", true},
        {" [1, -0, 0.5, -1.5e+3, 2E-2, true, false, null, \"\"] \r\n", true},
        {"\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\uD83D\\uDE00\"", true},
        {"\"\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\"", true},
        {"{\"a\": {\"b\": [[]]}}", true},
        {"", false},
        {" ", false},
        {"{} {}", false},
        {"{},", false},
        {"[1,]", false},
        {"{\"a\": 1,}", false},
        {"[,1]", false},
        {"{\"a\" 1}", false},
        {"{a: 1}", false},
        {"{\"a\": 1, \"a\": 2}", false},
        {"['a']", false},
        {"[NaN]", false},
        {"[Infinity]", false},
        {"[-Infinity]", false},
        {"[01]", false},
        {"[-01]", false},
        {"[+1]", false},
        {"[.5]", false},
        {"[1.]", false},
        {"[1e]", false},
        {"[0x10]", false},
        {"[True]", false},
        {"[nul]", false},
        {"\"\\x41\"", false},
        {"\"\\u12\"", false},
        {"\"\\uD83D\"", false},
        {"\"\\uDE00\"", false},
        {"\"a\tb\"", false},
        {"\"a\nb\"", false},
        {"\"\x7F\"", true},
        {"\"\xFF\"", false},
        {"\"\xC0\xAF\"", false},      // overlong '/'
        {"\"\xED\xA0\x80\"", false},  // a surrogate in UTF-8
        {"\"\xF4\x90\x80\x80\"", false},  // above U+10FFFF
        {"\"\xE3\x81\"", false},      // cut short
        {"\xEF\xBB\xBF{}", false},    // byte order mark
        {"\"unterminated", false},
        {"[1] // comment", false},
        {"\f[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        JsonValue value;
        std::string error;
        EXPECT_EQ(parseJson(c.document, value, error), c.valid) << error;
    }
    JsonValue value;
    std::string error;
    // This must be an ASSERT, since the lines below dereference what `find` returns. The surrogate
    // pair D83D DE00 has to be joined into U+1F600, the four bytes F0 9F 98 80, and the escaped
    // quote must come out as a plain one.
    ASSERT_TRUE(parseJson("{\"s\": \"\\u00e9\\uD83D\\uDE00\\\"\", \"n\": -12}", value, error)) << error;
    EXPECT_EQ(value.keys(), (std::vector<std::string>{"s", "n"}));
    EXPECT_EQ(value.find("s")->text, "\xC3\xA9\xF0\x9F\x98\x80\"");
    int64_t n = 0;
    EXPECT_TRUE(value.find("n")->integer(n));
    EXPECT_EQ(n, -12);
}

TEST(JsonListing, SaysWhatTheTextListingSays)
{
    std::vector<std::string> documents;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        ScratchDir dir;
        std::string path = dir.aside(row.fileName);
        int64_t size = -1;
        switch (row.input) {
        case Input::File:
            if (!row.jsonPath.empty() && !canNameFileAsBytes(dir.aside(""), row.fileName))
                continue;  // the system keeps names in a form that cannot hold these bytes
            fixture::writeFile(path, row.image);
            size = int64_t(row.image.size());
            break;
        case Input::Missing:
            break;
        case Input::Real:
            if (realImagesDir().empty())
                continue;  // the published images are not here: said once, skipped or failed
            path = realImagesDir() + "/" + row.fileName;
            size = int64_t(fixture::readFile(path).size());
            break;
        }

        const ToolRun list = runTool({toolPath(), "--list", path}, dir);
        const ToolRun json = runTool({toolPath(), "--json", path}, dir);
        const ToolRun both = runTool({toolPath(), "-j", path, "-l"}, dir);
        EXPECT_EQ(json.status, list.status);
        EXPECT_EQ(json.err, list.err);
        EXPECT_EQ(both.status, json.status);
        EXPECT_EQ(both.out, json.out);
        EXPECT_EQ(both.err, json.err);
        EXPECT_TRUE(dir.entries().empty());

        const JsonValue document = parseDocument(json.out);
        documents.push_back(json.out);
        EXPECT_EQ(integer(member(document, "status")), json.status);
        const JsonValue& images = member(document, "images");
        ASSERT_EQ(images.items.size(), 1u);
        const JsonValue& image = images.items[0];

        EXPECT_TRUE(isString(member(image, "path")));
        EXPECT_EQ(member(image, "path").text, row.jsonPath.empty() ? path : dir.aside(row.jsonPath));
        if (size >= 0) {
            EXPECT_EQ(integer(member(image, "size")), size);
        } else {
            EXPECT_TRUE(member(image, "size").isNull());
        }
        const JsonValue& error = member(image, "error");
        if (error.isNull()) {
            EXPECT_EQ(list.err, "");
        } else {
            const std::string verb = member(error, "kind").text == "open" ? "open" : "read";
            EXPECT_EQ(list.err, textLines(path + ": cannot " + verb + ": " + member(error, "reason").text + "\n"));
            EXPECT_EQ(json.status, 1);
        }
        EXPECT_EQ(textLines(renderImage(image)), list.out);
    }
    const ScratchDir dir;
    expectPythonAgrees(dir, documents);
}

TEST(JsonListing, SeveralImagesGiveOneElementEachInOrder)
{
    ScratchDir dir;
    fixture::writeFile(dir.aside("sample.d88"), sampleImage());
    fixture::writeFile(dir.aside("damaged.d88"), damagedImage());
    fixture::writeFile(dir.aside("names.d88"), oddNamesImage());
    // The missing file stands in the middle to show that the images after it are still listed, and
    // sample.d88 is given twice to show that a repeated path gets an element each time.
    const std::vector<std::string> paths = {dir.aside("sample.d88"), dir.aside("missing.d88"),
                                            dir.aside("damaged.d88"), dir.aside("names.d88"),
                                            dir.aside("sample.d88")};
    std::vector<std::string> args = {toolPath(), "--json"};
    args.insert(args.end(), paths.begin(), paths.end());
    const ToolRun all = runTool(args, dir);
    const JsonValue document = parseDocument(all.out);
    const JsonValue& images = member(document, "images");
    ASSERT_EQ(images.items.size(), paths.size());

    std::string err;
    int status = 0;
    for (size_t k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(paths[k]);
        const ToolRun one = runTool({toolPath(), "--json", paths[k]}, dir);
        const JsonValue single = parseDocument(one.out);
        ASSERT_EQ(member(single, "images").items.size(), 1u);
        // The whole element is compared, so it may not depend on the image's position or on the
        // others in the run.
        EXPECT_TRUE(images.items[k] == member(single, "images").items[0]);
        err += one.err;
        // One failure is enough to set the combined status: 0, 1, 0, 0, 0 gives 1.
        status |= one.status;
    }
    // Without this line the comparisons below would also hold if every run, with the missing file
    // among them, ended in 0.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(all.status, status);
    EXPECT_EQ(integer(member(document, "status")), status);
    EXPECT_EQ(all.err, err);
    EXPECT_TRUE(dir.entries().empty());
    expectPythonAgrees(dir, {all.out});
}

// A file with an archive's signature whose first header does not read is read as a D88 image; when
// no disk of it is recognised, the status is 1 for the archive's failure, and its element says so:
// the failure in `error`, and the archive in `archive`. The disks found by reading it as D88 are
// listed all the same. Once a header reads, the file is an archive: a first member that fails is
// that member's element, as any member's.
TEST(JsonListing, AnArchiveThatDoesNotReadSaysWhy)
{
    fixture::Disk zipNamed = fixture::programDisk(5);
    zipNamed.name = "PK\x03\x04 disk";
    Bytes sevenZip = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0x00, 0x04};
    sevenZip.resize(700, 'j');
    struct Row {
        const char* name;
        std::string file;
        Bytes bytes;
        int status;
        const char* member;  // the member the archive failed at: "" for none, null for no failure
        const char* format;
    };
    const std::vector<Row> rows = {
        {"a damaged first member", "game.zip",
         fixture::zipArchive({fixture::ZipMember("a.d88", fixture::programDisk(1).bytes()).stored().badCrc()}), 1,
         "a.d88", "zip"},
        {"damaged before any member, with a disk header's worth of bytes", "game.7z", sevenZip, 1, "", "7z"},
        {"a D88 image that begins like a ZIP file", "game.d88", Image{}.add(zipNamed).bytes(), 0, nullptr, nullptr},
    };
    ScratchDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = "../" + row.file;
        fixture::writeFile(dir.aside(row.file), row.bytes);
        const ToolRun list = runTool({toolPath(), "--list", path}, dir);
        const ToolRun json = runTool({toolPath(), "--json", path}, dir);
        const ToolRun extract = runTool({toolPath(), "-o", "out", path}, dir);
        EXPECT_EQ(list.status, row.status);
        EXPECT_EQ(json.status, row.status);
        EXPECT_EQ(extract.status, row.status);
        EXPECT_EQ(json.err, list.err);

        const JsonValue document = parseDocument(json.out);
        EXPECT_EQ(integer(member(document, "status")), row.status);
        const JsonValue& image = member(document, "images").items.at(0);
        const JsonValue& error = member(image, "error");
        const JsonValue& archive = member(image, "archive");
        // Every disk the text listing shows is in the element.
        size_t diskLines = 0;
        for (size_t at = list.out.find("disk "); at != std::string::npos; at = list.out.find("\ndisk ", at + 1))
            ++diskLines;
        EXPECT_EQ(member(image, "disks").items.size(), diskLines);
        EXPECT_EQ(integer(member(image, "disksFound")), int64_t(diskLines));
        if (row.member == nullptr) {
            EXPECT_TRUE(error.isNull());
            EXPECT_TRUE(archive.isNull());
            EXPECT_EQ(list.err, "");
            continue;
        }
        expectKeys(error, {"kind", "reason"});
        EXPECT_EQ(member(error, "kind").text, "read");
        const std::string named = row.member[0] != '\0' ? path + "#" + row.member : path;
        EXPECT_EQ(list.err, textLines(named + ": cannot read: " + member(error, "reason").text + "\n"));
        expectKeys(archive, {"path", "member", "format", "inner"});
        EXPECT_EQ(member(archive, "path").text, path);
        if (row.member[0] != '\0') {
            EXPECT_EQ(member(archive, "member").text, row.member);
        } else {
            EXPECT_TRUE(member(archive, "member").isNull());
        }
        EXPECT_EQ(member(archive, "format").text, row.format);
    }
}
