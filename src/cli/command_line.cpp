// The command line: an option pass over every argument (so an option applies to every
// picture wherever it stands), then a file pass that expands each picture argument
// and hands each match to the conversion or the header report.
#include "cli/command_line.h"

#include <cstdint>
#include <cstring>

#include <vector>

#include "base/messages.h"
#include "cli/formats.h"
#include "cli/jobs.h"
#include "cli/pictures.h"
#include "platform/console.h"
#include "platform/directory_tables.h"
#include "platform/dos_path.h"
#include "platform/interrupt.h"
#include "platform/processes.h"
#include "platform/scratch_files.h"
#include "voice/voice.h"

namespace {

// The most pictures --jobs=N runs at once.
constexpr int kMostJobs = 1024;

int digitValue(char c, int base) {
    int value = 36;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// A number as C's strtol with base 0 reads it (sign, "0x" hexadecimal, leading "0"
// octal, otherwise decimal), kept to its low 16 bits, signed. `end` is where the
// number stopped; with no digits it is the start and the value 0.
int16_t parseNumber(const char* text, const char** end) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2], 16) >= 0) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint32_t value = 0;
    const char* digits = p;
    for (int d; (d = digitValue(*p, base)) >= 0; ++p) value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    if (p == digits) {
        *end = text;
        return 0;
    }
    *end = p;
    if (negative) value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

[[noreturn]] void badOption(const char* arg) {
    tell(msg::badOption, arg + 1);
    exitProgram(1);
}

void applyAspect(const char* tail, RunOptions& options) {
    if (*tail == '\0') {
        options.forcedAspectM = 1;
        options.forcedAspectN = 1;
        return;
    }
    const char* end = tail;
    options.forcedAspectM = parseNumber(tail, &end);
    if (*end != '\0') {
        const char* ignored = end + 1;
        options.forcedAspectN = parseNumber(end + 1, &ignored);
    }
    if (options.forcedAspectM > 255 || options.forcedAspectN > 255) {
        tell(msg::aspectTooLarge);
        exitProgram(1);
    }
}

void applyDither(const char* tail, RunOptions& options) {
    if (tail[0] == 'm' || tail[0] == 'M') {
        options.keepMmHeader = true;
        return;
    }
    uint16_t bits = 4;
    if (tail[0] == '3') bits = 3;
    else if (tail[0] == '8') bits = 8;
    options.ditherRequest = bits;
    if (tail[0] != '\0' && tail[1] != '\0' && tail[2] >= '0' && tail[2] <= '4') {
        options.ditherRequest = static_cast<uint16_t>(bits | (tail[2] - '0') << 8);
    }
}

bool startsWith(const char* text, const char* start) { return std::strncmp(text, start, std::strlen(start)) == 0; }

// --jobs=N: N from 1 to kMostJobs, in decimal digits; false for anything else.
bool readJobs(const char* text, int& jobs) {
    if (*text == '\0') return false;
    long value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > kMostJobs) return false;
    }
    if (value < 1) return false;
    jobs = static_cast<int>(value);
    return true;
}

// The long options of every locale; any other long option is a bad option. They
// have no single letters: those belong to the program's own set.
void applyLongOption(const char* arg, RunOptions& options) {
    if (std::strcmp(arg, "--help") == 0) printHelp();
    if (std::strcmp(arg, "--version") == 0) {
        tell(msg::version);
        exitProgram(0);
    }
    if (std::strcmp(arg, "--keep-going") == 0) {
        options.keepGoing = true;
    } else if (std::strcmp(arg, "--recursive") == 0) {
        options.recursive = true;
    } else if (std::strcmp(arg, "--no-backup") == 0) {
        options.noBackup = true;
    } else if (startsWith(arg, "--output-dir=") && arg[std::strlen("--output-dir=")] != '\0') {
        options.outputDir = arg + std::strlen("--output-dir=");
    } else if (std::strcmp(arg, "--jobs") == 0) {
        options.jobs = cpuCount();
        options.jobsGiven = true;
    } else if (startsWith(arg, "--jobs=") && readJobs(arg + std::strlen("--jobs="), options.jobs)) {
        options.jobsGiven = true;
    } else {
        badOption(arg);
    }
}

// An -o name that ends in a separator names a folder, not a file: it would make
// the hidden file ".EXT" there.
void checkOutputName(const char* name) {
    std::string given = name;
    if (dosNamePart(given) != given.size()) return;
    tell(msg::outputNameIsFolder, name, name);
    exitProgram(1);
}

// Options that cannot go together end the run before any file is touched.
void checkCombinations(const RunOptions& options) {
    if (options.outputNameGiven && !options.outputDir.empty()) {
        tell(msg::outputNameAndFolder);
        exitProgram(1);
    }
    if (options.jobsGiven && (options.format->onScreen || options.waitKeyPerPicture)) {
        tell(msg::jobsOnScreen);
        exitProgram(1);
    }
}

void applyOption(const char* arg, RunOptions& options) {
    if (arg[1] == '-' && arg[2] != '\0') {
        applyLongOption(arg, options);
        return;
    }
    char letter = static_cast<char>(upperAscii(static_cast<unsigned char>(arg[1])));
    const char* tail = letter == '\0' ? arg + 1 : arg + 2;
    switch (letter) {
        case '\0':
        case '?':
            printUsage();
        case 'H':
            printHelp();
        case '9':
            if (tail[0] != '8') badOption(arg);
            options.format = &screenFormat();
            options.widenDivisor = 4;
            break;
        case 'A':
            applyAspect(tail, options);
            break;
        case 'D':
            options.copyDate = !(tail[0] == '-' || tail[0] == '0');
            break;
        case 'F':
            if ((tail[0] == 'a' || tail[0] == 'A') && (tail[1] == 'l' || tail[1] == 'L')) options.infoIpr = false;
            break;
        case 'I':
            if (tail[0] == '\0') options.headerOnly = true;
            else if ((tail[0] == 'p' || tail[0] == 'P') && (tail[1] == 'r' || tail[1] == 'R')) options.infoIpr = true;
            break;
        case 'K':
            options.waitKeyPerPicture = true;
            break;
        case 'M':
            applyDither(tail, options);
            break;
        case 'O':
            if (tail[0] == '\0') badOption(arg);
            checkOutputName(tail);
            // The whole name: a DOS command line could not hold more than 128
            // characters, but a name cut short here would be another file.
            options.outputName = tail;
            options.outputNameGiven = true;
            break;
        case 'T':
            if (tail[0] == 'i' || tail[0] == 'I') options.tiffMotorola = false;
            else if (tail[0] == 'm' || tail[0] == 'M') options.tiffMotorola = true;
            break;
        case 'X':
            options.widenDivisor = (tail[0] >= '1' && tail[0] <= '5') ? static_cast<int16_t>(tail[0] - '0') : 3;
            break;
        case 'Z':
            options.traceLevel = tail[0] == '2' ? 2 : 1;
            break;
        default:
            badOption(arg);
    }
}

void selectFormat(const char* name, RunOptions& options) {
    if (const OutputFormat* format = formatNamed(name)) {
        options.format = format;
        return;
    }
    tell(msg::unknownFormat);
    exitProgram(1);
}

// One picture at a time: each argument expanded when the run comes to it, so that
// its directory's listing is taken then, as the DOS program took it.
int runSerially(const std::vector<const char*>& arguments, const RunOptions& options, const PictureHandlers& handlers) {
    // The progress line counts the pictures first; an argument whose pictures the
    // run's own outputs have changed by the time it comes is counted again then.
    Progress progress(options);
    std::vector<int> counted(arguments.size(), 0);
    for (std::size_t a = 0; progress.wanted() && a < arguments.size(); ++a) {
        counted[a] = static_cast<int>(expandArgument(arguments[a], options).pictures.size());
        progress.addToTotal(counted[a]);
    }
    BatchTally tally;
    int shown = 0;
    for (std::size_t a = 0; a < arguments.size(); ++a) {
        ArgumentMatches matches = expandArgument(arguments[a], options);
        if (progress.wanted()) progress.addToTotal(static_cast<int>(matches.pictures.size()) - counted[a]);
        ++tally.items;
        if (matches.pictures.empty()) {
            tellNoMatch(arguments[a], matches.why);
            ++tally.failed;
            continue;
        }
        tally.items += static_cast<int>(matches.pictures.size()) - 1;
        for (std::size_t m = 0; m < matches.pictures.size(); ++m) {
            const PictureFile& picture = matches.pictures[m];
            progress.show(++shown, picture.name);
            bool last = options.outputNameGiven || (a + 1 == arguments.size() && m + 1 == matches.pictures.size());
            setStatusForPicture(last, tally);
            int result = handlePicture(picture, options, handlers);
            ++(result == 0 ? tally.converted : tally.failed);
            // With -o only the first match of the first argument that has one is
            // converted.
            if (options.outputNameGiven && !options.headerOnly) {
                tally.items -= static_cast<int>(matches.pictures.size() - 1 - m);
                progress.clear();
                return finishRun(tally, options);
            }
        }
    }
    progress.clear();
    return finishRun(tally, options);
}

}  // namespace

void printUsage() {
    // The C and POSIX locales get the DOS program's usage text; every other locale
    // gets the whole help.
    tell(voice().localised ? msg::help : msg::usage);
    exitProgram(0);
}

void printHelp() {
    tell(msg::help);
    exitProgram(0);
}

void gatherOptions(int argc, char** argv, RunOptions& options) {
    // "." is a folder with --recursive wherever that stands on the line.
    bool recursive = false;
    for (int i = 1; i < argc; ++i) recursive = recursive || std::strcmp(argv[i], "--recursive") == 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (isFormatSelector(arg, recursive)) selectFormat(arg + 1, options);
        else if (arg[0] == '-') applyOption(arg, options);
    }
    checkCombinations(options);
}

int runTovix(int argc, char** argv, const PictureHandlers& handlers, const Locale& locale) {
    setVoice(locale);
    setNameStyle(locale.localised ? NameStyle::utf8 : NameStyle::dos);
    // The texts the signal handler and the end of the run write as they stand.
    static std::string interrupted;
    static std::string outputLost;
    interrupted = lineOf(msg::aborted);
    outputLost = lineOf(msg::writeError);
    installInterruptHandler(interrupted.c_str(), streamOf(msg::aborted));
    setOutputLostMessage(outputLost.c_str());
    if (argc < 2) printUsage();
    RunOptions options;
    gatherOptions(argc, argv, options);

    // Each directory is read once in the run; outputs into --output-dir make the
    // folders they need.
    DirectoryTables tables;
    struct FolderMaking {
        explicit FolderMaking(bool on) { setMakeMissingFolders(on); }
        ~FolderMaking() { setMakeMissingFolders(false); }
    } folders(!options.outputDir.empty());
    std::vector<const char*> arguments;
    for (int i = 1; i < argc; ++i)
        if (isPictureArgument(argv[i], options.recursive)) arguments.push_back(argv[i]);
    if (options.jobs > 1 && !options.outputNameGiven) return runJobs(arguments, options, handlers);
    return runSerially(arguments, options, handlers);
}
