// The contract of an output format: open, one call per line, close.
//
// open gets three records, each of one kind of fact, and the sink of its messages:
// the output target (where the output goes and the run's choices for its format),
// the row format (the rows it will be handed) and the picture's facts (what the
// picture and its file say that a format may keep). It creates the output and
// writes what precedes the pixels; it gives a context or nothing (having told its
// reason). writeLine is called once per output line, top line first, at most as
// many times as the height of the row format; it gives false when the line could
// not be written (after the writeError event), and nothing more is written then.
// close writes what follows the pixels, commits the output and frees the context;
// it gives done when the output is in place, refused when the commit failed (having
// told why; the target is as it was) and writeFailed when the last writes failed.
// discard frees the context without committing (the temporary file is removed, the
// target untouched). backup says whether the output keeps an old target as its
// ".bak" namesake: the open creates its output with it, and the driver knows from it
// which names a conversion writes over.
//
// An output goes to files (a temporary name, committed whole at the close) unless
// the target names a sink: then every byte of it, info files too, goes to the sink,
// and the close commits it there (output_files.h).
#pragma once

#include <cstdint>

#include "base/events.h"
#include "base/output_files.h"
#include "base/pixel.h"

// Where the output goes and how its format is written: the run's choices.
struct OutputTarget {
    const char* name = "";             // the final output path (the display shows it as its label)
    const OutputSink* sink = nullptr;  // the sink every output byte goes to in place of files, or none
    bool tiffMotorola = false;         // TIF: MM byte order
    bool infoIpr = false;              // RGB/Q0: .IPR info file instead of .FAL
    bool pmy = false;                  // PMT/PMY: write PMY
    bool waitForKeys = false;          // display: the key loop after the picture (-k)
    bool copyDate = false;             // the output file carries the input's date (PictureFacts)
    bool noBackup = false;             // an old target is replaced without its ".bak" namesake
    int pngThreads = 0;                // PNG: threads that deflate the rows (png_deflate.h): 0 the
                                       // writer's choice, 1 the caller's alone; the bytes are the same
};

// The rows the writer is handed, as the row source and the dither give them.
struct RowFormat {
    int16_t width = 0;                  // pixel words a row (after widening)
    int16_t height = 0;                 // the rows the decoder will deliver
    int16_t depth = 0;                  // after dither: 4, 8, 12, 15, 16, 24 (PMT/PMY, DJP; see clampedDepth)
    const uint8_t* palette = nullptr;   // 3 bytes an entry (the dither's when dithered), or none
    uint8_t colourBits[3] = {8, 8, 8};  // the bits of red, green and blue the colours really have (PNG)
};

// The depth of the formats that have palette forms for 16 and 256 colours only (TIF,
// BMP, PNG): 4 or 8 for palette and dithered pictures, 24 for every other depth.
inline int16_t clampedDepth(const RowFormat& rows) { return rows.depth == 4 || rows.depth == 8 ? rows.depth : 24; }

// What the picture and its file say of themselves, which formats keep beside the pixels.
struct PictureFacts {
    int16_t posX = 0, posY = 0;        // the picture's position (RGB/Q0, PMT/PMY, PNG)
    int16_t aspectX = 0, aspectY = 0;  // the aspect after -a (PMT/PMY)
    int32_t dpiX = 100, dpiY = 100;    // the resolution of the output aspect in dots per inch (TIF;
                                       // BMP and PNG in pixels per metre: pixelsPerMetre)
    const char* comment = nullptr;     // PMT/PMY, PNG: the whole comment with -mm, else the comment proper
    const char* author = nullptr;      // PMT/PMY, PNG
    uint16_t fileTime = 0, fileDate = 0;  // the input's DOS time and date, 0 when not copied (PMT/PMY, PNG)
    long codedBytes = 0;               // the size of the PIC file, how busy the picture is (PNG); 0 unknown
};

// A resolution in dots per inch as BMP and PNG state it: pixels per metre, 40 a dot
// per inch.
inline int32_t pixelsPerMetre(int32_t dpi) { return dpi * 40; }

struct FormatWriter {
    void* (*open)(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts, EventSink events);
    LineWriter writeLine;
    OutputResult (*close)(void* context);
    void (*discard)(void* context);
    Backup backup;
};
