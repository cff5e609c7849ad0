// The conversion of one picture: open it, apply the command-line overrides, decide on
// widening and dither, print the report block, open the writer, let the decoder run
// the picture through it line by line, give the output the input's date, close.
#include "driver/convert.h"

#include <memory>
#include <string>
#include <vector>

#include "driver/file_services.h"
#include "driver/header_report.h"
#include "driver/messages.h"
#include "lineproc/dither.h"
#include "lineproc/widen.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/interrupt.h"

namespace {

ResolutionKind resolutionKindOf(int16_t format) {
    if (format == kFormatTif) return ResolutionKind::Tiff;
    if (format == kFormatBmp) return ResolutionKind::Bmp;
    return ResolutionKind::None;
}

bool isRawFormat(int16_t format) { return format == kFormatRgb || format == kFormatQ0; }

// The open writer's context, held so that leaving the conversion by any road other
// than the close (an end of the program unwound in a test) still frees it, as a
// discard.
struct WriterHold {
    const FormatWriter* writer;
    void operator()(void* context) const { writer->discard(context); }
};
using HeldContext = std::unique_ptr<void, WriterHold>;

// The name of a file that the conversion would replace and that is the picture
// being read (through any spelling, link or case of its name), or an empty text:
// the target itself, the info file of RGB and Q0, and the ".bak" name that an old
// target of TIF, BMP, RGB or Q0 takes. The picture is never given up for its own
// conversion, not even into a backup that the next conversion would replace.
std::string inputWrittenOver(const PicImage& picture, int16_t format, const char* outputName, const RunOptions& options) {
    std::vector<std::string> names;
    if (format == kFormatDisplay) return "";
    names.emplace_back(outputName);
    if (isRawFormat(format)) {
        names.emplace_back(outputName);
        replaceExtension(names.back(), options.infoIpr ? "IPR" : "FAL");
    }
    if (format == kFormatTif || format == kFormatBmp || isRawFormat(format)) names.push_back(backupNameOf(outputName));
    for (const std::string& name : names)
        if (dosIsSameFile(*picture.file, name.c_str())) return name;
    return "";
}

}  // namespace

int convertPicture(const char* inputName, const char* outputName, const RunOptions& options) {
    // An interrupt from here until the output is in place fails this picture.
    setInterruptStatus(1);
    const int16_t format = options.outputFormat;
    std::unique_ptr<PicImage> picture = openPic(inputName, 0);
    if (!picture) return 1;

    uint16_t fileDate = 0;
    uint16_t fileTime = 0;
    if (options.copyDate) getFileStamp(*picture->file, fileDate, fileTime);

    int16_t depth = picture->depth;
    const uint8_t* palette = picture->palette.get();
    // Type word 0x0021 codes two output lines per decoded line.
    int16_t outHeight = picture->typeWord == 0x0021 ? static_cast<int16_t>(picture->lines * 2) : picture->lines;

    if (options.forcedAspectM != 0) picture->aspectX = options.forcedAspectM;
    if (options.forcedAspectN != 0) picture->aspectY = options.forcedAspectN;

    if (options.widenDivisor != 0) {
        setupWidening(*picture, options.widenDivisor);
        if (picture->widen < 0) outHeight = static_cast<int16_t>(outHeight * (1 - picture->widen));
    }

    Resolution resolution = aspectToResolution(picture->outAspectX, picture->outAspectY);

    uint16_t ditherRequest = options.ditherRequest;
    // The screen shows 16 colours: deeper pictures are reduced unless 8 were asked for.
    if (format == kFormatDisplay && depth > 4 && ((ditherRequest & 0xFF) == 8 || (ditherRequest & 0xFF) == 0)) {
        ditherRequest = static_cast<uint16_t>((ditherRequest & 0xFF00) | 4);
    }

    const char* formatName = (format >= kFormatTif && format <= kFormatDisplay) ? formatNames[format] : "";
    say(msg::conversion, formatName, inputName, outputName);
    printPictureReport(*picture, resolutionKindOf(format), resolution);
    if (picture->widen > 0) {
        say(msg::widening, picture->widen + 1, picture->widen, picture->width, picture->outWidth);
    }
    if (ditherRequest != 0) {
        if (!isRawFormat(format)) say(msg::dither, ditherRequest & 0xFF);
        palette = setupDither(*picture, ditherRequest);
        depth = (ditherRequest & 0xFF) == 8 ? 8 : 4;
    }

    const FormatWriter* writer = writerFor(format);
    if (writer == nullptr) {
        say("%s", msg::badFormatNumber);
        exitProgram(1);
    }

    WriterOpenArgs args;
    args.outputName = outputName;
    args.clampedDepth = depth > 8 ? 24 : depth;
    args.depth = depth;
    args.pictureDepth = picture->depth;
    args.width = picture->outWidth;
    args.height = outHeight;
    args.dpiX = resolution.horizontal;
    args.dpiY = resolution.vertical;
    args.ppmX = resolution.horizontal * 40;
    args.ppmY = resolution.vertical * 40;
    args.posX = picture->posX;
    args.posY = picture->posY;
    args.aspectX = picture->aspectX;
    args.aspectY = picture->aspectY;
    args.outAspectX = picture->outAspectX;
    args.outAspectY = picture->outAspectY;
    args.palette = palette;
    args.comment = options.keepMmHeader ? picture->comment.c_str() : shownCommentOf(*picture);
    args.author = picture->author;
    args.fileTime = fileTime;
    args.fileDate = fileDate;
    args.tiffMotorola = options.tiffMotorola;
    args.infoIpr = options.infoIpr;
    args.pmy = format == kFormatPmy;

    // Writing over the picture while it is read would lose it and spoil the output.
    std::string clash = inputWrittenOver(*picture, format, outputName, options);
    if (!clash.empty()) {
        say(msg::cannotOpen, clash.c_str());
        closePic(std::move(picture));
        return 1;
    }

    // An undecodable picture (no memory for its lines) is given up before the writer
    // opens, so that no file is touched for it.
    if (prepareDecoding(*picture) != 0) {
        closePic(std::move(picture));
        return 1;
    }

    HeldContext context(writer->open(args), WriterHold{writer});
    if (context == nullptr) {
        closePic(std::move(picture));
        return 1;
    }

    // When not one line could be decoded (the first code-map row could not be had)
    // the output would be an empty picture: it is given up instead; an existing TIF,
    // BMP, RGB or Q0 target stays as it was.
    if (decodePicture(*picture, context.get(), writer->writeLine) != 0) {
        context.reset();
        closePic(std::move(picture));
        return 1;
    }

    if (options.copyDate && format != kFormatDisplay) {
        DosFile* stream = writer->stream(context.get());
        if (stream != nullptr) {
            if (format == kFormatTif || isRawFormat(format)) dosSeek(*stream, 0, SEEK_SET);
            setFileStamp(*stream, fileDate, fileTime);
        }
    }
    int result = writer->close(context.release());
    closePic(std::move(picture));
    return result;
}
