// The folder benchmark: whole runs of the built tovix over folders of many small
// pictures, as a collector converts a disk dump. It writes folders of 200, 2,000
// and 10,000 copies of a 256 x 192 15-bit picture (samples/sample.pic, made by our
// test encoder; names p1.pic to pN.pic in small letters, so that the C locale's
// upper-case names are found without regard to case) and times
// `tovix .png '*.pic'` over each, per file; `--tiny` takes a picture of 32 x 24
// pixels instead, whose conversion costs little beside the process's own. It
// counts the system calls of one run that names one file in the largest folder and
// of one that takes 'p1*.pic' there (strace -c -f), and times 2,000 pictures with
// --jobs=1, 2, 8 and the default against the machine's CPU count.
//
//   tovix_folder_bench [--sizes 200,2000,10000] [--runs N] [--dir DIR] [--csv FILE]
//                      [--md FILE] [--tiny] [--no-strace] [--no-jobs] [TOVIX]
//
// Each time is the median of N runs (3 by default; one for folders of 10,000 or
// more), each over the folder as it was made: the outputs of the run before are
// removed, untimed, first. strace comes from `tools/install_deps.sh strace`; without
// it the counts are left out, saying so. The exit status is 0 when the targets are
// met: time per file at the largest folder within 1.3 times that at the smallest,
// and at most 50 stat-like calls for one named file.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "support/pic_encoder.h"
#include "support/sample_picture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<int> sizes{200, 2000, 10000};
    int runs = 3;
    std::string directory;
    std::string csvPath;
    std::string mdPath;
    bool strace = true;
    bool jobs = true;
    bool tiny = false;
    std::string binary;
};

// A tiny 15-bit picture of a few colour bands: some 300 bytes.
std::string tinyPicture() {
    PicPicture p;
    p.depth = 15;
    p.width = 32;
    p.height = 24;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.pixels.push_back(colourCode(p, unsigned(x / 4), unsigned(y), unsigned((x + y) % 7)));
    return bytesOf(encodePic(p));
}

void makeFolder(const std::string& folder, int count, const std::string& picture) {
    fs::create_directories(folder);
    for (int i = 1; i <= count; ++i) {
        std::string name = folder + "/p" + std::to_string(i) + ".pic";
        if (!writeFileBytes(name, picture)) {
            std::fprintf(stderr, "folder_bench: cannot write %s\n", name.c_str());
            std::exit(2);
        }
    }
}

// Removes everything of the folder but the pictures: the outputs and backups of a run.
void removeOutputs(const std::string& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pic") != 0) fs::remove_all(entry.path());
    }
}

// Runs the command in the folder, standard output and error on /dev/null (or the
// error into a file), in the C locale; gives the exit status.
int run(const std::vector<std::string>& args, const std::string& folder, const std::string& errorsTo = "") {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) _exit(126);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        int err = errorsTo.empty() ? null : ::open(errorsTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        ::setenv("LC_ALL", "C", 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The median wall time in seconds of the run over the folder, each run on the folder
// without the outputs of the one before.
double timeRuns(const std::vector<std::string>& args, const std::string& folder, int runs, int& status) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        removeOutputs(folder);
        auto start = Clock::now();
        status = run(args, folder);
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return median(seconds);
}

struct CallCount {
    long statLike = 0;   // newfstatat, fstat, lstat, stat, statx
    long getdents = 0;
    long total = 0;
    bool ok = false;
};

// The system calls of one run, counted by strace -c -f.
CallCount countCalls(const std::vector<std::string>& args, const std::string& folder, const std::string& scratch) {
    CallCount count;
    std::string report = scratch + "/strace.txt";
    std::vector<std::string> command{"strace", "-f", "-c", "-o", report};
    command.insert(command.end(), args.begin(), args.end());
    removeOutputs(folder);
    run(command, folder);
    std::ifstream in(report);
    std::string line;
    static const char* const kStatLike[] = {"newfstatat", "fstat", "lstat", "stat", "statx", "fstatat64", "fstat64"};
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        // "% time  seconds  usecs/call  calls  [errors]  syscall"
        if (words.size() < 5 || !std::isdigit(static_cast<unsigned char>(words[0][0]))) continue;
        const std::string& name = words.back();
        long calls = std::atol(words[3].c_str());
        if (name == "total") {
            count.total = calls;
            count.ok = true;
            continue;
        }
        for (const char* s : kStatLike)
            if (name == s) count.statLike += calls;
        if (name == "getdents64" || name == "getdents") count.getdents += calls;
    }
    return count;
}

bool haveStrace() { return run({"strace", "-V"}, "/") == 0; }

// The CPUs this process may run on, and what the cgroup allows: a quota of
// cpu.max (v2) or cpu.cfs_quota_us / cpu.cfs_period_us (v1), or "none".
std::string cpuFacts(int& affinity) {
    cpu_set_t set;
    CPU_ZERO(&set);
    affinity = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    std::string quota = "no quota";
    std::ifstream v2("/sys/fs/cgroup/cpu.max");
    std::string max, period;
    if (v2 >> max >> period) {
        quota = "cpu.max " + max + " " + period;
    } else {
        std::ifstream q("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"), p("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
        if (q >> max && p >> period) quota = "cfs_quota_us " + max + " / cfs_period_us " + period;
    }
    return std::to_string(affinity) + " CPUs in the affinity mask, cgroup " + quota;
}

std::vector<int> parseSizes(const char* text) {
    std::vector<int> sizes;
    for (const char* p = text; *p != '\0';) {
        sizes.push_back(std::atoi(p));
        while (*p != '\0' && *p != ',') ++p;
        if (*p == ',') ++p;
    }
    return sizes;
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "folder_bench: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--sizes") options.sizes = parseSizes(value());
        else if (a == "--runs") options.runs = std::max(1, std::atoi(value()));
        else if (a == "--dir") options.directory = value();
        else if (a == "--csv") options.csvPath = value();
        else if (a == "--md") options.mdPath = value();
        else if (a == "--no-strace") options.strace = false;
        else if (a == "--no-jobs") options.jobs = false;
        else if (a == "--tiny") options.tiny = true;
        else options.binary = a;
    }
    if (options.binary.empty()) options.binary = (fs::path(argv[0]).parent_path() / "tovix").string();
    options.binary = fs::absolute(options.binary).string();
    return options;
}

struct Row {
    std::string what;
    int files = 0;
    double seconds = 0;
    std::string note;
};

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    std::string scratch = options.directory;
    if (scratch.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/tovix-folders.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) return 2;
        scratch = name.data();
    }
    fs::create_directories(scratch);
    const std::string picture = options.tiny ? tinyPicture() : bytesOf(encodePic(samplePicture()));
    int affinity = 0;
    const std::string cpus = cpuFacts(affinity);
    std::printf("tovix: %s\nmachine: %s\npicture: %zu bytes (%s)\n\n", options.binary.c_str(), cpus.c_str(),
                picture.size(), options.tiny ? "32x24" : "256x192");

    std::vector<Row> rows;
    std::map<int, double> perFile;
    bool met = true;
    std::printf("%-34s %7s %10s %12s %8s\n", "run", "files", "seconds", "ms per file", "vs first");
    for (int size : options.sizes) {
        std::string folder = scratch + "/f" + std::to_string(size);
        makeFolder(folder, size, picture);
        int status = 0;
        double seconds = timeRuns({options.binary, ".png", "*.pic"}, folder, size >= 10000 ? 1 : options.runs, status);
        double ms = seconds * 1000 / size;
        perFile[size] = ms;
        double ratio = ms / perFile[options.sizes.front()];
        std::printf("%-34s %7d %10.3f %12.3f %8.2f%s\n", "tovix .png '*.pic'", size, seconds, ms, ratio,
                    status == 0 ? "" : "  (status not 0)");
        rows.push_back({"tovix .png '*.pic'", size, seconds, status == 0 ? "" : "status " + std::to_string(status)});
    }
    const int largest = options.sizes.back();
    const double growth = perFile[largest] / perFile[options.sizes.front()];
    if (options.sizes.size() > 1 && growth > 1.3) met = false;

    std::string largestFolder = scratch + "/f" + std::to_string(largest);
    CallCount named, pattern;
    if (options.strace && haveStrace()) {
        std::string middle = "p" + std::to_string(largest / 2) + ".pic";
        named = countCalls({options.binary, ".png", middle}, largestFolder, scratch);
        pattern = countCalls({options.binary, ".png", "p1*.pic"}, largestFolder, scratch);
        std::printf("\none named file in %d: %ld stat-like calls, %ld getdents64, %ld calls in all\n", largest,
                    named.statLike, named.getdents, named.total);
        std::printf("'p1*.pic' in %d: %ld stat-like calls, %ld getdents64, %ld calls in all\n", largest,
                    pattern.statLike, pattern.getdents, pattern.total);
        if (!named.ok || named.statLike > 50) met = false;
    } else if (options.strace) {
        std::printf("\nno strace here (tools/install_deps.sh strace): the system calls are not counted\n");
    }

    struct JobsRow {
        std::string jobs;
        double seconds = 0;
        int status = 0;
    };
    std::vector<JobsRow> jobsRows;
    if (options.jobs) {
        std::string folder = scratch + "/f2000";
        if (!fs::exists(folder)) makeFolder(folder, 2000, picture);
        std::printf("\n2000 pictures, .png, %s:\n", cpus.c_str());
        for (const char* jobs : {"--jobs=1", "--jobs=2", "--jobs=8", "--jobs"}) {
            JobsRow row;
            row.jobs = jobs;
            row.seconds = timeRuns({options.binary, jobs, ".png", "*.pic"}, folder, options.runs, row.status);
            if (row.status != 0) {
                std::printf("  %-9s not supported by this tovix (status %d)\n", jobs, row.status);
                break;
            }
            std::printf("  %-9s %8.3f s  %6.2fx of --jobs=1\n", jobs, row.seconds,
                        jobsRows.empty() ? 1.0 : jobsRows.front().seconds / row.seconds);
            jobsRows.push_back(row);
        }
    }

    if (!options.csvPath.empty()) {
        std::ofstream csv(options.csvPath);
        csv << "run,files,seconds,ms_per_file,vs_first\n";
        for (const Row& r : rows)
            csv << r.what << "," << r.files << "," << r.seconds << "," << r.seconds * 1000 / r.files << ","
                << (r.seconds * 1000 / r.files) / perFile[options.sizes.front()] << "\n";
        if (named.ok) {
            csv << "one named file (stat-like calls)," << largest << "," << named.statLike << ",,\n";
            csv << "one named file (getdents64)," << largest << "," << named.getdents << ",,\n";
            csv << "'p1*.pic' (getdents64)," << largest << "," << pattern.getdents << ",,\n";
        }
        for (const JobsRow& j : jobsRows)
            csv << "2000 pictures " << j.jobs << ",2000," << j.seconds << "," << j.seconds * 1000 / 2000 << ","
                << jobsRows.front().seconds / j.seconds << "\n";
    }
    if (!options.mdPath.empty()) {
        std::ofstream md(options.mdPath);
        md << "Machine: " << cpus << ". Picture: " << (options.tiny ? "32x24" : "256x192") << ", " << picture.size()
           << " bytes.\n\n| run | files | seconds | ms per file | vs " << options.sizes.front()
           << " |\n|---|---:|---:|---:|---:|\n";
        char line[256];
        for (const Row& r : rows) {
            std::snprintf(line, sizeof line, "| `%s` | %d | %.3f | %.3f | %.2f |\n", r.what.c_str(), r.files, r.seconds,
                          r.seconds * 1000 / r.files, (r.seconds * 1000 / r.files) / perFile[options.sizes.front()]);
            md << line;
        }
        if (named.ok) {
            md << "\n| one run in the folder of " << largest << " | stat-like calls | getdents64 | all calls |\n"
               << "|---|---:|---:|---:|\n";
            md << "| one named file | " << named.statLike << " | " << named.getdents << " | " << named.total << " |\n";
            md << "| `'p1*.pic'` | " << pattern.statLike << " | " << pattern.getdents << " | " << pattern.total
               << " |\n";
        }
        if (!jobsRows.empty()) {
            md << "\n| 2000 pictures, `.png` | seconds | speed-up |\n|---|---:|---:|\n";
            for (const JobsRow& j : jobsRows) {
                std::snprintf(line, sizeof line, "| `%s` | %.3f | %.2fx |\n", j.jobs.c_str(), j.seconds,
                              jobsRows.front().seconds / j.seconds);
                md << line;
            }
        }
    }
    if (options.directory.empty()) fs::remove_all(scratch);
    std::printf("\n%s\n", met ? "targets met" : "targets MISSED");
    return met ? 0 : 1;
}
