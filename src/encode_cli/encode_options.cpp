// Option parsing through getopt_long, with the messages of our own.
#include "encode_cli/encode_options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "voice/voice.h"

namespace {

// The options without a short form.
constexpr int kAuthor = 1000;
// Long-only options take numbers above any character value, so one switch can tell them from the
// short letters and from getopt's own ':' and '?'.
constexpr int kDither = 1001;
constexpr int kBackground = 1002;

// With a null flag pointer getopt_long returns the last field, so a long option lands in the same
// case as its short letter, and both spellings of a word share one. The row of zeros ends the
// table.
constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},   {"machine", required_argument, nullptr, 'm'},
    {"depth", required_argument, nullptr, 'd'},    {"quantise", no_argument, nullptr, 'q'},
    {"quantize", no_argument, nullptr, 'q'},       {"exact", no_argument, nullptr, 'e'},
    {"colours", required_argument, nullptr, 'n'},  {"colors", required_argument, nullptr, 'n'},
    {"dither", no_argument, nullptr, kDither},     {"background", required_argument, nullptr, kBackground},
    {"aspect", required_argument, nullptr, 'a'},   {"position", required_argument, nullptr, 'p'},
    {"comment", required_argument, nullptr, 'c'},  {"author", required_argument, nullptr, kAuthor},
    {"force", no_argument, nullptr, 'f'},          {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},        {nullptr, 0, nullptr, 0},
};

// A whole decimal number from 0 to `most`, and where it ended.
bool readNumber(const char*& text, long most, int& value) {
    // strtol alone would skip leading blanks and take a sign; this test refuses " 5", "+5", "-1"
    // and an empty text.
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    // On overflow strtol gives the largest long, which is above every limit passed here, so a huge
    // number is refused too.
    if (number < 0 || number > most) return false;
    value = static_cast<int>(number);
    // Moved only on success, and left at the first character that is no digit: the caller must
    // check what follows, as the 'x' in "16x".
    text = end;
    return true;
}

// "M:N" or "X,Y": two numbers with the separator between them and nothing after.
bool readPair(const char* text, char separator, long least, long most, int& first, int& second) {
    // For "4:3" the first read stops at the ':', the increment steps over it and the second read
    // takes the 3. A failure in the second number leaves `first` already changed.
    if (!readNumber(text, most, first) || *text++ != separator || !readNumber(text, most, second)) return false;
    // readNumber lets 0 through, so a lower limit such as the aspect's 1 is applied here.
    return *text == '\0' && first >= least && second >= least;
}

// "#RRGGBB" (the '#' may be left out): six hexadecimal digits.
bool readColour(const char* text, PicPaletteColour& colour) {
    if (*text == '#') ++text;
    unsigned value[3];
    for (unsigned& v : value) {
        v = 0;
        for (int digit = 0; digit < 2; ++digit, ++text) {
            char c = *text;
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            // The terminating zero is no digit either, so a text that is too short ends here
            // before anything past it is read.
            if (d < 0) return false;
            // "1A" gives 1, then 1 * 16 + 10 = 26.
            v = v * 16 + static_cast<unsigned>(d);
        }
    }
    if (*text != '\0') return false;
    colour = {static_cast<uint8_t>(value[0]), static_cast<uint8_t>(value[1]), static_cast<uint8_t>(value[2])};
    return true;
}

// The message, and the hint as GNU tools give it, on a line of its own.
ParseOutcome wrong(const Text& text, const char* value) {
    tell(text, value);
    tell(msg::encode::tryHelp);
    return ParseOutcome::wrong;
}

}  // namespace

ParseOutcome parseEncodeOptions(int argc, char** argv, EncodeOptions& options) {
    // getopt prints nothing itself; each error is told through wrong().
    opterr = 0;
    optind = 1;
    for (;;) {
        // The leading ':' makes a missing value come back as ':' instead of '?', which gives it a
        // message of its own.
        int c = getopt_long(argc, argv, ":o:m:d:qen:fa:p:c:hV", kLongOptions, nullptr);
        if (c == -1) break;
        // Null for an option without a value; only the cases whose option requires one use it.
        const char* arg = optarg;
        switch (c) {
            case 'o': options.output = arg; break;
            case 'm':
                if (std::strcmp(arg, "x68k") == 0) options.machine = PicMachine::x68k;
                else if (std::strcmp(arg, "generic") == 0) options.machine = PicMachine::generic;
                else return wrong(msg::encode::badMachine, arg);
                break;
            case 'd': {
                const char* text = arg;
                int depth = 0;
                // Only the depth's own range is checked here: 12 passes even for x68k, since
                // --machine may still follow, and the colour fitting refuses the pair.
                if (!readNumber(text, 24, depth) || *text != '\0' ||
                    (depth != 4 && depth != 8 && depth != 12 && depth != 15 && depth != 16 && depth != 24))
                    return wrong(msg::encode::badDepth, arg);
                options.depth = depth;
                break;
            }
            // Taking the nearest colours is the default; the option stays for scripts.
            case 'q': break;
            case 'e': options.exact = true; break;
            case 'n': {
                const char* text = arg;
                // 0 is refused because in the record it means that no limit was given.
                if (!readNumber(text, 256, options.colours) || *text != '\0' || options.colours < 1)
                    return wrong(msg::encode::badColours, arg);
                break;
            }
            case kDither: options.dither = true; break;
            case kBackground:
                if (!readColour(arg, options.background)) return wrong(msg::encode::badBackground, arg);
                break;
            case 'f': options.force = true; break;
            case 'a':
                if (!readPair(arg, ':', 1, 255, options.aspectX, options.aspectY)) return wrong(msg::encode::badAspect, arg);
                options.aspectGiven = true;
                break;
            case 'p':
                if (!readPair(arg, ',', 0, 32767, options.posX, options.posY)) return wrong(msg::encode::badPosition, arg);
                options.positionGiven = true;
                break;
            case 'c':
                options.comment = arg;
                // The flag, not the text, decides the override, so an empty --comment replaces the
                // input's comment with nothing.
                options.commentGiven = true;
                break;
            case kAuthor:
                options.author = arg;
                options.authorGiven = true;
                break;
            case 'h': return ParseOutcome::help;
            case 'V': return ParseOutcome::version;
            // getopt has stepped past an option that lacks its value; an unknown letter
            // of a group of short options is named by itself.
            case ':': return wrong(msg::encode::missingArgument, argv[optind - 1]);
            default: {
                // optopt is 0 for an unknown long option, which is named by its whole word. For a
                // letter, as z in "-qz", getopt may still be inside the group, so the word before
                // optind could be another one.
                if (optopt == 0) return wrong(msg::encode::unknownOption, argv[optind - 1]);
                char letter[3] = {'-', static_cast<char>(optopt), '\0'};
                return wrong(msg::encode::unknownOption, letter);
            }
        }
    }
    // A number of colours is for a palette that holds them.
    if (options.colours > 0 && options.depth != 0 && (options.depth > 8 || options.colours > 1 << options.depth)) {
        tell(msg::encode::coloursBeyondDepth, options.colours, options.depth);
        tell(msg::encode::tryHelp);
        return ParseOutcome::wrong;
    }
    // GNU getopt_long moves the file names behind the options as it scans, so they start at optind
    // even when options were given after them.
    for (int i = optind; i < argc; ++i) options.inputs.emplace_back(argv[i]);
    if (options.inputs.empty()) {
        tell(msg::encode::noInput);
        tell(msg::encode::tryHelp);
        return ParseOutcome::wrong;
    }
    // Every input would be written to the same name.
    if (!options.output.empty() && options.inputs.size() > 1) {
        tell(msg::encode::outputForOne, static_cast<int>(options.inputs.size()));
        return ParseOutcome::wrong;
    }
    return ParseOutcome::run;
}
