// The TIFF writer: the fixed directory in both byte orders and at every depth, the
// value area and colour map, the packing of lines, and the odd 16-colour width.
#include "writers/tiff_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/program_events.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "writers/writer_test_support.h"

namespace {

using namespace writertest;

// One directory entry as readLayout decodes it. `value` is either the value itself or, when the
// data does not fit in four bytes, the file offset where it lies: three SHORTs of BitsPerSample
// give 222 here, not 8. For entries that are not a SHORT of count 1, `filler` keeps its 0, so a
// check over every field only bites on those SHORTs.
struct TiffField {
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0;  // a SHORT of count 1 read as 16 bits, anything else as 32
    uint32_t filler = 0;  // the two bytes after a SHORT of count 1
};

// The directory of a written file, read with the file's own byte order.
struct TiffLayout {
    bool bigEndian = false;
    // File order with repeats kept, which the map below loses: there a later entry with the same
    // tag replaces the earlier one.
    std::vector<uint16_t> tags;
    // Indexing a tag that is not there inserts a zeroed entry, so a test for presence has to use
    // count() before the tag is ever indexed.
    std::map<uint16_t, TiffField> fields;
    uint32_t nextDirectory = 0;
    std::size_t directoryEnd = 0;  // the first byte after the next-directory offset

    // Both getters depend on `bigEndian`, so it must be set before the first read.
    uint32_t get16(const std::string& b, std::size_t o) const { return bigEndian ? be16(b, o) : le16(b, o); }
    uint32_t get32(const std::string& b, std::size_t o) const { return bigEndian ? be32(b, o) : le32(b, o); }
};

TiffLayout readLayout(const std::string& file) {
    TiffLayout layout;
    // Anything but "MM" is read as little-endian; the mark itself is left for the test to check.
    layout.bigEndian = file.substr(0, 2) == "MM";
    uint32_t directory = layout.get32(file, 4);
    uint32_t count = layout.get16(file, directory);
    for (uint32_t i = 0; i < count; ++i) {
        // Entries are 12 bytes each and follow the two-byte count: with the directory at 8, entry
        // 0 starts at 10 and entry 1 at 22.
        std::size_t entry = directory + 2 + 12 * i;
        uint16_t tag = static_cast<uint16_t>(layout.get16(file, entry));
        TiffField field;
        field.type = static_cast<uint16_t>(layout.get16(file, entry + 2));
        field.count = layout.get32(file, entry + 4);
        // A single SHORT sits in the first two bytes of the value field in both byte orders. Read
        // as 32 bits, a big-endian 640 (02 80 00 00) would come out as 41943040.
        if (field.type == 3 && field.count == 1) {
            field.value = layout.get16(file, entry + 8);
            field.filler = layout.get16(file, entry + 10);
        } else {
            field.value = layout.get32(file, entry + 8);
        }
        layout.tags.push_back(tag);
        layout.fields[tag] = field;
    }
    layout.nextDirectory = layout.get32(file, directory + 2 + 12 * count);
    // Count, entries and the four-byte next offset: 15 entries from offset 8 end at 8 + 2 + 180 +
    // 4 = 194.
    layout.directoryEnd = directory + 2 + 12 * count + 4;
    return layout;
}

// The bytes of one line as the strip stores it, made from the pixel words.
std::string packedLine(const std::vector<PixelWord>& line, int depth, int storedWidth) {
    std::string bytes;
    for (int x = 0; x < storedWidth; ++x) {
        // Columns past the end of the line count as pixel 0, which is how the padding column of an
        // odd 16-colour width gets its expected value.
        PixelWord p = x < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(x)] : 0;
        if (depth == 24) {
            bytes += static_cast<char>(redOf(p));
            bytes += static_cast<char>(greenOf(p));
            bytes += static_cast<char>(blueOf(p));
        } else if (depth == 8) {
            bytes += static_cast<char>(indexOf(p));
        } else if (x % 2 == 0) {
            // An even column opens a new byte with its index in the high nibble, and the odd
            // column after it fills the low one: indices 5 and 10 give 0x5A. An odd column always
            // has an even one before it, so bytes.back() exists.
            bytes += static_cast<char>((indexOf(p) & 0x0F) << 4);
        } else {
            bytes.back() = static_cast<char>(bytes.back() | (indexOf(p) & 0x0F));
        }
    }
    return bytes;
}

// Writes a picture of test lines and gives the committed file; every line and the
// close must succeed.
std::string writeTiff(const TempDir& dir, WriterSetup args, int colours = 256) {
    std::string name = dir.file("OUT.TIF");
    // The target holds only a pointer into `name`, so the string has to live until the writer is
    // closed. `args` is a copy, so the caller's setup keeps its own name.
    args.target.name = name.c_str();
    std::unique_ptr<TiffWriter> writer = openTyped<openTiff>(args);
    // ASSERT_NE cannot be used in a function that returns a value, hence the EXPECT and the
    // explicit return of an empty string.
    EXPECT_NE(writer, nullptr);
    if (!writer) return {};
    for (int y = 0; y < args.rows.height; ++y)
        EXPECT_TRUE(writeTiffLine(*writer, testLine(args.rows.width, y, colours).data())) << "line " << y;
    // Closing consumes the writer, and the file is read only after that, so the callers see the
    // committed output.
    EXPECT_EQ(closeTiff(std::move(writer)), OutputResult::done);
    return dir.read("OUT.TIF");
}

// `entries` and `stripOffset` move with the colour map: it adds one entry and 6 bytes per colour
// from offset 256. For 256 colours that ends at 256 + 1536 = 1792, where the pixels start; for 16
// colours it ends at 352 and zeros fill up to 512.
struct DirectoryCase {
    int16_t depth;
    bool motorola;
    bool palette;
    int entries;
    uint32_t stripOffset;
};

// Each case writes a 6 x 3 picture, decodes its directory with readLayout, then walks the file
// from front to back: header, entries, zero gap, value area, colour map, pixels. Between them the
// checks leave no stretch after the directory untested.
TEST(TiffWriter, DirectoryValuesAndPixelsAtEveryDepth) {
    const DirectoryCase cases[] = {
        {24, false, false, 15, 256},  // RGB with NewSubfileType
        {24, true, false, 14, 256},   // MM leaves NewSubfileType out
        {8, false, true, 16, 1792},   // 256 colours: ColorMap and NewSubfileType
        {8, true, true, 15, 1792},
        {4, false, true, 15, 512},    // 16 colours never have NewSubfileType
        {4, true, true, 15, 512},
        {8, false, false, 15, 256},   // greyscale: no ColorMap
        {8, true, false, 14, 256},
        {4, false, false, 14, 256},
        {4, true, false, 14, 256},
    };
    const int width = 6, height = 3;
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + (c.motorola ? " MM" : " II") +
                     (c.palette ? " palette" : " grey"));
        // 256 for depths 24 and 8, 16 for depth 4. It bounds the test lines' indices, the palette
        // size and the expected MaxSampleValue.
        int colours = c.depth == 24 ? 256 : 1 << c.depth;
        std::vector<uint8_t> palette = testPalette(colours);
        TempDir dir;
        WriterSetup args;
        args.rows.depth = c.depth;
        args.rows.width = width;
        args.rows.height = height;
        // The two resolutions differ so that swapped axes would show in the 24-bit cases.
        args.facts.dpiX = 150;
        args.facts.dpiY = 200;
        // A null palette is what makes the 8-bit and 4-bit cases greyscale.
        args.rows.palette = c.palette ? palette.data() : nullptr;
        args.target.tiffMotorola = c.motorola;
        std::string file = writeTiff(dir, args, colours);
        TiffLayout t = readLayout(file);

        EXPECT_EQ(file.substr(0, 2), c.motorola ? "MM" : "II");  // byte-order mark
        EXPECT_EQ(t.get16(file, 2), 42u);                          // version
        EXPECT_EQ(t.get32(file, 4), 8u);                           // directory offset
        ASSERT_EQ(static_cast<int>(t.tags.size()), c.entries);
        // Strictly ascending, as TIFF requires of directory entries; this also rules out a
        // repeated tag.
        for (std::size_t i = 1; i < t.tags.size(); ++i) EXPECT_LT(t.tags[i - 1], t.tags[i]);
        EXPECT_EQ(t.nextDirectory, 0u);
        for (const auto& [tag, field] : t.fields) EXPECT_EQ(field.filler, 0u) << "tag " << tag;

        bool rgb = c.depth == 24;
        EXPECT_EQ(t.fields.count(254), !c.motorola && c.depth != 4 ? 1u : 0u);  // NewSubfileType
        EXPECT_EQ(t.fields[256].value, static_cast<uint32_t>(width));           // ImageWidth
        EXPECT_EQ(t.fields[257].value, static_cast<uint32_t>(height));          // ImageLength
        EXPECT_EQ(t.fields[259].value, 1u);                                     // Compression: none
        EXPECT_EQ(t.fields[262].value, rgb ? 2u : c.palette ? 3u : 1u);         // PhotometricInterpretation
        EXPECT_EQ(t.fields[266].value, 1u);                                     // FillOrder
        EXPECT_EQ(t.fields[273].type, 4u);                                      // StripOffsets is a LONG
        EXPECT_EQ(t.fields[273].value, c.stripOffset);
        EXPECT_EQ(t.fields[277].value, rgb ? 3u : 1u);                          // SamplesPerPixel
        EXPECT_EQ(t.fields[282].type, 5u);                                      // XResolution: RATIONAL
        // A RATIONAL takes eight bytes, so the entry holds an offset: X lies at 240 and Y right
        // after it at 248.
        EXPECT_EQ(t.fields[282].value, 240u);
        EXPECT_EQ(t.fields[283].value, 248u);                                   // YResolution
        EXPECT_EQ(t.fields[284].value, 1u);                                     // PlanarConfiguration
        EXPECT_EQ(t.fields[296].value, 2u);                                     // ResolutionUnit: inch
        EXPECT_EQ(t.fields.count(278) + t.fields.count(279), 0u);  // no RowsPerStrip, no StripByteCounts

        // With RGB, three groups of three SHORTs come before the resolutions, at 222, 228 and 234.
        // Otherwise those values fit in their entries, and the zeros run on to 240.
        std::size_t valueArea = rgb ? 222 : 240;
        for (std::size_t o = t.directoryEnd; o < valueArea; ++o) ASSERT_EQ(byteAt(file, o), 0u) << "offset " << o;
        if (rgb) {
            EXPECT_EQ(t.fields[258].count, 3u);  // BitsPerSample at 222
            EXPECT_EQ(t.fields[258].value, 222u);
            EXPECT_EQ(t.fields[280].value, 228u);  // MinSampleValue
            EXPECT_EQ(t.fields[281].value, 234u);  // MaxSampleValue
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(t.get16(file, 222 + 2 * i), 8u);
                EXPECT_EQ(t.get16(file, 228 + 2 * i), 0u);
                EXPECT_EQ(t.get16(file, 234 + 2 * i), 255u);
            }
        } else {
            EXPECT_EQ(t.fields[258].value, static_cast<uint32_t>(c.depth));
            EXPECT_EQ(t.fields[280].value, 0u);
            EXPECT_EQ(t.fields[281].value, static_cast<uint32_t>(colours - 1));
        }
        // 24-bit pictures state the resolution they were given, palette depths 75 dpi.
        EXPECT_EQ(t.get32(file, 240), rgb ? 150u : 75u);
        // The denominators are 1, so the numerators are the dpi as they stand.
        EXPECT_EQ(t.get32(file, 244), 1u);
        EXPECT_EQ(t.get32(file, 248), rgb ? 200u : 75u);
        EXPECT_EQ(t.get32(file, 252), 1u);

        if (!rgb && c.palette) {
            EXPECT_EQ(t.fields[320].count, static_cast<uint32_t>(3 * colours));  // ColorMap
            EXPECT_EQ(t.fields[320].value, 256u);
            // The map holds all reds, then all greens, then all blues, while the palette is
            // interleaved. With 16 colours, the green of entry 2 is at 256 + 2 * (16 + 2) = 292
            // and comes from palette[7].
            for (int component = 0; component < 3; ++component)
                for (int i = 0; i < colours; ++i)
                    ASSERT_EQ(t.get16(file, 256 + 2 * (component * colours + i)),
                              palette[static_cast<std::size_t>(i * 3 + component)] * 257u)
                        << "component " << component << " entry " << i;
            // Covers offsets 352 to 511 with 16 colours; with 256 colours the map ends exactly at
            // the strip and the loop does not run.
            for (std::size_t o = 256 + 6 * colours; o < c.stripOffset; ++o) ASSERT_EQ(byteAt(file, o), 0u);
        } else {
            EXPECT_EQ(t.fields.count(320), 0u);
        }

        // Three lines of 18, 6 or 3 bytes at depths 24, 8 and 4. Comparing the size and the whole
        // tail shows that nothing pads the lines or follows the last one.
        std::string pixels;
        for (int y = 0; y < height; ++y) pixels += packedLine(testLine(width, y, colours), c.depth, width);
        EXPECT_EQ(file.size(), c.stripOffset + pixels.size());
        EXPECT_EQ(file.substr(c.stripOffset), pixels);
    }
}

// Compares literal bytes, independent of the readLayout decoder. The resolution is not set here,
// so the expected 100 rests on the WriterSetup default.
TEST(TiffWriter, RgbPrefixesAndValueAreaBytes) {
    // A 640 x 400 24-bit picture at 100 dpi.
    struct Case {
        bool motorola;
        std::size_t offset;
        const char* bytes;
    };
    const Case cases[] = {
        // II: header, 15 entries, NewSubfileType LONG 1 0, ImageWidth SHORT 1 640.
        {false, 0, "49 49 2A 00 08 00 00 00  0F 00  FE 00 04 00 01 00 00 00 00 00 00 00  00 01 03 00 01 00 00 00 80 02 00 00"},
        // MM: header, 14 entries, ImageWidth SHORT 1 640 with its value in the first two bytes.
        {true, 0, "4D 4D 00 2A 00 00 00 08  00 0E  01 00 00 03 00 00 00 01 02 80 00 00"},
        // MM value area: BitsPerSample, MinSampleValue, MaxSampleValue, 100/1, 100/1.
        {true, 222, "00 08 00 08 00 08  00 00 00 00 00 00  00 FF 00 FF 00 FF  00 00 00 64 00 00 00 01  00 00 00 64 00 00 00 01"},
        // II value area, the same values least significant byte first.
        {false, 222, "08 00 08 00 08 00  00 00 00 00 00 00  FF 00 FF 00 FF 00  64 00 00 00 01 00 00 00  64 00 00 00 01 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.motorola ? "MM" : "II") + " at " + std::to_string(c.offset));
        TempDir dir;
        WriterSetup args;
        args.rows.depth = 24;
        args.rows.width = 640;
        args.rows.height = 400;
        args.target.tiffMotorola = c.motorola;
        std::string file = writeTiff(dir, args);
        std::string expected = hexBytes(c.bytes);
        EXPECT_EQ(file.substr(c.offset, expected.size()), expected);
        EXPECT_EQ(file.size(), 768256u);  // 256 + 400 lines of 1920 bytes
        // 8 + 2 + 14 * 12 + 4 = 182; the NewSubfileType entry adds 12 bytes in the II file. From
        // there to 222 all bytes are zero.
        std::size_t directoryEnd = c.motorola ? 182 : 194;
        EXPECT_EQ(file.substr(directoryEnd, 222 - directoryEnd), std::string(222 - directoryEnd, '\0'));
    }
}

// Two pixels share a byte, so width 641 is stored as 642 columns in 321 bytes, and the directory
// states 642. Even widths must stay as they are and print nothing.
TEST(TiffWriter, OddSixteenColourWidthIsMadeEven) {
    struct Case {
        int16_t width;
        bool message;
        uint32_t storedWidth;
        std::size_t bytesPerLine;
    };
    const Case cases[] = {
        {641, true, 642, 321},
        {640, false, 640, 320},
        {1, true, 2, 1},
    };
    const std::string oddWidth = toCp932("16色TIFFで横幅が奇数なので誤変換します(横幅を強制的に偶数化)\n");
    std::vector<uint8_t> palette = testPalette(16);
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        TempDir dir;
        WriterSetup args;
        args.rows.depth = 4;
        args.rows.width = c.width;
        args.rows.height = 2;
        args.rows.palette = palette.data();
        args.events = programEvents();
        // Set up before the writer is opened, so that the message is caught.
        CapturedOutput out;
        std::string file = writeTiff(dir, args, 16);
        EXPECT_EQ(out.text(), c.message ? oddWidth : "");
        TiffLayout t = readLayout(file);
        EXPECT_EQ(t.fields[256].value, c.storedWidth);  // ImageWidth
        // An ASSERT, because substr below would throw on a file too short to reach the second
        // line. Width 641 gives 512 + 642 = 1154 bytes.
        ASSERT_EQ(file.size(), 512 + 2 * c.bytesPerLine);
        for (int y = 0; y < 2; ++y) {
            std::string line = file.substr(512 + y * c.bytesPerLine, c.bytesPerLine);
            // The line is made with the original width and packed to the stored one, so packedLine
            // supplies the extra 0.
            EXPECT_EQ(line, packedLine(testLine(c.width, y, 16), 4, static_cast<int>(c.storedWidth)));
            // The added column stands for no pixel: its nibble is 0.
            if (c.message) {
                // Checked only for padded lines; at width 640 the low nibble of the last byte
                // belongs to a real pixel.
                EXPECT_EQ(static_cast<uint8_t>(line.back()) & 0x0F, 0);
            }
        }
    }
}

// Multiplying by 257 repeats the byte: 128 becomes 0x8080 = 32896 and 255 becomes 65535, so the
// full range is reached.
TEST(TiffWriter, ColourMapRepeatsEachComponentByte) {
    // Palette entry 3 is (255, 0, 128); each map value is the byte in both halves.
    std::vector<uint8_t> palette = testPalette(256);
    // Three bytes per entry, so entry 3 starts at index 9.
    palette[9] = 255;
    palette[10] = 0;
    palette[11] = 128;
    for (bool motorola : {false, true}) {
        TempDir dir;
        WriterSetup args;
        args.rows.depth = 8;
        args.rows.width = 2;
        args.rows.height = 1;
        args.rows.palette = palette.data();
        args.target.tiffMotorola = motorola;
        std::string file = writeTiff(dir, args);
        TiffLayout t = readLayout(file);
        EXPECT_EQ(t.get16(file, 256 + 2 * 3), 65535u);          // red of entry 3
        // Each component takes 256 * 2 = 512 bytes, so green starts 512 and blue 1024 bytes after
        // red.
        EXPECT_EQ(t.get16(file, 256 + 512 + 2 * 3), 0u);        // green
        EXPECT_EQ(t.get16(file, 256 + 1024 + 2 * 3), 32896u);   // blue
    }
}

}  // namespace
