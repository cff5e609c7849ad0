// Option parsing through getopt_long, with the messages of our own.
#include "encode_cli/encode_options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "voice/voice.h"

namespace {

constexpr int kAuthor = 1000;  // --author has no short form

constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},   {"machine", required_argument, nullptr, 'm'},
    {"depth", required_argument, nullptr, 'd'},    {"quantise", no_argument, nullptr, 'q'},
    {"quantize", no_argument, nullptr, 'q'},       {"aspect", required_argument, nullptr, 'a'},
    {"position", required_argument, nullptr, 'p'}, {"comment", required_argument, nullptr, 'c'},
    {"author", required_argument, nullptr, kAuthor}, {"force", no_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},        {nullptr, 0, nullptr, 0},
};

// A whole decimal number from 0 to `most`, and where it ended.
bool readNumber(const char*& text, long most, int& value) {
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (number < 0 || number > most) return false;
    value = static_cast<int>(number);
    text = end;
    return true;
}

// "M:N" or "X,Y": two numbers with the separator between them and nothing after.
bool readPair(const char* text, char separator, long least, long most, int& first, int& second) {
    if (!readNumber(text, most, first) || *text++ != separator || !readNumber(text, most, second)) return false;
    return *text == '\0' && first >= least && second >= least;
}

// The message, and the hint as GNU tools give it, on a line of its own.
ParseOutcome wrong(const Text& text, const char* value) {
    tell(text, value);
    tell(msg::encode::tryHelp);
    return ParseOutcome::wrong;
}

}  // namespace

ParseOutcome parseEncodeOptions(int argc, char** argv, EncodeOptions& options) {
    opterr = 0;
    optind = 1;
    for (;;) {
        int c = getopt_long(argc, argv, ":o:m:d:qfa:p:c:hV", kLongOptions, nullptr);
        if (c == -1) break;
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
                if (!readNumber(text, 24, depth) || *text != '\0' ||
                    (depth != 4 && depth != 8 && depth != 12 && depth != 15 && depth != 16 && depth != 24))
                    return wrong(msg::encode::badDepth, arg);
                options.depth = depth;
                break;
            }
            case 'q': options.quantise = true; break;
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
                if (optopt == 0) return wrong(msg::encode::unknownOption, argv[optind - 1]);
                char letter[3] = {'-', static_cast<char>(optopt), '\0'};
                return wrong(msg::encode::unknownOption, letter);
            }
        }
    }
    for (int i = optind; i < argc; ++i) options.inputs.emplace_back(argv[i]);
    if (options.inputs.empty()) {
        tell(msg::encode::noInput);
        tell(msg::encode::tryHelp);
        return ParseOutcome::wrong;
    }
    if (!options.output.empty() && options.inputs.size() > 1) {
        tell(msg::encode::outputForOne, static_cast<int>(options.inputs.size()));
        return ParseOutcome::wrong;
    }
    return ParseOutcome::run;
}
