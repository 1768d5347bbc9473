// In-memory D88 image builder for tests and the sample image.
#include "tests/d88_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fixture {

// The bytes a file has on an undamaged standard disk, made without building the disk. Whole
// sectors are joined and then cut: a length of 300 joins two sectors, 512 bytes, and keeps 300. A
// length of 0 gives an empty result.
Bytes standardRun(int tag, int track, int r, int length)
{
    Bytes out;
    while (int(out.size()) < length) {
        const Bytes sector = sectorData(tag, track, r, 256);
        out.insert(out.end(), sector.begin(), sector.end());
        stepToNextSector(track, r);
    }
    out.resize(size_t(length));
    return out;
}

Bytes sectorData(int tag, int track, int r, size_t size)
{
    Bytes data(size);
    // The sum is kept modulo 256: with tag 1, track 0 and R 1, byte 3 is 21 + 0 + 29 + 101 = 151.
    for (size_t k = 0; k < size; ++k)
        data[k] = uint8_t(k * 7 + size_t(track) * 13 + size_t(r) * 29 + size_t(tag) * 101);
    // The first three bytes name the sector outright, since sums for different sectors can
    // coincide. The size checks allow sectors shorter than that.
    if (size > 0)
        data[0] = uint8_t(tag);
    if (size > 1)
        data[1] = uint8_t(track);
    if (size > 2)
        data[2] = uint8_t(r);
    return data;
}

// Also lengthens, with zeros. Disk::bytes states the new size in the sector's header unless
// setDataSizeField has fixed another.
Sector& Sector::truncateTo(size_t size)
{
    data.resize(size);
    return *this;
}

// Changes what the header claims and not the data, so that the two can disagree.
Sector& Sector::setDataSizeField(int32_t size)
{
    dataSizeField = size;
    return *this;
}

Sector& Sector::setCount(int32_t sectors)
{
    count = sectors;
    return *this;
}

Sector& Sector::setStatus(uint8_t value)
{
    status = value;
    return *this;
}

Sector& Sector::setDeleted(uint8_t value)
{
    deleted = value;
    return *this;
}

// Gives the first sector with this R. The reference points into the vector, so adding, removing or
// reordering sectors ends its validity.
Sector& Track::sector(int r)
{
    for (Sector& s : sectors)
        if (s.r == r)
            return s;
    throw std::out_of_range("no sector with R " + std::to_string(r));
}

// Removes the first match alone. The other sectors keep their count field, so they still state the
// old number unless setCount follows.
Track& Track::remove(int r)
{
    for (auto it = sectors.begin(); it != sectors.end(); ++it)
        if (it->r == r) {
            sectors.erase(it);
            return *this;
        }
    throw std::out_of_range("no sector with R " + std::to_string(r));
}

Track& Track::add(const Sector& sector)
{
    sectors.push_back(sector);
    return *this;
}

Track& Track::setCount(int32_t count)
{
    for (Sector& s : sectors)
        s.count = count;
    return *this;
}

// Builds the new list from copies: an R left out of rs is dropped and one named twice is doubled.
// An unknown R throws before the track is changed.
Track& Track::reorder(const std::vector<int>& rs)
{
    std::vector<Sector> reordered;
    for (int r : rs)
        reordered.push_back(sector(r));
    sectors = reordered;
    return *this;
}

std::vector<Sector> endlessRecords(int count)
{
    std::vector<Sector> records(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        records[size_t(k)].c = 0xEE;
        // Wraps after 255, so record 256 has R 0 again. The count must not be negative, as it
        // becomes the vector's size.
        records[size_t(k)].r = uint8_t(k);
        records[size_t(k)].count = 0xFFFF;
    }
    return records;
}

Disk Disk::standard2D(int tag, int cylinders)
{
    Disk disk;
    // A track's index is twice its cylinder plus its head, so index 43 is cylinder 21, head 1.
    // Size code 1 below stands for 256 bytes.
    for (int index = 0; index < 2 * cylinders; ++index) {
        Track& track = disk.tracks[index];
        for (int r = 1; r <= 16; ++r) {
            Sector s;
            s.c = uint8_t(index >> 1);
            s.h = uint8_t(index & 1);
            s.r = uint8_t(r);
            s.n = 1;
            s.count = 16;
            s.data = sectorData(tag, index, r, 256);
            track.sectors.push_back(s);
        }
    }
    return disk;
}

Disk Disk::blank()
{
    return Disk{};
}

Track& Disk::track(int index)
{
    // Creates an empty track if there is none with this index; Disk::bytes then gives it an offset
    // although it adds no bytes.
    return tracks[index];
}

Disk& Disk::signature(const char* text)
{
    // The text goes to bytes 1 to 17 of the first sector, hence the minimum of 18; byte 0 keeps
    // the tag. The text must have at least 17 bytes, and the disk a track 0 with R 1.
    Bytes& boot = track(0).sector(1).data;
    if (boot.size() < 18)
        boot.resize(18);
    std::memcpy(boot.data() + 1, text, 17);
    return *this;
}

Bytes Disk::bytes() const
{
    Bytes out(688, 0);
    // A longer name is cut to 17 bytes; after a shorter one the zeros remain.
    std::memcpy(out.data(), name.data(), std::min<size_t>(name.size(), 17));
    out[27] = media;

    std::vector<int> order = storeOrder;
    // Without a given order all tracks are stored. A given order stores the tracks it lists, and
    // at() throws if one of them does not exist.
    if (order.empty())
        for (const auto& entry : tracks)
            order.push_back(entry.first);
    for (int index : order) {
        const Track& track = tracks.at(index);
        // The table has 164 entries of 4 bytes from byte 32, which fills the header exactly: 32 +
        // 656 = 688. A track outside that range is stored without an offset. Offsets count from
        // the start of this disk, not of the image.
        if (index >= 0 && index < 164)
            putLe32(out.data() + 32 + 4 * index, int32_t(out.size()));
        for (const Sector& s : track.sectors) {
            uint8_t header[16] = {s.c, s.h, s.r, s.n, 0, 0, s.density, s.deleted, s.status};
            putLe16(header + 4, s.count);
            putLe16(header + 14, s.dataSizeField.value_or(int32_t(s.data.size())));
            out.insert(out.end(), header, header + 16);
            out.insert(out.end(), s.data.begin(), s.data.end());
        }
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    // Comes after the loop so that these values replace the true offsets. The keys must lie in 0
    // to 163, or the write misses the table.
    for (const auto& entry : trackOffsetField)
        putLe32(out.data() + 32 + 4 * entry.first, entry.second);
    // Done last, when the length is final: the stated size includes the trailer unless sizeField
    // overrides it.
    putLe32(out.data() + 28, sizeField.value_or(int32_t(out.size())));
    return out;
}

Bytes Disk::raw2D() const
{
    Bytes out;
    out.reserve(80 * 16 * 256);
    for (int index = 0; index < 80; ++index) {
        const auto track = tracks.find(index);
        // Sectors go out by cylinder, head and R, whatever their order in the track, since a raw
        // image has no headers to tell them apart. One that is lacking or not 256 bytes long
        // throws, because a gap would shift all that follows.
        for (int r = 1; r <= 16; ++r) {
            const Sector* found = nullptr;
            if (track != tracks.end())
                for (const Sector& s : track->second.sectors)
                    if (found == nullptr && s.c == index / 2 && s.h == index % 2 && s.r == r && s.n == 1)
                        found = &s;
            if (found == nullptr || found->data.size() != 256)
                throw std::runtime_error("a raw 2D image cannot store track " + std::to_string(index) + " R " +
                                         std::to_string(r) + " of this disk");
            out.insert(out.end(), found->data.begin(), found->data.end());
        }
    }
    return out;
}

Disk programDisk(int tag)
{
    Disk disk = Disk::standard2D(tag);
    disk.signature(kProgramSignature);
    return disk;
}

Disk dataDisk(int tag)
{
    Disk disk = Disk::standard2D(tag);
    disk.signature(kDataSignature);
    return disk;
}

// The disk is turned into bytes at once, so later changes to it do not reach the image. Disks lie
// end to end in the order they are added.
Image& Image::add(const Disk& disk)
{
    return append(disk.bytes());
}

Image& Image::append(const Bytes& raw)
{
    content.insert(content.end(), raw.begin(), raw.end());
    return *this;
}

void putLe16(uint8_t* p, int32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void putLe32(uint8_t* p, int32_t value)
{
    // Lowest byte first, so 348848, which is 0x000552B0, is stored as B0 52 05 00. The unsigned
    // copy keeps the shifts well defined for negative values.
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Paths are UTF-8: on Windows the streams open them through the wide interface.
void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    if (!f)
        throw std::runtime_error("cannot create " + path);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a write that fails late, as on a full disk, is seen by the
    // check below.
    f.close();
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path)
{
    std::ifstream f(std::filesystem::u8path(path), std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot open " + path);
    Bytes bytes;
    char chunk[65536];
    // The last, partial chunk makes read fail but leaves its length in gcount, so it is still
    // appended; the loop ends when nothing more was read.
    while (f.read(chunk, sizeof chunk) || f.gcount() > 0)
        bytes.insert(bytes.end(), chunk, chunk + f.gcount());
    return bytes;
}

std::string sectorRanges(const std::vector<std::array<int64_t, 3>>& sectors)
{
    std::string text;
    for (size_t k = 0; k < sectors.size(); ++k) {
        size_t end = k;
        // Extends the run while cylinder and head stay the same and R grows by one. {21,1,3},
        // {21,1,4}, {22,0,1} becomes "C21 H1 R3-R4, C22 H0 R1". The input is not sorted here, so
        // neighbours must already be adjacent.
        while (end + 1 < sectors.size() && sectors[end + 1][0] == sectors[k][0] && sectors[end + 1][1] == sectors[k][1] &&
               sectors[end + 1][2] == sectors[end][2] + 1)
            ++end;
        text += (text.empty() ? "" : ", ") + std::string("C") + std::to_string(sectors[k][0]) + " H" +
                std::to_string(sectors[k][1]) + " R" + std::to_string(sectors[k][2]);
        if (end > k)
            text += "-R" + std::to_string(sectors[end][2]);
        // Skips the sectors the range has covered; the loop's own step then moves to the next run.
        k = end;
    }
    return text;
}


}  // namespace fixture
