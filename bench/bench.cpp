// The conversion benchmark: it draws its pictures with the test encoder into a
// scratch directory, runs the built tovix binary on each of them for each output
// format as a user would (a fresh process, stdout to /dev/null, replacing the
// output of the run before), and sets the wall time against the I/O floor: the
// process tovix_floor, which removes its old file, reads the same PIC file and
// writes as many bytes as the conversion wrote in 64 KiB write calls, on the same
// file system. It also times the decoder alone, in a process of its own, per
// change point of the picture.
//
//   tovix_bench [--runs N] [--quick] [--csv FILE] [--dir DIR] [--keep] [--only TEXT] [TOVIX]
//   tovix_bench --startup [--runs N] [--dir DIR] [TOVIX]
//   tovix_bench --decode FILE [--runs N]
//
// --startup times the conversion of small pictures, where a run is mostly the
// process's start and end, against the floor in pairs (runStartup below). --decode
// decodes one file in this process, N times, and prints the best time: a run of it
// under a profiler counts the decoder's instructions.
//
// Each figure is the median of N runs (5 by default; up to 4N for pictures below
// 1024x1024) after one run that is not timed; the peak resident memory is the
// largest of the child's ru_maxrss. The pictures are drawn and decoded in child
// processes, so the benchmark itself stays small when it forks a conversion: a
// forked child starts with its parent's resident pages counted towards its peak.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "support/opened_picture.h"
#include "support/pic_encoder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct BenchOptions {
    std::string binary;      // the tovix to measure
    std::string floorBinary; // the floor process, tovix_floor beside this binary
    int runs = 5;            // timed runs per figure
    bool quick = false;      // pictures up to 1024x1024, formats Q0, BMP and TIFF
    std::string csvPath;     // also write the table here when not empty
    std::string directory;   // scratch directory; a fresh one under TMPDIR when empty
    bool keep = false;       // leave the pictures behind
    std::string only;        // measure only pictures whose kind or file name holds this
    bool startup = false;    // the start-up pairs in place of the table
    std::string decodeFile;  // decode this file alone in place of the table
};

// What a row of the format table adds to the plain conversion; png is a format of
// its own, set against plain BMP by its own targets.
enum class Variant { plain, widen, dither, png };

struct FormatCase {
    const char* label;
    std::vector<std::string> args;
    Variant variant;
    bool floorTarget;        // Q0, BMP and TIFF are held to the floor ratio
    bool inQuick;
};

const FormatCase kFormats[] = {
    {"Q0", {".q0"}, Variant::plain, true, true},
    {"BMP", {".bmp"}, Variant::plain, true, true},
    {"TIFF", {".tif"}, Variant::plain, true, true},
    {"PMT", {".pmt"}, Variant::plain, false, false},
    {"DJP", {".djp"}, Variant::plain, false, false},
    {"PNG", {".png"}, Variant::png, false, false},
    {"BMP -x", {".bmp", "-x"}, Variant::widen, false, false},
    {"BMP -m4", {".bmp", "-m4"}, Variant::dither, false, false},
};

// The widening the program applies to a picture of 13:9 pixels with -x (3 by default):
// the width grows by 4/3, rounded up.
constexpr int kWidenDivisor = 3;

int widenedWidth(int width) {
    int grown = width * (kWidenDivisor + 1);
    if (grown % kWidenDivisor != 0) grown += kWidenDivisor;
    return grown / kWidenDivisor;
}

const BenchPicture kPictures[] = {
    {BenchKind::cartoon, 512, 512, "CART512.PIC"},
    {BenchKind::photo, 512, 512, "PHOT512.PIC"},
    {BenchKind::photo15, 512, 512, "PH15512.PIC"},
    {BenchKind::x68k, 512, 512, "X68K512.PIC"},
    {BenchKind::palette4, 640, 400, "PAL4.PIC"},
    {BenchKind::cartoon, 1024, 1024, "CART1K.PIC"},
    {BenchKind::photo, 1024, 1024, "PHOT1K.PIC"},
    {BenchKind::photo15, 1024, 1024, "PH151K.PIC"},
    {BenchKind::cartoon, 2048, 2048, "CART2K.PIC"},
    {BenchKind::photo, 2048, 2048, "PHOT2K.PIC"},
    {BenchKind::cartoon, 4096, 4096, "CART4K.PIC"},
    {BenchKind::photo, 4096, 4096, "PHOT4K.PIC"},
};

bool widens(const BenchPicture& wanted) { return wanted.kind != BenchKind::palette4; }

// Runs of a few milliseconds scatter more, so pictures below 1024x1024 get up to four
// times the runs.
int runsFor(const BenchOptions& options, const BenchPicture& wanted) {
    long pixels = static_cast<long>(wanted.width) * wanted.height;
    long factor = std::clamp(1024L * 1024 / std::max(pixels, 1L), 1L, 4L);
    return options.runs * static_cast<int>(factor);
}

// What the drawing child reports back through its pipe.
struct PictureFacts {
    uint64_t fileBytes = 0;
    int64_t changePoints = 0;
    int64_t chainSteps = 0;
    int64_t cacheHits = 0;
    int64_t cacheMisses = 0;
    double drawMs = 0;
    int ok = 0;
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Draws, encodes and writes one picture in a child process and gives its facts.
PictureFacts makePicture(const BenchPicture& wanted, const std::string& path) {
    PictureFacts facts;
    int channel[2];
    if (::pipe(channel) != 0) return facts;
    pid_t pid = ::fork();
    if (pid < 0) return facts;
    if (pid == 0) {
        ::close(channel[0]);
        auto start = Clock::now();
        PicEncoding encoding = encodePic(drawBenchPicture(wanted));
        PictureFacts made;
        made.fileBytes = encoding.bytes.size();
        made.changePoints = encoding.stats.changePoints;
        made.chainSteps = encoding.stats.chainSteps;
        made.cacheHits = encoding.stats.cacheHits;
        made.cacheMisses = encoding.stats.cacheMisses;
        made.ok = writeFileBytes(path, encoding.bytes) ? 1 : 0;
        made.drawMs = millisecondsSince(start);
        ssize_t sent = ::write(channel[1], &made, sizeof made);
        _exit(sent == static_cast<ssize_t>(sizeof made) ? 0 : 1);
    }
    ::close(channel[1]);
    ssize_t got = ::read(channel[0], &facts, sizeof facts);
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof facts) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) facts.ok = 0;
    return facts;
}

struct ChildRun {
    int status = -1;         // exit status, or 128 + signal
    double ms = 0;
    long peakRssKiB = 0;
};

// Runs the program in the directory as a user would, stdin and stdout on /dev/null.
ChildRun runProgram(const std::string& binary, const std::vector<std::string>& args, const std::string& directory) {
    std::vector<char*> argv;
    std::string program = binary;
    argv.push_back(program.data());
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ChildRun run;
    auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::chdir(directory.c_str()) != 0) _exit(127);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.ms = millisecondsSince(start);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakRssKiB = usage.ru_maxrss;
    return run;
}

// The I/O floor: the floor process removes the file it wrote the time before, reads
// the whole input and writes the given number of bytes to a new file beside it in
// 64 KiB write calls, then closes it, as a conversion that replaces its target does
// at the least. It is timed as the program is, from the fork to the exit.
double ioFloorMs(const BenchOptions& options, const std::string& input, uint64_t outBytes,
                 const std::string& directory) {
    ChildRun run = runProgram(options.floorBinary, {input, "FLOOR.TMP", std::to_string(outBytes)}, directory);
    return run.status == 0 ? run.ms : -1;
}

// The decoder alone: the picture opened and decoded line by line into nothing, each
// round in a child process of its own, which starts with a heap as fresh as the
// program's (a round after another in one process would find the code map's pages
// already there); the best of a few rounds. Milliseconds, or -1 when it failed.
double decodeOnceMs(const std::string& path) {
    int channel[2];
    if (::pipe(channel) != 0) return -1;
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(channel[0]);
        auto start = Clock::now();
        PicResult result = PicResult::ok;
        OpenedPicture picture = openPicFile(path.c_str(), PicOpenOptions{}, result);
        if (picture) {
            while (decodeNextLine(*picture, result) != nullptr) {
            }
            closePic(std::move(picture));
        }
        double ms = result == PicResult::ok ? millisecondsSince(start) : -1;
        ssize_t sent = ::write(channel[1], &ms, sizeof ms);
        _exit(sent == static_cast<ssize_t>(sizeof ms) ? 0 : 1);
    }
    ::close(channel[1]);
    double ms = -1;
    if (::read(channel[0], &ms, sizeof ms) != static_cast<ssize_t>(sizeof ms)) ms = -1;
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double decodeAloneMs(const std::string& path, int rounds) {
    double best = -1;
    for (int i = 0; i < rounds; ++i) {
        double ms = decodeOnceMs(path);
        if (ms < 0) return -1;
        if (best < 0 || ms < best) best = ms;
    }
    return best;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::set<std::string> namesIn(const std::string& directory) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory, ignored)) names.insert(entry.path().filename());
    return names;
}

// Sums every file that is not in the list of those kept, and removes them when asked.
uint64_t outputsOf(const std::string& directory, const std::set<std::string>& kept, bool remove) {
    uint64_t bytes = 0;
    std::error_code ignored;
    for (const std::string& name : namesIn(directory)) {
        if (kept.count(name) != 0) continue;
        fs::path path = fs::path(directory) / name;
        if (fs::is_regular_file(path, ignored)) bytes += fs::file_size(path, ignored);
        if (remove) fs::remove_all(path, ignored);
    }
    return bytes;
}

struct Row {
    const BenchPicture* picture = nullptr;
    const FormatCase* format = nullptr;
    uint64_t picBytes = 0;
    uint64_t outBytes = 0;
    uint64_t outPixels = 0;
    int status = 0;
    double ms = 0;
    double floorMs = 0;
    long peakRssKiB = 0;
    double vsBmp = -1;       // time per output pixel against plain BMP, minus one; -1 when not measured
    double changePointsPerPixel = 0;
    double decodeMs = -1;    // the decoder alone, in process; -1 when not measured
    double decodeNsPerChangePoint = 0;
    std::string verdict;
};

constexpr double kMiB = 1024.0 * 1024.0;

double rssLimitMiB(const BenchPicture& wanted) {
    return static_cast<double>(wanted.width) * wanted.height / 2 / kMiB + 4;
}

// Photos of either depth are held to the photo targets.
bool isPhoto(BenchKind kind) { return kind == BenchKind::photo || kind == BenchKind::photo15; }

// Checks a measured row against the targets that apply to it. The floor ratio and the
// overhead of widening and dither are judged from 1024x1024 up: below that a run
// lasts a few milliseconds, of which process start-up is a good part.
std::string verdictOf(const Row& row) {
    if (row.status != 0) return "failed (status " + std::to_string(row.status) + ")";
    std::string misses;
    if (row.peakRssKiB / 1024.0 > rssLimitMiB(*row.picture)) misses += " RSS";
    bool large = static_cast<long>(row.picture->width) * row.picture->height >= 1024L * 1024;
    double ratio = row.floorMs > 0 ? row.ms / row.floorMs : 0;
    if (row.format->floorTarget && large) {
        if (row.picture->kind == BenchKind::cartoon && ratio > 1.6) misses += " ratio>1.6";
        if (isPhoto(row.picture->kind) && ratio > 4.0) misses += " ratio>4";
    }
    if (row.format->variant == Variant::png) {
        // PNG compresses: at most 1.5 times the BMP conversion's time for cartoons,
        // 2.5 times for photos.
        if (large && row.picture->kind == BenchKind::cartoon && row.vsBmp > 0.5) misses += " png>1.5x";
        if (large && isPhoto(row.picture->kind) && row.vsBmp > 1.5) misses += " png>2.5x";
    } else if (large && row.vsBmp > 0.30) {
        misses += " +30%";
    }
    return misses.empty() ? "ok" : "MISS" + misses;
}

void printHeader() {
    std::printf("%-9s %-9s %-8s %8s %8s %9s %8s %8s %8s %7s %9s %7s %7s  %s\n", "picture", "size", "format", "PIC MB",
                "out MB", "ms", "MP/s", "MB/s in", "RSS MiB", "limit", "floor ms", "ratio", "vs BMP", "target");
}

void printRow(const Row& row) {
    char size[24];
    std::snprintf(size, sizeof size, "%dx%d", row.picture->width, row.picture->height);
    const char* kind = kindName(row.picture->kind);
    if (row.status != 0) {
        std::printf("%-9s %-9s %-8s %8.2f %8s %9s %8s %8s %8s %7.2f %9s %7s %7s  %s\n", kind, size, row.format->label,
                    row.picBytes / 1e6, "-", "-", "-", "-", "-", rssLimitMiB(*row.picture), "-", "-", "-",
                    row.verdict.c_str());
        return;
    }
    double seconds = row.ms / 1000.0;
    double megapixels = static_cast<double>(row.picture->width) * row.picture->height / 1e6;
    char vs[16] = "-";
    if (row.vsBmp > -1) std::snprintf(vs, sizeof vs, "%+.0f%%", row.vsBmp * 100);
    std::printf("%-9s %-9s %-8s %8.2f %8.2f %9.1f %8.1f %8.1f %8.2f %7.2f %9.1f %7.2f %7s  %s\n", kind, size,
                row.format->label, row.picBytes / 1e6, row.outBytes / 1e6, row.ms, megapixels / seconds,
                row.picBytes / 1e6 / seconds, row.peakRssKiB / 1024.0, rssLimitMiB(*row.picture), row.floorMs,
                row.floorMs > 0 ? row.ms / row.floorMs : 0.0, vs, row.verdict.c_str());
    std::fflush(stdout);
}

void printCsvHeader(std::FILE* csv) {
    std::fprintf(csv,
                 "picture,width,height,format,pic_bytes,out_bytes,ms,mp_per_s,mb_per_s_in,peak_rss_mib,"
                 "rss_limit_mib,floor_ms,ratio,vs_bmp,target,change_points_per_pixel,decode_ms,decode_ns_per_change_point\n");
}

void printCsvRow(std::FILE* csv, const Row& row) {
    double seconds = row.ms / 1000.0;
    bool ran = row.status == 0 && seconds > 0;
    double megapixels = static_cast<double>(row.picture->width) * row.picture->height / 1e6;
    std::fprintf(csv, "%s,%d,%d,%s,%llu,%llu,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,", kindName(row.picture->kind),
                 row.picture->width, row.picture->height, row.format->label,
                 static_cast<unsigned long long>(row.picBytes), static_cast<unsigned long long>(row.outBytes),
                 row.ms, ran ? megapixels / seconds : 0.0, ran ? row.picBytes / 1e6 / seconds : 0.0,
                 row.peakRssKiB / 1024.0, rssLimitMiB(*row.picture), row.floorMs,
                 row.floorMs > 0 ? row.ms / row.floorMs : 0.0);
    if (row.vsBmp > -1) std::fprintf(csv, "%.4f", row.vsBmp);
    std::fprintf(csv, ",%s,%.4f,%.3f,%.2f\n", row.verdict.c_str(), row.changePointsPerPixel, row.decodeMs,
                 row.decodeNsPerChangePoint);
}

// Measures one picture in one format: one run that is not timed (it also finds the
// output size and whether the conversion works at all), then N runs of the program
// each followed by one run of the floor. Every timed run replaces the output of the
// run before (the program keeps the old one as its backup and frees the one before
// that), as the floor replaces its own file; the outputs go when the row is done.
Row measure(const BenchOptions& options, const BenchPicture& picture, const FormatCase& format,
            const std::string& directory, const std::set<std::string>& kept, uint64_t picBytes) {
    Row row;
    row.picture = &picture;
    row.format = &format;
    row.picBytes = picBytes;
    std::vector<std::string> args = format.args;
    args.push_back(picture.fileName);
    ChildRun first = runProgram(options.binary, args, directory);
    row.outBytes = outputsOf(directory, kept, false);
    row.status = first.status;
    if (first.status == 0 && row.outBytes == 0) row.status = -1;
    int outWidth = format.variant == Variant::widen ? widenedWidth(picture.width) : picture.width;
    row.outPixels = static_cast<uint64_t>(outWidth) * picture.height;
    if (row.status == 0) {
        std::vector<double> times, floors;
        // The floor's first run leaves the file that its timed runs replace.
        ioFloorMs(options, picture.fileName, row.outBytes, directory);
        row.peakRssKiB = first.peakRssKiB;
        for (int i = 0, runs = runsFor(options, picture); i < runs; ++i) {
            ChildRun run = runProgram(options.binary, args, directory);
            if (run.status != 0) {
                row.status = run.status;
                break;
            }
            times.push_back(run.ms);
            row.peakRssKiB = std::max(row.peakRssKiB, run.peakRssKiB);
            floors.push_back(ioFloorMs(options, picture.fileName, row.outBytes, directory));
        }
        row.ms = median(times);
        row.floorMs = median(floors);
    }
    outputsOf(directory, kept, true);
    return row;
}

[[noreturn]] void usage(int status) {
    std::fprintf(status == 0 ? stdout : stderr,
                 "usage: tovix_bench [--runs N] [--quick] [--csv FILE] [--dir DIR] [--keep] [--only TEXT] [TOVIX]\n"
                 "  --runs N     timed runs per figure, the median is shown (default 5)\n"
                 "  --quick      pictures up to 1024x1024, formats Q0, BMP and TIFF only\n"
                 "  --csv FILE   also write the table as CSV\n"
                 "  --dir DIR    scratch directory on the file system to measure (default: a new one in TMPDIR)\n"
                 "  --keep       leave the pictures in the scratch directory\n"
                 "  --only TEXT  only pictures whose kind or file name contains TEXT\n"
                 "  --startup    small pictures to BMP and PNG against the floor, in pairs\n"
                 "  --decode FILE  decode FILE in this process N times, print the best ms\n"
                 "  TOVIX        the program to measure (default: the tovix beside this binary)\n");
    std::exit(status);
}

BenchOptions parseOptions(int argc, char** argv) {
    BenchOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(2);
            return argv[++i];
        };
        if (arg == "--runs") {
            options.runs = std::atoi(value().c_str());
            if (options.runs < 1) usage(2);
        } else if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--csv") {
            options.csvPath = value();
        } else if (arg == "--dir") {
            options.directory = value();
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--only") {
            options.only = value();
        } else if (arg == "--startup") {
            options.startup = true;
        } else if (arg == "--decode") {
            options.decodeFile = value();
        } else if (arg == "--help" || arg == "-h") {
            usage(0);
        } else if (!arg.empty() && arg[0] == '-') {
            usage(2);
        } else {
            options.binary = arg;
        }
    }
    std::error_code ignored;
    fs::path here = fs::read_symlink("/proc/self/exe", ignored).parent_path();
    if (options.binary.empty()) options.binary = (here / "tovix").string();
    options.floorBinary = (here / "tovix_floor").string();
    return options;
}

bool selected(const BenchOptions& options, const BenchPicture& picture) {
    if (options.quick && static_cast<long>(picture.width) * picture.height > 1024L * 1024) return false;
    if (options.only.empty()) return true;
    return std::string(kindName(picture.kind)).find(options.only) != std::string::npos ||
           picture.fileName.find(options.only) != std::string::npos;
}

// Fills in, for the widening, dither and PNG rows, the time per output pixel against
// that of the plain BMP row of the same picture.
void compareWithBmp(std::vector<Row>& rows) {
    const Row* bmp = nullptr;
    for (Row& row : rows) {
        if (row.format->variant == Variant::plain && std::string(row.format->label) == "BMP") bmp = &row;
        if (row.format->variant == Variant::plain || bmp == nullptr || bmp->status != 0 || row.status != 0) continue;
        double perPixel = row.ms / static_cast<double>(row.outPixels);
        double bmpPerPixel = bmp->ms / static_cast<double>(bmp->outPixels);
        row.vsBmp = perPixel / bmpPerPixel - 1;
    }
}

// The decoder alone in this process: the file opened and decoded line by line into
// nothing, `rounds` times; the best time in milliseconds, or -1 when it failed.
double decodeHereMs(const std::string& path, int rounds) {
    double best = -1;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        PicResult result = PicResult::ok;
        OpenedPicture picture = openPicFile(path.c_str(), PicOpenOptions{}, result);
        if (!picture) return -1;
        while (decodeNextLine(*picture, result) != nullptr) {
        }
        closePic(std::move(picture));
        if (result != PicResult::ok) return -1;
        double ms = millisecondsSince(start);
        if (best < 0 || ms < best) best = ms;
    }
    return best;
}

// A picture of the start-up pairs: a file of the corpus, or one drawn by our encoder
// (so that the figures exist on a clone without the corpus).
struct StartupPicture {
    std::string label;
    std::string fileName;   // in the scratch directory
};

// One start-up case: the program converts the picture, then the floor writes as many
// bytes, in turn, `runs` times after one pair that is not counted; the ratio is taken
// pair by pair, so that a drift of the machine's speed moves both. With `replacing`
// every run replaces the output of the run before (the program keeps it as its
// backup and frees the one before, the floor removes its old file); without it both
// write a new file, the outputs being removed between the runs, untimed.
void startupCase(const BenchOptions& options, const StartupPicture& picture, const char* format, bool replacing,
                 const std::string& directory) {
    const std::set<std::string> kept = namesIn(directory);
    std::vector<double> ms, floorMs, ratios;
    uint64_t outBytes = 0;
    int status = 0;
    for (int i = -1; i < options.runs; ++i) {
        if (!replacing) outputsOf(directory, kept, true);
        ChildRun run = runProgram(options.binary, {format, picture.fileName}, directory);
        if (run.status != 0) status = run.status;
        if (outBytes == 0) {
            // The bytes of the output alone, its backup left out; the program gives an
            // upper-case name an upper-case extension.
            std::error_code ignored;
            std::string name = picture.fileName.substr(0, picture.fileName.rfind('.')) + format;
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            outBytes = fs::file_size(fs::path(directory) / name, ignored);
            if (ignored) outBytes = 0;
        }
        if (!replacing) ::unlink((directory + "/FLOOR.TMP").c_str());
        double floor = ioFloorMs(options, picture.fileName, outBytes, directory);
        if (i < 0) continue;
        ms.push_back(run.ms);
        floorMs.push_back(floor);
        if (floor > 0) ratios.push_back(run.ms / floor);
    }
    outputsOf(directory, kept, true);
    std::printf("%-24s %-5s %-9s %9llu %9.3f %9.3f %7.2f  %s\n", picture.label.c_str(), format + 1,
                replacing ? "replaced" : "new", static_cast<unsigned long long>(outBytes), median(ms), median(floorMs),
                median(ratios), status == 0 ? "" : ("failed (status " + std::to_string(status) + ")").c_str());
    std::fflush(stdout);
}

// The start-up pairs: small pictures to BMP and to PNG, each into a new output and
// over the output of the run before.
int runStartup(const BenchOptions& options, const std::string& directory) {
    std::vector<StartupPicture> pictures;
    const BenchPicture drawn{BenchKind::cartoon, 64, 64, "CART64.PIC"};
    if (makePicture(drawn, directory + "/" + drawn.fileName).ok == 0) {
        std::fprintf(stderr, "tovix_bench: cannot make %s\n", drawn.fileName.c_str());
        return 2;
    }
    pictures.push_back({"cartoon 64x64 (15-bit)", drawn.fileName});
    // The corpus's 65x65 8-bit picture, read in place through a link.
    const std::string corpusPicture = TOVIX_SOURCE_DIR "/../shared/corpus/kata_enemy.pic";
    if (::access(corpusPicture.c_str(), R_OK) == 0 &&
        ::symlink(corpusPicture.c_str(), (directory + "/ENEMY.PIC").c_str()) == 0) {
        pictures.push_back({"corpus 65x65 (8-bit)", "ENEMY.PIC"});
    } else {
        std::printf("note: no corpus picture at %s, its rows are skipped\n", corpusPicture.c_str());
    }
    std::printf("%-24s %-5s %-9s %9s %9s %9s %7s\n", "picture", "fmt", "output", "out bytes", "ms", "floor ms",
                "ratio");
    for (const StartupPicture& picture : pictures)
        for (const char* format : {".bmp", ".png"})
            for (bool replacing : {false, true}) startupCase(options, picture, format, replacing, directory);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions options = parseOptions(argc, argv);
    if (!options.decodeFile.empty()) {
        double ms = decodeHereMs(options.decodeFile, options.runs);
        if (ms < 0) {
            std::fprintf(stderr, "tovix_bench: cannot decode %s\n", options.decodeFile.c_str());
            return 2;
        }
        std::printf("%s: decoded in %.3f ms (best of %d)\n", options.decodeFile.c_str(), ms, options.runs);
        return 0;
    }
    for (const std::string& binary : {options.binary, options.floorBinary}) {
        if (::access(binary.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "tovix_bench: no program at %s\n", binary.c_str());
            return 2;
        }
    }
#ifndef __OPTIMIZE__
    std::fprintf(stderr, "tovix_bench: built without optimisation; build with -DCMAKE_BUILD_TYPE=Release to measure\n");
#endif

    bool ownDirectory = options.directory.empty();
    std::string directory = options.directory;
    if (ownDirectory) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tovix-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "tovix_bench: cannot make a scratch directory\n");
            return 2;
        }
        directory = pattern;
    } else {
        std::error_code ignored;
        fs::create_directories(directory, ignored);
    }
    directory = fs::absolute(directory).string();

    std::FILE* csv = nullptr;
    if (!options.csvPath.empty()) {
        csv = std::fopen(options.csvPath.c_str(), "w");
        if (csv == nullptr) {
            std::fprintf(stderr, "tovix_bench: cannot write %s\n", options.csvPath.c_str());
            return 2;
        }
        printCsvHeader(csv);
    }

    // Other work on the machine shows in every figure; the load average says how much.
    double load = -1;
    if (std::FILE* loadFile = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(loadFile, "%lf", &load) != 1) load = -1;
        std::fclose(loadFile);
    }
    std::printf("tovix_bench: %s, median of %d runs (up to 4x for small pictures), scratch %s, load %.2f on %ld CPUs\n",
                options.binary.c_str(), options.runs, directory.c_str(), load, ::sysconf(_SC_NPROCESSORS_ONLN));
    // The cost of a run that converts nothing: a picture name that matches no file.
    std::vector<double> idle;
    long idleRss = 0;
    for (int i = 0; i < options.runs; ++i) {
        ChildRun run = runProgram(options.binary, {"NOSUCH.PIC"}, directory);
        idle.push_back(run.ms);
        idleRss = std::max(idleRss, run.peakRssKiB);
    }
    std::printf("start-up (no picture): %.2f ms, peak RSS %.2f MiB\n\n", median(idle), idleRss / 1024.0);
    if (options.startup) {
        int status = runStartup(options, directory);
        if (ownDirectory && !options.keep) {
            std::error_code ignored;
            fs::remove_all(directory, ignored);
        }
        return status;
    }

    bool allMet = true;
    bool headerShown = false;
    for (const BenchPicture& picture : kPictures) {
        if (!selected(options, picture)) continue;
        std::string path = directory + "/" + picture.fileName;
        PictureFacts facts = makePicture(picture, path);
        if (facts.ok == 0) {
            std::fprintf(stderr, "tovix_bench: cannot make %s\n", path.c_str());
            return 2;
        }
        double pixels = static_cast<double>(picture.width) * picture.height;
        int64_t colours = facts.cacheHits + facts.cacheMisses;
        double decodeMs = decodeAloneMs(path, runsFor(options, picture));
        double nsPerChangePoint = facts.changePoints > 0 ? decodeMs * 1e6 / static_cast<double>(facts.changePoints) : 0;
        std::printf("%s %dx%d (%s, %llu bytes): %lld change points, %.3f per pixel, %.3f chain steps per pixel, "
                    "cache hits %.0f%%; drawn in %.1f s; decoder alone %.2f ms, %.1f ns per change point, "
                    "%.2f ns per pixel\n",
                    kindName(picture.kind), picture.width, picture.height, picture.fileName.c_str(),
                    static_cast<unsigned long long>(facts.fileBytes), static_cast<long long>(facts.changePoints),
                    facts.changePoints / pixels,
                    facts.chainSteps / pixels, colours > 0 ? 100.0 * facts.cacheHits / colours : 0.0,
                    facts.drawMs / 1000, decodeMs, nsPerChangePoint, decodeMs * 1e6 / pixels);
        if (!headerShown) {
            printHeader();
            headerShown = true;
        }
        std::fflush(stdout);
        std::set<std::string> kept = namesIn(directory);
        std::vector<Row> rows;
        for (const FormatCase& format : kFormats) {
            if (options.quick && !format.inQuick) continue;
            if (format.variant == Variant::widen && !widens(picture)) continue;
            rows.push_back(measure(options, picture, format, directory, kept, facts.fileBytes));
        }
        compareWithBmp(rows);
        for (Row& row : rows) {
            row.changePointsPerPixel = facts.changePoints / pixels;
            row.decodeMs = decodeMs;
            row.decodeNsPerChangePoint = nsPerChangePoint;
            row.verdict = verdictOf(row);
            if (row.verdict != "ok") allMet = false;
            printRow(row);
            if (csv != nullptr) printCsvRow(csv, row);
        }
        if (!options.keep) ::unlink(path.c_str());
    }

    if (csv != nullptr && std::fclose(csv) != 0) {
        std::fprintf(stderr, "tovix_bench: cannot write %s\n", options.csvPath.c_str());
        return 2;
    }
    if (ownDirectory && !options.keep) {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
    std::printf("\n%s\n", allMet ? "every target met" : "some targets missed (see the target column)");
    return allMet ? 0 : 1;
}
