// The encoder's benchmark on the corpus: each picture of ../shared/corpus is decoded
// with `tovix .png`, encoded back at its own depth and machine with its own comment,
// author and position by `tovix-encode`, checked pixel for pixel (`tovix .q0` of both
// files), and its size set against the original, which the period's encoders made.
// Then the time: tovix-encode on the PNG of a 512x512 15-bit picture against tovix
// decoding its PIC to Q0 (whole runs, as a user makes them), and the encoder's core
// against the decoder's core in this process.
//
//   tovix_encode_bench [--runs N] [--csv FILE] [--md FILE]
//
// The corpus pictures are read where they are; the scratch files go to a fresh
// directory under TMPDIR that is removed afterwards.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/sjis_utf8.h"
#include "encoder/colour_fit.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "bench_runs.h"
#include "support/corpus.h"
#include "support/opened_picture.h"
#include "support/temp_dir.h"

#ifndef TOVIX_ENCODE_BINARY
#define TOVIX_ENCODE_BINARY "tovix-encode"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Row {
    std::string name;
    int depth = 0;
    int width = 0;
    int height = 0;
    std::uintmax_t original = 0;
    std::uintmax_t ours = 0;
    bool pixelsSame = false;
};

// The header values of a PIC file through the decoder's own open.
OpenedPicture openHeader(const fs::path& path) {
    PicOpenOptions options;
    options.smallBuffer = true;
    PicResult result = PicResult::ok;
    return openPicFile(path.c_str(), options, result);
}

bool encodeBack(const fs::path& pic, const fs::path& work, Row& row) {
    OpenedPicture header = openHeader(pic);
    if (!header) return false;
    row.depth = header->depth;
    row.width = header->width;
    row.height = header->height;
    fs::path png = work / (row.name + ".png");
    fs::path ours = work / (row.name + ".pic");
    if (runProgram({TOVIX_BINARY, ".png", "-o" + png.string(), pic.string()}) != 0) return false;
    std::vector<std::string> args{TOVIX_ENCODE_BINARY, "--depth", std::to_string(header->depth), "--machine",
                                  header->machine == 15 ? "generic" : "x68k"};
    // What the original says of itself, so that both files carry the same texts.
    if (header->posX != 0 || header->posY != 0)
        args.insert(args.end(), {"--position", std::to_string(header->posX) + "," + std::to_string(header->posY)});
    args.insert(args.end(), {"--comment", utf8FromSjis(shownCommentOf(*header)), "--author", utf8FromSjis(header->author)});
    args.insert(args.end(), {"-o", ours.string(), png.string()});
    closePic(std::move(header));
    if (runProgram(args) != 0) return false;
    row.original = fs::file_size(pic);
    row.ours = fs::file_size(ours);
    fs::path q0a = work / "a.q0", q0b = work / "b.q0";
    runProgram({TOVIX_BINARY, ".q0", "-o" + q0a.string(), pic.string()});
    runProgram({TOVIX_BINARY, ".q0", "-o" + q0b.string(), ours.string()});
    row.pixelsSame = readFileBytes(q0a) == readFileBytes(q0b) && !readFileBytes(q0a).empty();
    return true;
}

// The decoder's core on a PIC file: open, every line, close.
double decodeCore(const fs::path& pic) {
    Clock::time_point start = Clock::now();
    PicOpenOptions options;
    PicResult result = PicResult::ok;
    OpenedPicture picture = openPicFile(pic.c_str(), options, result);
    std::vector<PixelWord> pixels;
    while (const PixelWord* line = decodeNextLine(*picture, result)) pixels.insert(pixels.end(), line, line + picture->width);
    closePic(std::move(picture));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The encoder's core on the same picture: colour fitting and encoding, from pixels
// in memory.
double encodeCore(const fs::path& pic, std::size_t& bytes) {
    PicOpenOptions options;
    PicResult result = PicResult::ok;
    OpenedPicture picture = openPicFile(pic.c_str(), options, result);
    std::vector<uint8_t> rgb;
    int width = picture->width, height = picture->height, depth = picture->depth;
    while (const PixelWord* line = decodeNextLine(*picture, result))
        for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {redOf(line[x]), greenOf(line[x]), blueOf(line[x])});
    closePic(std::move(picture));
    Clock::time_point start = Clock::now();
    ColourSource source;
    source.width = width;
    source.height = height;
    source.rgb = rgb.data();
    EncoderPicture encoded;
    FitRequest request;
    request.depth = depth;
    fitColours(source, request, encoded);
    std::vector<uint8_t> file;
    encodePic(encoded, PicMetadata{}, file);
    bytes = file.size();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    std::string csvPath, mdPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--csv") csvPath = argv[i + 1];
        else if (option == "--md") mdPath = argv[i + 1];
    }
    std::string corpus = corpusDirectory();
    if (corpus.empty()) {
        std::fprintf(stderr, "tovix_encode_bench: no corpus beside the source tree\n");
        return 1;
    }
    TempDir scratch;
    fs::path work = scratch.path();

    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.path().extension() == ".pic") pictures.push_back(entry.path());
    std::sort(pictures.begin(), pictures.end());

    std::vector<Row> rows;
    std::uintmax_t originals = 0, ours = 0;
    double worst = 0;
    bool allSame = true;
    for (const fs::path& pic : pictures) {
        Row row;
        row.name = pic.stem().string();
        if (!encodeBack(pic, work, row)) {
            std::fprintf(stderr, "tovix_encode_bench: %s could not be encoded back\n", row.name.c_str());
            allSame = false;
            continue;
        }
        originals += row.original;
        ours += row.ours;
        worst = std::max(worst, static_cast<double>(row.ours) / static_cast<double>(row.original));
        allSame = allSame && row.pixelsSame;
        rows.push_back(row);
    }

    // The time, on the 512x512 15-bit picture of the corpus.
    fs::path timed = fs::path(corpus) / "yumi_sample.pic";
    fs::path timedPng = work / "yumi_sample.png";
    std::vector<double> encodeRuns, decodeRuns, encodeCores, decodeCores;
    std::size_t coreBytes = 0;
    for (int i = 0; i <= runs; ++i) {
        double encodeMs = 0, decodeMs = 0;
        runProgram({TOVIX_ENCODE_BINARY, "--force", "-o", (work / "timed.pic").string(), timedPng.string()}, &encodeMs);
        runProgram({TOVIX_BINARY, ".q0", "-o" + (work / "timed.q0").string(), timed.string()}, &decodeMs);
        double e = encodeCore(timed, coreBytes), d = decodeCore(timed);
        if (i == 0) continue;  // the first run warms the caches
        encodeRuns.push_back(encodeMs);
        decodeRuns.push_back(decodeMs);
        encodeCores.push_back(e);
        decodeCores.push_back(d);
    }

    std::ostringstream csv, md;
    csv << "picture,depth,width,height,original_bytes,encoded_bytes,ratio,pixels_same\n";
    md << "| picture | depth | size | original | tovix-encode | ratio |\n|---|---|---|---|---|---|\n";
    char line[1024];
    for (const Row& row : rows) {
        double ratio = static_cast<double>(row.ours) / static_cast<double>(row.original);
        std::snprintf(line, sizeof line, "%s,%d,%d,%d,%ju,%ju,%.4f,%s\n", row.name.c_str(), row.depth, row.width,
                      row.height, row.original, row.ours, ratio, row.pixelsSame ? "yes" : "no");
        csv << line;
        std::snprintf(line, sizeof line, "| %s | %d | %dx%d | %ju | %ju | %.3f |\n", row.name.c_str(), row.depth,
                      row.width, row.height, row.original, row.ours, ratio);
        md << line;
    }
    double total = static_cast<double>(ours) / static_cast<double>(originals);
    std::snprintf(line, sizeof line, "| together | | | %ju | %ju | %.3f |\n", originals, ours, total);
    md << line;
    std::snprintf(line, sizeof line,
                  "\nLargest ratio %.3f; every picture decodes to the original's pixels: %s.\n\n"
                  "Time on yumi_sample (512x512, 15 bits), median of %d runs:\n\n"
                  "| what | encode | decode | encode / decode |\n|---|---|---|---|\n"
                  "| whole runs (tovix-encode of the PNG, tovix .q0 of the PIC) | %.2f ms | %.2f ms | %.1f |\n"
                  "| cores (fit and encode, open and decode, in memory) | %.2f ms | %.2f ms | %.1f |\n",
                  worst, allSame ? "yes" : "NO", runs, median(encodeRuns), median(decodeRuns),
                  median(encodeRuns) / median(decodeRuns), median(encodeCores), median(decodeCores),
                  median(encodeCores) / median(decodeCores));
    md << line;
    std::fputs(md.str().c_str(), stdout);
    if (!csvPath.empty()) std::ofstream(csvPath) << csv.str();
    if (!mdPath.empty()) std::ofstream(mdPath) << md.str();
    bool goals = allSame && ours <= originals && worst <= 1.05 && median(encodeRuns) <= 10 * median(decodeRuns);
    return goals ? 0 : 1;
}
