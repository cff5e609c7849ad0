// The settings of one run, gathered from the whole command line before any file is
// touched, and the output-format table.
#pragma once

#include <cstdint>
#include <string>

enum OutputFormat : int16_t {
    kFormatTif = 1,
    kFormatBmp = 2,
    kFormatRgb = 3,
    kFormatQ0 = 4,
    kFormatPmt = 5,
    kFormatPmy = 6,
    kFormatDjp = 7,
    kFormatDisplay = 8,
};

// Name and output extension of each OutputFormat; the display (8) has none.
extern const char* const formatNames[9];

struct RunOptions {
    int16_t outputFormat = kFormatQ0;
    int16_t forcedAspectM = 0, forcedAspectN = 0;  // -a; 0 keeps the picture's value
    uint16_t ditherRequest = 0;   // low byte colour bits (0, 3, 4, 8), high byte pattern 0-4
    int16_t widenDivisor = 0;     // N of the (N+1)/N widening; 0 = off
    bool copyDate = true;         // give the output the input's date and time
    bool tiffMotorola = false;    // TIFF byte order MM
    bool infoIpr = false;         // .IPR info file instead of .FAL
    bool keepMmHeader = false;    // PMT/PMY get the comment with its /MM/ header
    bool headerOnly = false;      // -i
    std::string outputName;       // -o, the whole name
    bool outputNameGiven = false;
    // Program-wide settings that the option pass also gathers; the run hands them to
    // the decoder (trace) and the PC-9801 display (key loop).
    int traceLevel = 0;           // -z: 1, -z2: 2
    bool waitKeyPerPicture = false;  // -k
};
