// The contract of an output format: open, one call per line, close.
//
// open gets the arguments of the conversion, creates the output and writes what
// precedes the pixels; it gives a context or nothing (having told its reason).
// writeLine is called once per output line, top line first, at most as many times as
// the height given to the open; it gives false when the line could not be written
// (after the writeError event), and nothing more is written then. close writes what
// follows the pixels, commits the output and frees the context; it gives done when
// the output is in place, refused when the commit failed (having told why; the
// target is as it was) and writeFailed when the last writes failed. discard frees
// the context without committing (the temporary file is removed, the target
// untouched). stream gives the driver the output stream, on which it sets the
// file's date before the close. backup says whether the output keeps an old target
// as its ".bak" namesake: the open creates its output with it, and the driver
// knows from it which names a conversion writes over.
#pragma once

#include <cstdint>

#include "base/events.h"
#include "base/file_services.h"
#include "base/pixel.h"
#include "platform/dos_file.h"

// What the driver hands to the open of a writer; each format takes the fields its
// open uses and leaves the rest.
struct WriterOpenArgs {
    const char* outputName = "";  // the final output path
    int16_t clampedDepth = 0;     // 4 or 8 for palette and dithered pictures, else 24 (TIF, BMP, display)
    int16_t depth = 0;            // after dither, not clamped: 4, 8, 12, 15, 16, 24 (PMT/PMY, DJP)
    int16_t pictureDepth = 0;     // the picture's own depth, untouched by dither (RGB/Q0)
    int16_t width = 0;            // outWidth
    int16_t height = 0;           // the lines the decoder will deliver
    int32_t dpiX = 100, dpiY = 100;  // resolution in dots per inch (TIF)
    int32_t ppmX = 4000, ppmY = 4000;  // resolution in pixels per metre, dpi * 40 (BMP, PNG)
    int16_t posX = 0, posY = 0;   // the picture's position (RGB/Q0, PMT/PMY, PNG)
    int16_t aspectX = 0, aspectY = 0;        // after -a (PMT/PMY)
    int16_t outAspectX = 0, outAspectY = 0;  // the output pair (RGB/Q0)
    const uint8_t* palette = nullptr;  // 3 bytes an entry, or none (TIF, BMP, PMT, DJP, PNG)
    const char* comment = nullptr;     // PMT/PMY, PNG: whole comment with -mm, else the comment proper
    const char* author = nullptr;      // PMT/PMY, PNG
    uint16_t fileTime = 0, fileDate = 0;  // the input's DOS time and date, 0 when not copied (PMT/PMY, PNG)
    uint8_t colourBits[3] = {8, 8, 8};  // PNG: the bits of red, green and blue the colours really have
    long codedBytes = 0;        // PNG: the size of the PIC file, how busy the picture is; 0 unknown
    bool tiffMotorola = false;  // TIF: MM byte order
    bool infoIpr = false;       // RGB/Q0: .IPR info file instead of .FAL
    bool pmy = false;           // PMT/PMY: write PMY
    bool waitForKeys = false;   // display: the key loop after the picture (-k)
    EventSink events;           // where the writer's messages go
};

struct FormatWriter {
    void* (*open)(const WriterOpenArgs& args);
    LineWriter writeLine;
    OutputResult (*close)(void* context);
    void (*discard)(void* context);
    DosFile* (*stream)(void* context);
    Backup backup;
};
