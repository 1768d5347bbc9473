/* The floor of the job: extracts the same files as d88extract from a well-formed image whose tracks
 * hold R 1..16 of 256 bytes in R order, with track 0 right after each disk header. Knowing that
 * layout it never searches: one positioned read per disk for its header and boot sector, one per
 * track it needs, and the messages in one write at the end. Each file is replaced as the tool
 * replaces it: written to a new temporary beside it (created exclusively), closed, then renamed
 * over the file. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h> /* rename */
#include <string.h>
#include <unistd.h>

enum {
    kHeaderSize = 688,
    kRecordSize = 16 + 256,
    kTrackSize = 16 * kRecordSize,
    kMaxDisks = 64,
    kTrackSlots = 164,
};

struct Cut {
    const char* name;
    int track;
    int r;
    int length;
};

static const struct Cut kProgramCuts[] = {
    {"OP", 42, 1, 8192},     {"VOICE", 1, 1, 1024},   {"MUS100P", 2, 9, 1280}, {"MUS100F", 2, 1, 2048},
    {"MUS101F", 1, 5, 1024}, {"MUS102F", 1, 9, 1024}, {"MUS103F", 1, 13, 256}, {"MUS104F", 3, 1, 1792},
    {0, 0, 0, 0},
};
static const struct Cut kDataCuts[] = {
    {"VOICE2", 29, 5, 1024}, {"MUS201F", 29, 9, 1024}, {"MUS202F", 29, 16, 256}, {0, 0, 0, 0},
};

static const char kProgramLine[] = "Program Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
static const char kDataLine[] = "Data Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

static uint8_t head[kHeaderSize + kRecordSize];
static uint8_t tracks[kTrackSlots][kTrackSize];
static uint8_t loaded[kTrackSlots];
static uint8_t fileData[8192];
static char messages[4096];
static size_t messageLength;

static char temporary[64];
static char processId[24];  /* getpid() in decimal */

static int32_t le32(const uint8_t* p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static void say(const char* text)
{
    size_t length = strlen(text);
    memcpy(messages + messageLength, text, length);
    messageLength += length;
}

static int cut(int fd, int32_t diskOffset, const struct Cut* table)
{
    for (; table->name != 0; ++table) {
        temporary[0] = '\0';
        strcat(strcat(strcat(strcat(temporary, table->name), ".d88extract-"), processId), ".tmp");
        int track = table->track;
        int r = table->r;
        for (int done = 0; done < table->length; done += 256) {
            if (!loaded[track]) {
                off_t at = (off_t)diskOffset + le32(head + 32 + 4 * track);
                if (pread(fd, tracks[track], kTrackSize, at) != kTrackSize)
                    return 0;
                loaded[track] = 1;
            }
            memcpy(fileData + done, tracks[track] + (r - 1) * kRecordSize + 16, 256);
            if (++r > 16) {
                r = 1;
                ++track;
            }
        }
        say("cutting ... ");
        say(table->name);
        say("\n");
        int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 || write(out, fileData, (size_t)table->length) != table->length || close(out) != 0 ||
            rename(temporary, table->name) != 0)
            return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0)
        return 1;
    char digits[24];
    size_t count = 0;
    for (long id = (long)getpid(); id > 0 || count == 0; id /= 10)
        digits[count++] = (char)('0' + id % 10);
    for (size_t k = 0; k < count; ++k)
        processId[k] = digits[count - 1 - k];
    int32_t offset = 0;
    for (int disk = 0; disk < kMaxDisks; ++disk) {
        if (pread(fd, head, sizeof head, offset) < kHeaderSize)
            break;
        const uint8_t* boot = head + kHeaderSize + 16;
        memset(loaded, 0, sizeof loaded);
        if (le32(head + 32) == kHeaderSize && memcmp(boot + 1, "BaseBall     Sys ", 17) == 0) {
            say(kProgramLine);
            if (!cut(fd, offset, kProgramCuts))
                return 1;
        }
        if (le32(head + 32) == kHeaderSize && memcmp(boot + 1, "BaseBall DataSys ", 17) == 0) {
            say(kDataLine);
            if (!cut(fd, offset, kDataCuts))
                return 1;
        }
        offset += le32(head + 28);
    }
    return write(1, messages, messageLength) == (ssize_t)messageLength ? 0 : 1;
}
