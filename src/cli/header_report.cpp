// The report block of a picture: the size line, the resolution line of the output's
// kind and the comment line; the rule that turns a pixel aspect into resolution
// numbers; and the header-only mode.
#include "cli/header_report.h"

#include "base/byte_source.h"
#include "base/messages.h"
#include "voice/voice.h"
#include "cli/run_rules.h"
#include "pic/pic_open.h"
#include "platform/console.h"
#include "platform/interrupt.h"

Resolution aspectToResolution(int16_t aspectX, int16_t aspectY) {
    bool known = true;
    Resolution result = resolutionOf(aspectX, aspectY, known);
    if (!known) tell(msg::badAspect);
    return result;
}

void printPictureReport(const PicImage& picture, ResolutionKind kind, Resolution resolution) {
    int16_t right = static_cast<int16_t>(picture.posX + picture.width - 1);
    int16_t bottom = static_cast<int16_t>(picture.posY + picture.height - 1);
    tell(msg::sizeLine, picture.width, picture.height, picture.depth, picture.aspectX, picture.aspectY,
        static_cast<unsigned>(picture.typeWord), picture.posX, picture.posY, right, bottom);
    if (kind == ResolutionKind::Tiff) {
        tell(msg::tiffResolution, static_cast<long>(resolution.horizontal), static_cast<long>(resolution.vertical));
    } else if (kind == ResolutionKind::Bmp || kind == ResolutionKind::Png) {
        tell(kind == ResolutionKind::Bmp ? msg::bmpResolution : msg::pngResolution,
             static_cast<long>(static_cast<int32_t>(resolution.horizontal * 40)),
             static_cast<long>(static_cast<int32_t>(resolution.vertical * 40)));
    }
    if (!picture.comment.empty()) tell(msg::commentLine, pictureText(picture.comment.c_str()).c_str());
}

int showHeader(const PictureFile& input, const RunOptions& options) {
    setPictureName(input.name);
    DosFilePtr file = openInputFile(input);
    if (!file) return 1;
    return showHeaderOf(input.name, fileSource(*file), options);
}

int showHeaderOf(const std::string& name, ByteSource source, const RunOptions& options) {
    setPictureName(name);
    PicResult opened = PicResult::ok;
    PicPtr picture = openPic(source, openOptionsForRun(options, true), opened);
    if (!picture) {
        endRunAfter(opened, options);
        return 1;
    }
    // Only for its warning, which so comes before the name line.
    aspectToResolution(picture->aspectX, picture->aspectY);
    // The name line and the report in one write; the stop signals wait meanwhile, so
    // that what is written before an interrupt is the whole block.
    StopSignalHold hold;
    ReportBlock block;
    tell(msg::nameLine, name.c_str());
    printPictureReport(*picture, ResolutionKind::None, Resolution{});
    block.close(true);
    closePic(std::move(picture));
    return 0;
}
