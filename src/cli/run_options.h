// The settings of one run, gathered from the whole command line before any file is
// touched.
#pragma once

#include <cstdint>
#include <string>

#include "cli/formats.h"

struct RunOptions {
    const OutputFormat* format = &defaultFormat();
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
    int traceLevel = 0;           // -z: 1, -z2: 2 (the decoder's trace)
    bool waitKeyPerPicture = false;  // -k (the PC-9801 display's key loop)
    bool keepGoing = false;       // --keep-going: a picture that cannot be converted fails alone
    bool recursive = false;       // --recursive: folder arguments, and every folder below
    std::string outputDir;        // --output-dir: where the outputs go, or empty: beside the pictures
    bool noBackup = false;        // --no-backup: an old target is replaced without a .bak
    int jobs = 1;                 // --jobs: pictures at once (separate processes)
    bool jobsGiven = false;       // --jobs was given (with any number)
};
