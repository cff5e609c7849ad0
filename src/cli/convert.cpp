// The conversion of one picture: open it, apply the command-line overrides, decide on
// widening and dither, print the report block, open the writer, let the decoder run
// the picture through the line hooks into it, give the output the input's date, and
// put it in place.
#include "cli/convert.h"

#include <memory>
#include <string>
#include <vector>

#include "base/file_services.h"
#include "base/messages.h"
#include "voice/voice.h"
#include "cli/header_report.h"
#include "cli/program_events.h"
#include "cli/run_rules.h"
#include "lineproc/dither.h"
#include "lineproc/line_hooks.h"
#include "lineproc/widen.h"
#include "pic/colour_readers.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/interrupt.h"

namespace {

// The open writer's context, held so that leaving the conversion by any road other
// than the close still frees it, as a discard.
struct WriterHold {
    const FormatWriter* writer;
    void operator()(void* context) const { writer->discard(context); }
};
using HeldContext = std::unique_ptr<void, WriterHold>;

// The name of a file that the conversion would replace and that is the picture
// being read (through any spelling, link or case of its name), or an empty text:
// the target itself, the info file of RGB and Q0, and the ".bak" name that an old
// target takes where the format keeps a backup. The picture is never given up for its own
// conversion, not even into a backup that the next conversion would replace.
std::string inputWrittenOver(const PicImage& picture, const OutputFormat& format, const char* outputName,
                             const RunOptions& options) {
    if (format.onScreen) return "";
    std::vector<std::string> names{outputName};
    if (format.hasInfoFile) {
        names.emplace_back(outputName);
        replaceExtension(names.back(), options.infoIpr ? "IPR" : "FAL");
    }
    if (format.writer->backup == Backup::keep) names.push_back(backupNameOf(outputName));
    for (const std::string& name : names)
        if (dosIsSameFile(*picture.in.file, name.c_str())) return name;
    return "";
}

}  // namespace

int convertPicture(const char* inputName, const char* outputName, const RunOptions& options) {
    // An interrupt from here until the output is in place fails this picture.
    setInterruptStatus(1);
    setPictureName(inputName);
    const OutputFormat& format = *options.format;
    PicResult opened = PicResult::ok;
    std::unique_ptr<PicImage> picture = openPic(inputName, openOptionsForRun(options, false), opened);
    if (!picture) {
        endRunAfter(opened, options);
        return 1;
    }

    uint16_t fileDate = 0;
    uint16_t fileTime = 0;
    if (options.copyDate) getFileStamp(*picture->in.file, fileDate, fileTime);

    int16_t depth = picture->depth;
    const uint8_t* palette = picture->palette.get();
    // Type word 0x0021 codes two output lines per decoded line.
    int16_t outHeight = picture->typeWord == 0x0021 ? static_cast<int16_t>(picture->lines * 2) : picture->lines;

    // The output aspect is the picture's own, as the open read it: -a changes what
    // the report and PMT say and what the widening sees, not the resolution.
    LineProcessing lines;
    startLineProcessing(lines, *picture);
    if (options.forcedAspectM != 0) picture->aspectX = options.forcedAspectM;
    if (options.forcedAspectN != 0) picture->aspectY = options.forcedAspectN;
    if (options.widenDivisor != 0) {
        setupWidening(lines, *picture, options.widenDivisor);
        if (lines.widen < 0) outHeight = static_cast<int16_t>(outHeight * (1 - lines.widen));
    }

    Resolution resolution = aspectToResolution(lines.outAspectX, lines.outAspectY);

    uint16_t ditherRequest = options.ditherRequest;
    // The screen shows 16 colours: deeper pictures are reduced unless 8 were asked for.
    if (format.onScreen && depth > 4 && ((ditherRequest & 0xFF) == 8 || (ditherRequest & 0xFF) == 0)) {
        ditherRequest = static_cast<uint16_t>((ditherRequest & 0xFF00) | 4);
    }

    tell(msg::conversion, format.name, inputName, outputName);
    printPictureReport(*picture, format.resolution, resolution);
    if (lines.widen > 0) tell(msg::widening, lines.widen + 1, lines.widen, picture->width, lines.outWidth);
    if (ditherRequest != 0) {
        if (format.tellsDither) tell(msg::dither, ditherRequest & 0xFF);
        palette = setupDither(lines, ditherRequest);
        if (palette == nullptr) {
            endRunAfter(PicResult::noFixedMemory, options);
            return 1;
        }
        depth = (ditherRequest & 0xFF) == 8 ? 8 : 4;
    }

    WriterOpenArgs args;
    args.outputName = outputName;
    args.clampedDepth = depth > 8 ? 24 : depth;
    args.depth = depth;
    args.pictureDepth = picture->depth;
    args.width = lines.outWidth;
    args.height = outHeight;
    args.dpiX = resolution.horizontal;
    args.dpiY = resolution.vertical;
    args.ppmX = resolution.horizontal * 40;
    args.ppmY = resolution.vertical * 40;
    args.posX = picture->posX;
    args.posY = picture->posY;
    args.aspectX = picture->aspectX;
    args.aspectY = picture->aspectY;
    args.outAspectX = lines.outAspectX;
    args.outAspectY = lines.outAspectY;
    args.palette = palette;
    args.comment = options.keepMmHeader ? picture->comment.c_str() : shownCommentOf(*picture);
    args.author = picture->author;
    args.fileTime = fileTime;
    args.fileDate = fileDate;
    // The averages that widening puts between pixels need all eight bits.
    ColourBits bits = lines.widen > 0 ? ColourBits{} : colourBitsOf(*picture);
    args.colourBits[0] = bits.red;
    args.colourBits[1] = bits.green;
    args.colourBits[2] = bits.blue;
    args.codedBytes = dosFileSize(*picture->in.file);
    args.tiffMotorola = options.tiffMotorola;
    args.infoIpr = options.infoIpr;
    args.pmy = format.alwaysRgb;
    args.waitForKeys = options.waitKeyPerPicture;
    args.events = programEvents();

    // Writing over the picture while it is read would lose it and spoil the output.
    std::string clash = inputWrittenOver(*picture, format, outputName, options);
    if (!clash.empty()) {
        tell(msg::cannotOpen, clash.c_str());
        return 1;
    }

    // An undecodable picture (no memory for its lines) is given up before the writer
    // opens, so that no file is touched for it.
    PicResult prepared = prepareDecoding(*picture);
    if (prepared != PicResult::ok) {
        endRunAfter(prepared, options);
        return 1;
    }

    const FormatWriter* writer = format.writer;
    HeldContext context(writer->open(args), WriterHold{writer});
    if (context == nullptr) return 1;

    // When not one line could be decoded (the first code-map row could not be had)
    // the output would be an empty picture: it is given up instead, and an existing
    // target stays as it was.
    PicResult decoded = runPicture(*picture, lines, LineTarget{context.get(), writer->writeLine});
    if (decoded != PicResult::ok) {
        context.reset();
        endRunAfter(decoded, options);
        return 1;
    }

    if (options.copyDate && !format.onScreen) {
        DosFile* stream = writer->stream(context.get());
        if (stream != nullptr) setFileStamp(*stream, fileDate, fileTime);
    }
    switch (writer->close(context.release())) {
        case OutputResult::done: return 0;
        case OutputResult::refused: return 1;
        case OutputResult::writeFailed: endRunAfter(PicResult::refused, options); return 1;
        case OutputResult::stopped: exitProgram(1);
    }
    return 1;
}
