// The quantiser's benchmark: how near the pictures tovix-encode makes come to their
// input, against pngquant as the yardstick, and how long it takes.
//
//   tovix_quantise_bench [--pngquant PATH] [--runs N] [--md FILE]
//
// Pictures: a photo-like 256x256 and 512x512 (tests/encoder/synthetic_pictures.h)
// and every picture of ../shared/corpus/, decoded and taken as 24-bit colours. Each
// is fitted at 256 and at 16 colours (8 and 4 bits on the X68000, no dither) and at
// 15 bits, encoded, decoded again by the real decoder and set against the input: the
// PSNR of red, green and blue together. pngquant makes the same picture with
// `--posterize 3 --nofs --speed 1 N` (5 bits a component, no dither, its slowest and
// best search) from the same pixels written as an RGB PNG; its PNG is read back
// through our reader.
//
// Time: the 512x512 pictures (photo-like, and yumi_sample of the corpus) through
// `tovix-encode --depth 8` and through pngquant at 256 colours, whole runs as a user
// makes them, the median of N; and the quantiser alone in this process.
//
// The goals, which make the exit status 0: at 256 and 16 colours no PSNR more than
// 1.0 dB below pngquant's; the photo-like 256x256 at 15 bits at least 36 dB; the
// whole run at most twice pngquant's. Without pngquant (Debian: apt-get install
// pngquant) only the own figures are given, and the goals against it are not judged.
//
// pngquant is GPL: it is run as a separate program here and nowhere else, never
// linked and never needed by the build or the tests.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "encoder/colour_fit.h"
#include "encoder/decoded_picture.h"
#include "encoder/synthetic_pictures.h"
#include "platform/dos_file.h"
#include "readers/png_fixture.h"
#include "readers/raster_image.h"
#include "bench_runs.h"
#include "support/corpus.h"
#include "support/temp_dir.h"

#ifndef TOVIX_ENCODE_BINARY
#define TOVIX_ENCODE_BINARY "tovix-encode"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// PSNR in dB of red, green and blue against the input; infinite when they are equal.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

std::vector<uint8_t> rgbOf(const DecodedPicture& decoded) {
    std::vector<uint8_t> rgb;
    for (PixelWord p : decoded.pixels) rgb.insert(rgb.end(), {redOf(p), greenOf(p), blueOf(p)});
    return rgb;
}

// Our picture at a depth (and palette size), through the encoder and the decoder.
struct Ours {
    double psnr = -1;
    int colours = 0;
    double milliseconds = 0;  // the fitting alone
};

Ours ours(const Picture& picture, int depth) {
    ColourSource source;
    source.width = picture.width;
    source.height = picture.height;
    source.rgb = picture.rgb.data();
    FitRequest request;
    request.depth = depth;
    EncoderPicture encoded;
    Clock::time_point start = Clock::now();
    FitResult fit = fitColours(source, request, encoded);
    Ours result;
    result.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (fit.problem != FitProblem::none) return result;
    std::vector<uint8_t> file;
    if (encodePic(encoded, PicMetadata{}, file) != EncodeProblem::none) return result;
    DecodedPicture back = decodePicBytes(file);
    result.psnr = psnr(picture.rgb, rgbOf(back));
    result.colours = depth <= 8 ? static_cast<int>(encoded.palette.size()) : 0;
    return result;
}

void writeRgbPng(const Picture& picture, const fs::path& path) {
    PngContents contents;
    contents.width = picture.width;
    contents.height = picture.height;
    contents.samples = picture.rgb;
    std::vector<uint8_t> bytes = writePng(contents);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readPngRgb(const fs::path& path) {
    DosFilePtr file = dosOpen(path.c_str(), "rb");
    if (!file) return {};
    RasterImage image;
    if (readRaster(*file, image).problem != ReadProblem::none) return {};
    return image.rgb;
}

// pngquant's picture of `colours` colours: its PSNR, or -1 when it made none.
double pngquantPsnr(const std::string& pngquant, const Picture& picture, const fs::path& input, const fs::path& work,
                    int colours) {
    fs::path output = work / "quant.png";
    fs::remove(output);
    if (runProgram({pngquant, "--posterize", "3", "--nofs", "--speed", "1", "--force", "--output", output.string(),
                    std::to_string(colours), "--", input.string()}) != 0)
        return -1;
    return psnr(picture.rgb, readPngRgb(output));
}

std::string decibels(double value) {
    if (value < 0) return "-";
    if (std::isinf(value)) return "exact";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::vector<Picture> pictures() {
    std::vector<Picture> all;
    for (int side : {256, 512}) {
        SyntheticPicture photo = photoLike(side, side, 1);
        all.push_back({"photo-like " + std::to_string(side), side, side, photo.rgb});
    }
    for (const std::string& path : corpusPicturesOrNote()) {
        DecodedPicture decoded = decodePicFile(path);
        if (decoded.result != PicResult::ok || decoded.pixels.empty()) continue;
        all.push_back({fs::path(path).stem().string(), decoded.width, decoded.height, rgbOf(decoded)});
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pngquant = "pngquant", mdPath;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--pngquant" && i + 1 < argc) pngquant = argv[++i];
        else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--md" && i + 1 < argc) mdPath = argv[++i];
        else {
            std::fprintf(stderr, "usage: tovix_quantise_bench [--pngquant PATH] [--runs N] [--md FILE]\n");
            return 2;
        }
    }
    TempDir work;
    const fs::path dir = work.path();
    const bool havePngquant = runProgram({pngquant, "--version"}) == 0;
    std::ostringstream md;
    md << "# The quantiser against pngquant\n\n"
       << "Made by `tovix_quantise_bench` (bench/quantise_bench.cpp; pngquant installed for it alone with\n"
       << "`apt-get install pngquant`, run as a separate program):\n\n"
       << "    cmake --build build --target tovix_quantise_bench && ./build/tovix_quantise_bench --md bench/quantise_results.md\n\n"
       << "PSNR in dB of red, green and blue against the input (24-bit colours: the photo-like pictures of\n"
       << "tests/encoder/synthetic_pictures.h and the corpus pictures decoded), of ours at 256 and 16 colours\n"
       << "(8 and 4 bits on the X68000, palette in its 5 bits and intensity bit, no dither) through the encoder\n"
       << "and the decoder, and of `pngquant --posterize 3 --nofs --speed 1 N`; diff is ours less pngquant's\n"
       << "(the goal: never below -1.0). pngquant's posterized colours repeat their top bits (v x 8 + v / 4), where\n"
       << "the decoder gives v x 8, so on pictures already in the X68000's colours it cannot be exact. The last\n"
       << "column is the default 15-bit encoding (the goal: at least 36 dB on the photo-like 256x256).\n\n"
       << "| picture | size | 256: ours dB | pngquant dB | diff | 16: ours dB | pngquant dB | diff | 15 bits dB |\n"
       << "|---|---|---|---|---|---|---|---|---|\n";
    bool met = true;
    double worst = INFINITY;
    for (const Picture& picture : pictures()) {
        const fs::path input = dir / "input.png";
        writeRgbPng(picture, input);
        std::string cells[2][3];
        for (int k = 0; k < 2; ++k) {
            const int colours = k == 0 ? 256 : 16;
            Ours own = ours(picture, k == 0 ? 8 : 4);
            double theirs = havePngquant ? pngquantPsnr(pngquant, picture, input, dir, colours) : -1;
            cells[k][0] = decibels(own.psnr);
            cells[k][1] = decibels(theirs);
            cells[k][2] = "-";
            if (theirs >= 0 && own.psnr >= 0) {
                double diff = std::isinf(own.psnr) ? INFINITY : own.psnr - theirs;
                if (std::isinf(theirs) && !std::isinf(own.psnr)) diff = -INFINITY;
                char text[32];
                std::snprintf(text, sizeof text, "%+.2f", diff);
                cells[k][2] = std::isinf(diff) ? (diff > 0 ? "ours exact" : "MISS") : text;
                worst = std::min(worst, diff);
                if (diff < -1.0) met = false;
            }
        }
        Ours fifteen = ours(picture, 15);
        if (picture.name == "photo-like 256" && !(fifteen.psnr >= 36)) met = false;
        md << "| " << picture.name << " | " << picture.width << "x" << picture.height << " | " << cells[0][0] << " | "
           << cells[0][1] << " | " << cells[0][2] << " | " << cells[1][0] << " | " << cells[1][1] << " | "
           << cells[1][2] << " | " << decibels(fifteen.psnr) << " |\n";
        std::fprintf(stderr, "%s\n", picture.name.c_str());
    }

    md << "\nTime of the 512x512 pictures, whole runs as a user makes them, the median of " << runs
       << " (the goal: tovix-encode at most twice pngquant's time; pngquant uses several threads where it can):\n"
       << "\n| 512x512 picture | quantiser alone ms | tovix-encode --depth 8 ms | pngquant 256 ms | ratio |\n"
       << "|---|---|---|---|---|\n";
    for (const Picture& picture : pictures()) {
        if (picture.width != 512 || picture.height != 512 || (picture.name != "photo-like 512" && picture.name != "yumi_sample"))
            continue;
        const fs::path input = dir / "input.png", pic = dir / "out.pic", quant = dir / "quant.png";
        writeRgbPng(picture, input);
        std::vector<double> core, whole, theirs;
        for (int run = 0; run < runs; ++run) {
            core.push_back(ours(picture, 8).milliseconds);
            fs::remove(pic);
            double ms = 0;
            if (runProgram({TOVIX_ENCODE_BINARY, "--depth", "8", "-o", pic.string(), input.string()}, &ms) == 0)
                whole.push_back(ms);
            if (havePngquant) {
                fs::remove(quant);
                if (runProgram({pngquant, "--posterize", "3", "--nofs", "--speed", "1", "--force", "--output",
                                quant.string(), "256", "--", input.string()},
                               &ms) == 0)
                    theirs.push_back(ms);
            }
        }
        char line[256];
        double ratio = theirs.empty() ? 0 : median(whole) / median(theirs);
        std::snprintf(line, sizeof line, "| %s | %.1f | %.1f | %s | %s |\n", picture.name.c_str(), median(core),
                      median(whole), theirs.empty() ? "-" : std::to_string(static_cast<int>(median(theirs))).c_str(),
                      theirs.empty() ? "-" : (std::to_string(ratio).substr(0, 4) + "x").c_str());
        md << line;
        if (!theirs.empty() && ratio > 2.0) met = false;
    }
    if (!havePngquant) md << "\npngquant was not found: its columns are empty and the goals against it not judged.\n";
    else {
        char line[128];
        std::snprintf(line, sizeof line, "\nWorst difference against pngquant: %+.2f dB.\n", worst);
        md << line;
    }
    md << (met ? "\nEvery goal is met.\n" : "\nA goal is missed.\n");
    std::fputs(md.str().c_str(), stdout);
    if (!mdPath.empty()) std::ofstream(mdPath) << md.str();
    return met ? 0 : 1;
}
