// The report block of a picture: the size line, the resolution line of the output's
// kind and the comment line; the rule that turns a pixel aspect into resolution
// numbers; and the header-only mode.
#include "cli/header_report.h"

#include "base/messages.h"
#include "voice/voice.h"
#include "cli/run_rules.h"
#include "pic/pic_open.h"
#include "platform/console.h"

Resolution aspectToResolution(int16_t aspectX, int16_t aspectY) {
    Resolution result;
    int16_t m = aspectX;
    int16_t n = aspectY;
    while ((m & 1) == 0 && (n & 1) == 0 && !(m == 0 && n == 0)) {
        m = static_cast<int16_t>(m >> 1);
        n = static_cast<int16_t>(n >> 1);
    }
    if (m == 0 || n == 0) {
        tell(msg::badAspect);
        return result;
    }
    if (m == n) return result;
    // The pair reads pixel width : pixel height, so a pixel wider than tall gets the
    // smaller horizontal resolution; small pairs are scaled up to useful numbers.
    int32_t factor = 1;
    if (m <= 5 && n <= 5) factor = 50;
    else if (m <= 10 && n <= 10) factor = 25;
    else if (m <= 50 && n <= 50) factor = 10;
    result.horizontal = static_cast<int32_t>(n) * factor;
    result.vertical = static_cast<int32_t>(m) * factor;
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

int showHeader(const char* fileName, const RunOptions& options) {
    setPictureName(fileName);
    PicResult opened = PicResult::ok;
    std::unique_ptr<PicImage> picture = openPic(fileName, openOptionsForRun(options, true), opened);
    if (!picture) {
        endRunAfter(opened, options);
        return 1;
    }
    // Only for its warning, which so comes before the name line.
    aspectToResolution(picture->aspectX, picture->aspectY);
    tell(msg::nameLine, fileName);
    printPictureReport(*picture, ResolutionKind::None, Resolution{});
    closePic(std::move(picture));
    return 0;
}
