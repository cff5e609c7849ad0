/*
 * Opens a file, then a picture or row source over its stream, and hands both back together, with a
 * failure at either step told through result.
 */
#include "support/opened_picture.h"

#include "base/byte_source.h"
#include "base/file_streams.h"

OpenedPicture openPicFile(const char* path, const PicOpenOptions& options, PicResult& result) {
    OpenedPicture opened;
    opened.file = openOrReport(path, "rb", options.events);
    if (!opened.file) {
        result = PicResult::cannotOpen;
        return opened;
    }
    opened.picture = openPic(fileSource(*opened.file), options, result);
    // A failed open leaves both members empty.
    if (!opened.picture) opened.file.reset();
    return opened;
}

void closePic(OpenedPicture picture) {
    // The picture goes first, while the stream under its source is still open.
    closePic(std::move(picture.picture));
    picture.file.reset();
}

OpenedRows openRowFile(const char* path, const RowSourceOptions& options, PicResult& result) {
    OpenedRows opened;
    opened.file = openOrReport(path, "rb", options.open.events);
    if (!opened.file) {
        result = PicResult::cannotOpen;
        return opened;
    }
    result = openRowSource(opened.rows, fileSource(*opened.file), options);
    // Any result but ok closes the stream; rows stays as openRowSource left it.
    if (result != PicResult::ok) opened.file.reset();
    return opened;
}
