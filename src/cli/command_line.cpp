// The command line: an option pass over every argument (so an option applies to every
// picture wherever it stands), then a file pass that expands each picture argument
// and hands each match to the conversion or the header report.
#include "cli/command_line.h"

#include <cstdint>
#include <cstring>

#include "base/file_services.h"
#include "base/messages.h"
#include "voice/voice.h"
#include "cli/formats.h"
#include "voice/voice.h"
#include "cli/wildcard.h"
#include "platform/dos_path.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace {

// ".bmp" is a format selector; "..", "./" and ".\" begin relative paths.
bool isFormatSelector(const char* arg) {
    return arg[0] == '.' && arg[1] != '.' && arg[1] != '/' && arg[1] != '\\';
}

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

// The long options of every locale; any other long option is a bad option.
void applyLongOption(const char* arg, RunOptions& options) {
    if (std::strcmp(arg, "--help") == 0) printHelp();
    if (std::strcmp(arg, "--version") == 0) {
        tell(msg::version);
        exitProgram(0);
    }
    if (std::strcmp(arg, "--keep-going") != 0) badOption(arg);
    options.keepGoing = true;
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

// The name the output of one match gets: the -o name with the format's extension
// when it has none, or the input name with its extension replaced.
std::string outputNameFor(const std::string& inputName, const RunOptions& options) {
    const char* extension = options.format->name;
    std::string name = options.outputNameGiven ? options.outputName : inputName;
    if (options.outputNameGiven) addDefaultExtension(name, extension);
    else replaceExtension(name, extension);
    return name;
}

bool hasWildcards(const char* name) {
    std::string text = name;
    return text.find_first_of("*?[", fileNamePart(text)) != std::string::npos;
}

// --keep-going: the pictures converted and failed, and a status that says whether
// every one was converted.
int summarise(int converted, int failed, const RunOptions& options) {
    if (!options.headerOnly) tell(msg::summary, converted, failed);
    return failed > 0 ? 1 : 0;
}

}  // namespace

void printUsage() {
    // The C and POSIX locales keep the usage text as it always was; every other
    // locale gets the whole help.
    tell(voice().localised ? msg::help : msg::usage);
    exitProgram(0);
}

void printHelp() {
    tell(msg::help);
    exitProgram(0);
}

void gatherOptions(int argc, char** argv, RunOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (isFormatSelector(arg)) selectFormat(arg + 1, options);
        else if (arg[0] == '-') applyOption(arg, options);
    }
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

    int result = 0;
    int converted = 0;
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' || isFormatSelector(arg)) continue;
        std::string pattern = arg;
        addDefaultExtension(pattern, "PIC");
        std::string inputName;
        int found = expandFirst(inputName, pattern, 0);
        // A plain name that names no file: the localised modes say so.
        if (found != kExpandMatch && voice().localised && !hasWildcards(arg)) tell(msg::noMatch, arg);
        for (; found == kExpandMatch; found = expandNext(inputName)) {
            if (options.headerOnly) {
                result = handlers.showHeader(inputName.c_str(), options);
            } else {
                std::string outputName = outputNameFor(inputName, options);
                result = handlers.convert(inputName.c_str(), outputName.c_str(), options);
                if (options.outputNameGiven) return options.keepGoing ? summarise(result == 0, result != 0, options) : result;
            }
            ++(result == 0 ? converted : failed);
        }
    }
    return options.keepGoing ? summarise(converted, failed, options) : result;
}
