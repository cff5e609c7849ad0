// Whole pictures as files: our fixtures, each of which opens with the header it was
// written with and decodes to exactly its pixels, or fails where its damage makes
// it fail, saying so; and the real PIC pictures made by other programs, each of
// which opens with the header its manifest lists and decodes to its last line with
// every pixel in the range its coding allows (that part is skipped when the
// pictures are not there).
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "pic/colour_readers.h"
#include "pic/pic_fixture.h"
#include "support/corpus.h"
#include "support/fixture_pictures.h"

namespace {

struct CorpusEntry {
    std::string file;
    unsigned typeWord = 0;
    int machine = 0, mode = 0, depth = 0, width = 0, height = 0;
    std::size_t commentLength = 0;
};

// The rows of the manifest's table: file, source, path, commit, size, type word,
// machine, mode, depth, width, height, comment length, comment.
std::vector<CorpusEntry> readManifest(const std::string& directory) {
    std::vector<CorpusEntry> entries;
    std::ifstream manifest(directory + "/MANIFEST.md");
    std::string line;
    while (std::getline(manifest, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        std::string cell;
        while (std::getline(row, cell, '|')) {
            std::size_t first = cell.find_first_not_of(' ');
            std::size_t last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        // A leading '|' gives an empty first cell.
        if (cells.size() < 13 || cells[1].size() < 5 || cells[1].substr(cells[1].size() - 4) != ".pic") continue;
        CorpusEntry e;
        e.file = cells[1];
        e.typeWord = static_cast<unsigned>(std::stoul(cells[6], nullptr, 16));
        e.machine = std::stoi(cells[7]);
        e.mode = std::stoi(cells[8]);
        e.depth = std::stoi(cells[9]);
        e.width = std::stoi(cells[10]);
        e.height = std::stoi(cells[11]);
        e.commentLength = std::stoul(cells[12]);
        entries.push_back(e);
    }
    return entries;
}

// Checks every pixel as it is handed on: a palette pixel is its entry with its
// index, a direct-colour pixel has index 0 and the low bits its coding leaves.
struct CheckingSink {
    const PicImage* picture = nullptr;
    int lines = 0;
    int badPixels = 0;

    static void take(void* context, const PixelWord* line) {
        CheckingSink& sink = *static_cast<CheckingSink*>(context);
        const PicImage& picture = *sink.picture;
        for (int x = 0; x < picture.width; ++x) {
            PixelWord p = line[x];
            bool good = true;
            switch (picture.depth) {
                case 4:
                case 8: good = indexOf(p) < (1 << picture.depth) && p == palettePixel(picture, indexOf(p), picture.depth); break;
                case 15: good = indexOf(p) == 0 && ((redOf(p) | greenOf(p) | blueOf(p)) & 7) == 0; break;
                case 16: {
                    uint8_t low = redOf(p) & 7;
                    good = indexOf(p) == 0 && (low == 0 || low == 4) && (greenOf(p) & 7) == low && (blueOf(p) & 7) == low;
                    break;
                }
                default: good = indexOf(p) == 0; break;
            }
            if (!good) ++sink.badPixels;
        }
        ++sink.lines;
    }
};

class PicFixturesAndCorpus : public PicTestBase {};

TEST_F(PicFixturesAndCorpus, EveryPictureDecodesToItsLastLine) {
    for (const FixturePicture& f : fixturePictures()) {
        SCOPED_TRACE(f.name);
        output->clear();
        dir.write(f.name, f.bytes);
        PicResult opened = PicResult::refused;
        OpenedPicture picture = openPicFile(dir.file(f.name).c_str(), openOptions(), opened);
        EXPECT_EQ(opened, f.opened);
        if (!picture) {
            EXPECT_NE(printed(), "") << "a refused picture is told";
            continue;
        }
        const PicPicture& written = f.picture;
        EXPECT_EQ(picture->typeWord, written.typeWord);
        EXPECT_EQ(picture->machine, written.typeWord & 0x0F);
        EXPECT_EQ(picture->mode, (written.typeWord >> 4) & 0x0F);
        // Two pixels a code are two 256-colour pixels.
        EXPECT_EQ(picture->depth, (written.typeWord & 0xFF) == 0x21 ? 8 : written.depth);
        EXPECT_EQ(picture->width, written.width);
        EXPECT_EQ(picture->height, written.height);
        EXPECT_EQ(picture->comment.size(), written.comment.size());
        LineSink sink;
        EXPECT_EQ(decode(*picture, sink), f.decoded);
        if (f.converts() && f.whole()) {
            EXPECT_EQ(sink.lines, expectedLines(written, f.damage));
        } else if (f.converts()) {
            EXPECT_EQ(sink.lines.size(), expectedLines(written).size());
        }
        EXPECT_EQ(printed() != "", f.told) << printed();
        if (!f.told) {
            EXPECT_EQ(picture->in.overruns, 0);
        }
        closePic(std::move(picture));
    }

    std::string directory = corpusDirectory();
    const std::vector<std::string> pictures = corpusPicturesOrNote();
    if (directory.empty()) return;
    std::vector<CorpusEntry> entries = readManifest(directory);
    ASSERT_FALSE(entries.empty());
    std::set<std::string> listed, present;
    for (const CorpusEntry& e : entries) listed.insert(e.file);
    for (const std::string& path : pictures) present.insert(std::filesystem::path(path).filename().string());
    EXPECT_EQ(listed, present) << "every picture is in the manifest";
    for (const CorpusEntry& e : entries) {
        SCOPED_TRACE(e.file);
        output->clear();
        PicResult opened = PicResult::refused;
        OpenedPicture picture = openPicFile((directory + "/" + e.file).c_str(), openOptions(), opened);
        ASSERT_TRUE(picture);
        EXPECT_EQ(opened, PicResult::ok);
        EXPECT_EQ(picture->typeWord, e.typeWord);
        EXPECT_EQ(picture->machine, e.machine);
        EXPECT_EQ(picture->mode, e.mode);
        EXPECT_EQ(picture->depth, e.depth);
        EXPECT_EQ(picture->width, e.width);
        EXPECT_EQ(picture->height, e.height);
        EXPECT_EQ(picture->comment.size(), e.commentLength);
        CheckingSink sink;
        sink.picture = picture.picture.get();
        PicResult decoded = PicResult::ok;
        while (const PixelWord* line = decodeNextLine(*picture, decoded)) CheckingSink::take(&sink, line);
        EXPECT_EQ(decoded, PicResult::ok);
        EXPECT_EQ(sink.lines, e.height);
        EXPECT_EQ(sink.badPixels, 0);
        EXPECT_EQ(picture->in.overruns, 0) << "the data ends before the picture does";
        EXPECT_EQ(printed(), "");
        closePic(std::move(picture));
    }
}

}  // namespace
