// The work on one picture, each refusal with its message.
#include "encode_cli/encode_file.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "base/file_names.h"
#include "base/file_streams.h"
#include "base/name_case.h"
#include "base/output_files.h"
#include "base/sjis_utf8.h"
#include "encoder/colour_fit.h"
#include "encoder/encode_pic.h"
#include "platform/dos_file.h"
#include "platform/interrupt.h"
#include "platform/scratch_files.h"
#include "readers/raster_image.h"
#include "voice/voice.h"

namespace {

const char* machineName(PicMachine machine) { return machine == PicMachine::x68k ? "x68k" : "generic"; }

// The base layer's events while the output is made: its name cannot be made or put
// in place, or a write failed.
void tellEvent(void*, Event event, const EventArgs& args) {
    switch (event) {
        case Event::cannotOpen:
        case Event::nameTooLong: tell(msg::encode::cannotWrite, args.text != nullptr ? args.text : ""); break;
        case Event::writeError: tell(msg::encode::writeFailed); break;
        default: break;
    }
}

bool tellReadProblem(const std::string& input, const ReadResult& read) {
    const char* name = input.c_str();
    const char* detail = read.detail.c_str();
    switch (read.problem) {
        case ReadProblem::none: return false;
        case ReadProblem::unknownFormat: tell(msg::encode::unknownFormat, name); break;
        case ReadProblem::truncated: tell(msg::encode::truncated, name, read.format); break;
        case ReadProblem::damaged: tell(msg::encode::damaged, name, read.format, detail); break;
        case ReadProblem::unsupported: tell(msg::encode::unsupported, name, read.format, detail); break;
        case ReadProblem::tooLarge: tell(msg::encode::tooLarge, name); break;
        case ReadProblem::noMemory: tell(msg::encode::noMemory, name); break;
    }
    return true;
}

// The code point of one UTF-8 character.
unsigned long codePointOf(const std::string& character) {
    const auto* b = reinterpret_cast<const unsigned char*>(character.data());
    std::size_t n = character.size();
    if (n == 1) return b[0];
    // The mask strips the length marker of the lead byte: 2 bytes leave 0x1F, 3 leave 0x0F, 4
    // leave 0x07. Each further byte then adds six bits. For E2 82 AC the value runs 0x02, 0x82,
    // 0x20AC. An empty string gives 0, since data() then points at the terminating zero.
    unsigned long value = b[0] & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) value = value << 6 | (b[i] & 0x3F);
    return value;
}

// The texts of a field that cannot go into Shift-JIS: the character Shift-JIS lacks,
// and bytes that are no UTF-8.
struct FieldTexts {
    // The two texts take different arguments: notSjis gets the input name, the character and its
    // code point, notUtf8 the input name alone.
    const Text& notSjis;
    const Text& notUtf8;
};
const FieldTexts kComment{msg::encode::commentNotSjis, msg::encode::commentNotUtf8};
const FieldTexts kAuthor{msg::encode::authorNotSjis, msg::encode::authorNotUtf8};

// A text of the input or the options in Shift-JIS; false after the message.
bool toSjis(const std::string& input, const FieldTexts& field, const std::string& utf8, std::string& sjis) {
    std::string refused;
    if (sjisFromUtf8(utf8, sjis, refused)) return true;
    // A lone byte of 0x80 or more cannot be a whole UTF-8 character, so it means malformed input.
    // A longer piece, or one ASCII byte, is a character that Shift-JIS lacks and is shown with its
    // code point. The bytes must be unsigned for the comparison with 0x80 to work.
    unsigned char first = static_cast<unsigned char>(refused.empty() ? 0 : refused[0]);
    if (refused.size() == 1 && first >= 0x80) tell(field.notUtf8, input.c_str());
    else tell(field.notSjis, input.c_str(), refused.c_str(), codePointOf(refused));
    return false;
}

// The metadata: the input's, where the options say nothing.
bool gatherMetadata(const std::string& input, const RasterImage& image, const EncodeOptions& options,
                    PicMetadata& metadata) {
    // Aspect and position are each taken as a pair from one source, never one half from the
    // options and the other from the input. Without either source the position is 0,0, while
    // hasAspect stays false to mark the aspect as absent.
    metadata.hasAspect = options.aspectGiven || image.hasAspect;
    metadata.aspectX = options.aspectGiven ? options.aspectX : image.aspectX;
    metadata.aspectY = options.aspectGiven ? options.aspectY : image.aspectY;
    metadata.posX = options.positionGiven ? options.posX : image.hasPosition ? image.posX : 0;
    metadata.posY = options.positionGiven ? options.posY : image.hasPosition ? image.posY : 0;
    // The given flags decide, not the text, so an empty comment set by option still replaces the
    // input's comment. The author is not converted once the comment has failed, which keeps it to
    // one message per picture.
    return toSjis(input, kComment, options.commentGiven ? options.comment : image.comment, metadata.comment) &&
           toSjis(input, kAuthor, options.authorGiven ? options.author : image.author, metadata.author);
}

bool tellFitProblem(const std::string& input, const FitResult& fit, PicMachine machine) {
    const char* name = input.c_str();
    switch (fit.problem) {
        case FitProblem::none: return false;
        case FitProblem::depthNotOnMachine:
            tell(msg::encode::depthNotOnMachine, name, machineName(machine), fit.depth,
                 machine == PicMachine::x68k ? "4, 8, 15, 16" : "4, 8, 12, 15, 16, 24");
            break;
        case FitProblem::tooManyColours: tell(msg::encode::tooManyColours, name, fit.colours, fit.depth, fit.limit); break;
        case FitProblem::finerThanDepth:
            tell(msg::encode::finerThanDepth, name, fit.colour.red, fit.colour.green, fit.colour.blue, fit.x, fit.y,
                 fit.depth, machineName(machine));
            break;
        case FitProblem::finerThan8Bits: tell(msg::encode::finerThan8Bits, name); break;
        case FitProblem::partlyTransparent: tell(msg::encode::partlyTransparent, name, fit.x, fit.y); break;
        case FitProblem::transparentColour:
            tell(msg::encode::transparentColour, name, fit.colour.red, fit.colour.green, fit.colour.blue, fit.x, fit.y,
                 fit.depth);
            break;
    }
    return true;
}

// A line for each kind of change the fitting made to the picture.
void tellChanges(const std::string& input, const FitResult& fit, const FitRequest& request) {
    const char* name = input.c_str();
    const FitChanges& changes = fit.changes;
    if (changes.composited > 0)
        tell(msg::encode::compositedNote, name, changes.composited, request.background.red, request.background.green,
             request.background.blue);
    if (changes.quantisedFrom > 0) tell(msg::encode::quantisedNote, name, changes.quantisedFrom, fit.depth, changes.quantisedTo);
    if (changes.rounded) tell(msg::encode::roundedNote, name, fit.depth, machineName(request.machine));
    if (changes.movedOffZero > 0) tell(msg::encode::movedOffZeroNote, name, changes.movedOffZero);
}

bool tellEncodeProblem(const std::string& input, EncodeProblem problem, const PicMetadata& metadata,
                       PicMachine machine) {
    const char* name = input.c_str();
    switch (problem) {
        case EncodeProblem::none: return false;
        case EncodeProblem::depthNotOnMachine:
        case EncodeProblem::badSize: tell(msg::encode::badSize, name); break;
        case EncodeProblem::aspectNotOnMachine:
            tell(msg::encode::aspectNotOnMachine, name, metadata.aspectX, metadata.aspectY);
            break;
        case EncodeProblem::aspectTooLarge: tell(msg::encode::aspectTooLarge, name, metadata.aspectX, metadata.aspectY); break;
        case EncodeProblem::positionTooLarge:
            tell(msg::encode::positionTooLarge, name, metadata.posX, metadata.posY, machineName(machine),
                 machine == PicMachine::x68k ? 9999 : 32767);
            break;
        case EncodeProblem::authorTooLong: tell(msg::encode::authorTooLong, name, metadata.author.size()); break;
        case EncodeProblem::authorBadCharacter: tell(msg::encode::authorBadCharacter, name); break;
        case EncodeProblem::commentTooLong: tell(msg::encode::commentTooLong, name); break;
        case EncodeProblem::commentBadCharacter: tell(msg::encode::commentBadCharacter, name); break;
    }
    return true;
}

ColourSource sourceOf(const RasterImage& image) {
    ColourSource source;
    source.width = image.width;
    source.height = image.height;
    source.rgb = image.rgb.data();
    if (!image.alpha.empty()) source.alpha = image.alpha.data();
    if (!image.indices.empty()) {
        source.indices = image.indices.data();
        for (const RasterColour& c : image.palette) source.palette.push_back({c.red, c.green, c.blue});
        source.paletteAlpha = image.paletteAlpha;
    }
    source.indexBits = image.indexBits;
    std::copy(image.significantBits, image.significantBits + 3, source.significantBits);
    source.finerThan8Bits = image.finerThan8Bits;
    return source;
}

int encodeOne(const std::string& input, const std::string& output, const EncodeOptions& options);

}  // namespace

std::string outputNameFor(const std::string& input) {
    std::size_t name = fileNamePart(input);
    std::size_t dot = input.find_last_of('.');
    bool hasExtension = dot != std::string::npos && dot > name;
    std::string part = hasExtension ? input.substr(dot + 1) : input.substr(name);
    return (hasExtension ? input.substr(0, dot) : input) + "." + inCaseOf(part, "pic");
}

int encodeFile(const std::string& input, const std::string& output, const EncodeOptions& options) {
    // The picture is held whole, so a very large one can exhaust the memory: that
    // fails this picture, not the run.
    try {
        return encodeOne(input, output, options);
    } catch (const std::bad_alloc&) {
        tell(msg::encode::noMemory, input.c_str());
        return 1;
    }
}

namespace {

// The old output gets the backup's name as well (an older backup is replaced), so
// that the output's name keeps the old file until the new one takes it; without hard
// links it is renamed. False when it cannot be kept.
bool keepOldFileAs(const std::string& output, const std::string& backup) {
    std::string second;
    switch (dosLinkScratch(output, second)) {
        case kDosLinked:
            if (dosReplace(second, backup) == 0) return true;
            dosRemoveScratch(second);
            return false;
        case kDosNoSource: return true;  // removed meanwhile: nothing to keep
        case kDosNoLinks: return dosReplace(output, backup) == 0;
        case kDosLinkFailed: break;
    }
    return false;
}

int encodeOne(const std::string& input, const std::string& output, const EncodeOptions& options) {
    // An interrupt from here until the output is in place fails the run.
    setInterruptStatus(1);
    DosFilePtr file = dosOpen(input.c_str(), "rb");
    if (!file) {
        tell(msg::encode::cannotRead, input.c_str());
        return 1;
    }
    RasterImage image;
    const ReadResult read = readRaster(*file, image);
    if (tellReadProblem(input, read)) return 1;
    for (const std::string& chunk : read.droppedChunks) tell(msg::encode::chunkDropped, input.c_str(), chunk.c_str());
    PicMetadata metadata;
    if (!gatherMetadata(input, image, options, metadata)) return 1;

    FitRequest request;
    request.machine = options.machine;
    request.depth = options.depth;
    request.exact = options.exact;
    request.dither = options.dither;
    request.colours = options.colours;
    request.background = options.background;
    EncoderPicture picture;
    const FitResult fit = fitColours(sourceOf(image), request, picture);
    if (tellFitProblem(input, fit, options.machine)) return 1;
    // The input's pixels are no longer needed once they are codes.
    image = RasterImage{};

    std::vector<uint8_t> bytes;
    if (tellEncodeProblem(input, encodePic(picture, metadata, bytes), metadata, options.machine)) return 1;

    // The input is never written over, through any name of it.
    if (dosIsSameFile(*file, output.c_str())) {
        tell(msg::encode::outputIsInput, input.c_str(), output.c_str());
        return 1;
    }
    file.reset();
    // A file of the output's name is often the very picture the input was made from:
    // it is replaced only with --force, and then kept as NAME.bak, a name that no
    // output of tovix or of tovix-encode has (tovix's backups replace the extension).
    const std::string backup = output + ".bak";
    const bool exists = dosNameKind(output) != NameKind::none;
    if (exists && !options.force) {
        tell(msg::encode::outputExists, input.c_str(), output.c_str(), backup.c_str());
        return 1;
    }
    EventSink events{nullptr, tellEvent};
    OutputFile out;
    if (!createOutputFile(out, output, Backup::none, events)) return 1;
    if (!writeOrReport(bytes.data(), 1, bytes.size(), *out.stream, events)) return 1;
    if (exists && !keepOldFileAs(output, backup)) {
        tell(msg::encode::cannotWrite, backup.c_str());
        return 1;
    }
    if (commitOutputFile(out) != OutputResult::done) return 1;
    // What the fitting changed is told of the picture that was written.
    tellChanges(input, fit, request);
    return 0;
}

}  // namespace
