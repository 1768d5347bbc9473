// Writes a collection for the collection benchmark: COUNT ZIP archives, each of one deflated 2D D88
// image, spread over the folders a, b, c, d and d/more below DIR. One archive holds the program
// disk (in b), one the data disk (in d/more), three a two-disk image; every other disk is a
// standard 2D disk whose sectors hold filler that deflates about as a real disk does (3:1).
//
//   make_collection DIR COUNT
//
// Deflating 5,000 disks of 348 KB would take a minute, so the filler disks' tracks are deflated once,
// in a few variants, and each archive's member is put together from deflate pieces: its own disk
// header (which names it), then a variant's tracks. Each piece is compressed on its own and ends
// in a sync flush, on a byte boundary, so pieces follow one another as blocks of one stream, which
// an empty final block closes; the member's CRC-32 is combined from the pieces'.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/archive_builder.h"
#include "tests/d88_builder.h"

namespace {

using fixture::Bytes;

constexpr int kVariants = 16;
constexpr size_t kHeaderSize = 688;
const char* const kFolders[] = {"a", "b", "c", "d", "d/more"};
constexpr int kFolderCount = 5;

// A piece of the member: its deflate blocks (ending in a sync flush), the bytes they unpack to, and
// their CRC-32.
struct Piece {
    Bytes packed;
    size_t size = 0;
    uint32_t crc = 0;
};

class Deflater {
public:
    Deflater()
    {
        // Raw deflate (no zlib header) at zlib's default level, as ZIP tools write it.
        if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    Piece piece(const uint8_t* data, size_t size)
    {
        Piece piece;
        piece.size = size;
        piece.crc = uint32_t(::crc32(0, data, uInt(size)));
        piece.packed.resize(deflateBound(&stream_, uLong(size)) + 16);
        deflateReset(&stream_);
        stream_.next_in = const_cast<uint8_t*>(data);
        stream_.avail_in = uInt(size);
        stream_.next_out = piece.packed.data();
        stream_.avail_out = uInt(piece.packed.size());
        if (deflate(&stream_, Z_SYNC_FLUSH) != Z_OK || stream_.avail_in != 0 || stream_.avail_out == 0)
            throw std::runtime_error("deflate failed");
        piece.packed.resize(piece.packed.size() - stream_.avail_out);
        return piece;
    }

private:
    z_stream stream_{};
};

// Sector data as compressible as a real disk's: bytes of a small alphabet (16 values) from a
// seeded generator, with, now and then, a short copy of bytes a little way back, as code and text
// repeat themselves. Deterministic: the same seed gives the same bytes.
class Filler {
public:
    explicit Filler(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}

    void fill(Bytes& data)
    {
        for (size_t k = 0; k < data.size();) {
            const uint32_t draw = next();
            if (draw % 100 < 15 && k >= 256) {
                const size_t distance = 1 + (draw >> 8) % 255;
                const size_t length = 4 + (draw >> 16) % 16;
                for (size_t end = std::min(data.size(), k + length); k < end; ++k)
                    data[k] = data[k - distance];
            } else {
                data[k++] = uint8_t(((draw >> 8) % 16) * 17);
            }
        }
    }

private:
    uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return uint32_t(state_ >> 32);
    }
    uint64_t state_;
};

// The filler is made for the disk's sectors as one run, so that its copies reach across sectors.
fixture::Disk fillerDisk(int variant)
{
    fixture::Disk disk = fixture::Disk::standard2D(100 + variant);
    Bytes filler(disk.tracks.size() * 16 * 256);
    Filler(uint64_t(variant) + 1).fill(filler);
    auto from = filler.begin();
    for (auto& [index, track] : disk.tracks)
        for (fixture::Sector& sector : track.sectors) {
            std::copy(from, from + 256, sector.data.begin());
            from += 256;
        }
    return disk;
}

// A disk's header as an archive of the collection gives it: the variant's, named after the archive.
Bytes namedHeader(const Bytes& image, int archive, int disk)
{
    Bytes header(image.begin(), image.begin() + kHeaderSize);
    const std::string name = "BENCH " + std::to_string(archive) + "/" + std::to_string(disk);
    std::copy(name.begin(), name.end(), header.begin());
    return header;
}

struct Member {
    Bytes packed;
    uint64_t size = 0;
    uint32_t crc = 0;

    void add(const Piece& piece)
    {
        packed.insert(packed.end(), piece.packed.begin(), piece.packed.end());
        crc = uint32_t(crc32_combine(crc, piece.crc, z_off_t(piece.size)));
        size += piece.size;
    }
    void finish()
    {
        // An empty stored block, the last: BFINAL 1, type 00, then LEN 0 and its complement.
        const uint8_t last[] = {0x01, 0x00, 0x00, 0xFF, 0xFF};
        packed.insert(packed.end(), last, last + sizeof last);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc == 3 ? std::atoi(argv[2]) : 0;
    if (count < 20) {
        std::fprintf(stderr, "Usage: %s DIR COUNT (at least 20)\n", argc > 0 ? argv[0] : "make_collection");
        return 1;
    }
    try {
        const std::filesystem::path root = argv[1];
        for (const char* folder : kFolders)
            std::filesystem::create_directories(root / folder);

        Deflater deflater;
        std::vector<Bytes> variantImages;
        std::vector<Piece> variantTracks;
        for (int variant = 0; variant < kVariants; ++variant) {
            variantImages.push_back(fillerDisk(variant).bytes());
            const Bytes& image = variantImages.back();
            variantTracks.push_back(deflater.piece(image.data() + kHeaderSize, image.size() - kHeaderSize));
        }
        const Bytes program = fixture::programDisk(1).bytes();
        const Bytes data = fixture::dataDisk(2).bytes();

        // The game's disks at about the middle, each in the folder named above; the two-disk
        // images at a quarter, a half and three quarters, in c.
        const int programAt = count / 10 * 5 + 1;
        const int dataAt = count / 10 * 5 + 9;
        const auto twoDisks = [&](int k) {
            return k == count / 20 * 5 + 2 || k == count / 10 * 5 + 2 || k == count / 20 * 15 + 2;
        };

        uint64_t packedTotal = 0, unpackedTotal = 0, fillerPacked = 0, fillerUnpacked = 0, fileBytes = 0;
        int twoDiskCount = 0;
        for (int k = 0; k < count; ++k) {
            Member member;
            const bool game = k == programAt || k == dataAt;
            if (game) {
                const Bytes& disk = k == programAt ? program : data;
                member.add(deflater.piece(disk.data(), disk.size()));
            } else {
                const int disks = twoDisks(k) ? 2 : 1;
                twoDiskCount += disks - 1;
                for (int d = 0; d < disks; ++d) {
                    const int variant = (k * 7 + d) % kVariants;
                    const Bytes header = namedHeader(variantImages[size_t(variant)], k, d);
                    member.add(deflater.piece(header.data(), header.size()));
                    member.add(variantTracks[size_t(variant)]);
                }
            }
            member.finish();
            packedTotal += member.packed.size();
            unpackedTotal += member.size;
            if (!game) {
                fillerPacked += member.packed.size();
                fillerUnpacked += member.size;
            }
            char name[32];
            std::snprintf(name, sizeof name, "disk-%05d", k);
            const Bytes zip = fixture::zipArchive({fixture::ZipMember(std::string(name) + ".d88", {})
                                                       .claiming(std::move(member.packed), member.size, member.crc)});
            fileBytes += zip.size();
            fixture::writeFile((root / kFolders[k % kFolderCount] / (std::string(name) + ".zip")).string(), zip);
        }
        std::printf("%d archives (%d of a two-disk image) in %d folders, %llu bytes; members %llu bytes unpacked, "
                    "deflate ratio %.2f:1 (the filler disks alone %.2f:1)\n",
                    count, twoDiskCount, kFolderCount, static_cast<unsigned long long>(fileBytes),
                    static_cast<unsigned long long>(unpackedTotal), double(unpackedTotal) / double(packedTotal),
                    double(fillerUnpacked) / double(fillerPacked));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
