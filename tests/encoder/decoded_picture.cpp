// Decoding through the program's own decoder, from memory or a file, with a sink that
// counts what it is told.
#include "encoder/decoded_picture.h"

#include "base/byte_source.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "platform/dos_file.h"
#include "support/memory_stream.h"

namespace {

// The context is the address of the int given to the sink; the kind of event and its arguments are
// ignored.
void countEvent(void* context, Event, const EventArgs&) { ++*static_cast<int*>(context); }

DecodedPicture decodeStream(DosFilePtr file) {
    DecodedPicture decoded;
    PicOpenOptions options;
    options.events = EventSink{&decoded.events, countEvent};
    PicPtr picture = openPic(fileSource(*file), options, decoded.result);
    // The open has already put its reason in decoded.result, and the other fields keep their
    // defaults.
    if (!picture) return decoded;
    decoded.typeWord = picture->typeWord;
    decoded.depth = picture->depth;
    decoded.width = picture->width;
    decoded.height = picture->height;
    decoded.aspectX = picture->aspectX;
    decoded.aspectY = picture->aspectY;
    decoded.posX = picture->posX;
    decoded.posY = picture->posY;
    decoded.comment.assign(picture->comment.c_str(), picture->comment.size());
    decoded.shownComment = shownCommentOf(*picture);
    decoded.author = picture->author;
    // The palette is packed three bytes an entry, so a depth of 4 reads 16 entries, 48 bytes.
    if (picture->palette && picture->depth <= 8) {
        const uint8_t* entry = picture->palette.get();
        for (int i = 0; i < 1 << picture->depth; ++i, entry += 3) decoded.palette.push_back({entry[0], entry[1], entry[2]});
    }
    // A null line ends the loop both after the last line and on a failure, and only result tells
    // them apart. Lines decoded before a failure stay in pixels.
    PicResult result = PicResult::ok;
    while (const PixelWord* line = decodeNextLine(*picture, result))
        decoded.pixels.insert(decoded.pixels.end(), line, line + picture->width);
    decoded.result = result;
    closePic(std::move(picture));
    return decoded;
}

}  // namespace

DecodedPicture decodePicBytes(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    return decodeStream(std::move(stream.file));
}

DecodedPicture decodePicFile(const std::string& path) {
    DosFilePtr file = dosOpen(path.c_str(), "rb");
    // The default result is cannotOpen, so a file that does not open reads as a failed decode.
    if (!file) return DecodedPicture{};
    return decodeStream(std::move(file));
}

// The source points into the vectors beside it. Moving the whole struct keeps those pointers good,
// but a copy's source would still point into the first one's vectors, as would resizing them
// afterwards leave it dangling.
SourceBuffers sourceOf(const DecodedPicture& picture, bool withPalette) {
    SourceBuffers buffers;
    std::size_t pixels = picture.pixels.size();
    buffers.rgb.resize(3 * pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
        // Pixel p fills bytes 3p to 3p + 2, so pixel 2 has bytes 6, 7 and 8.
        buffers.rgb[3 * p] = redOf(picture.pixels[p]);
        buffers.rgb[3 * p + 1] = greenOf(picture.pixels[p]);
        buffers.rgb[3 * p + 2] = blueOf(picture.pixels[p]);
    }
    buffers.source.width = picture.width;
    buffers.source.height = picture.height;
    buffers.source.rgb = buffers.rgb.data();
    if (withPalette && picture.depth <= 8) {
        buffers.indices.resize(pixels);
        for (std::size_t p = 0; p < pixels; ++p) buffers.indices[p] = indexOf(picture.pixels[p]);
        buffers.source.indices = buffers.indices.data();
        buffers.source.palette = picture.palette;
    }
    return buffers;
}
