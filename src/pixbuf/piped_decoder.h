// A picture decoded in a thread of its own from the bytes a caller hands over in
// pieces, for loaders that are given a file piece by piece (gdk-pixbuf's
// load_increment) while libtovix reads a stream and cannot stop in mid-picture to
// wait for more.
//
//   caller's thread                          decoding thread
//   feed(bytes) ── write ──> pipe ── read ──> tovix_open_stream, tovix_decode_row
//   take()      <── header, rows, the end ─── (queued under the mutex)
//
// The decoder reads a pipe, so it waits for bytes that have not come yet instead of
// taking their absence for the end of the file: a picture in pieces decodes exactly
// as the whole file does, and only the end of the input (endInput) can make it
// short. The pipe is a local socket pair, so that a write after the decoder has
// ended and closed its end fails (feed gives false) instead of raising SIGPIPE in the
// caller's process. The decoding thread never waits for the caller's thread, so a
// caller blocked in feed() on a full pipe is always let go, by the decoder reading on
// or by its end. Only the caller's thread calls the members below.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <pthread.h>

class PipedDecoder {
public:
    // What the decoding thread has told since the last take().
    struct Progress {
        bool header = false;         // the header has been read: width and height hold
        uint32_t width = 0;          // pixels of a row (widened)
        uint32_t height = 0;         // rows of the picture
        uint32_t firstRow = 0;       // the first of the rows in `rgb`
        uint32_t rows = 0;           // rows in `rgb`, width x 3 bytes each
        std::vector<uint8_t> rgb;
        bool ended = false;          // decoding has ended; `status` says how
        int status = 0;              // TOVIX_DONE or the error that ended it
    };

    PipedDecoder() = default;
    PipedDecoder(const PipedDecoder&) = delete;
    PipedDecoder& operator=(const PipedDecoder&) = delete;
    // Ends the input and waits for the thread.
    ~PipedDecoder();

    // Makes the pipe and starts the thread, which widens as tovix_set_widening does
    // with the divisor. False when the pipe or the thread cannot be had.
    bool start(int wideningDivisor);

    // Writes the bytes into the pipe, waiting while it is full. False when the
    // decoder takes no more bytes: it has ended (take() tells how), or the pipe
    // failed.
    bool feed(const uint8_t* bytes, std::size_t size);

    // No more bytes come: the decoder sees the end of the file.
    void endInput();

    // Asks the thread to decode no more rows: nobody wants them. It then ends with
    // TOVIX_DONE after the rows it has.
    void stopDecoding();

    // Moves what the thread has told since the last call into `progress` (its rows
    // replace those it held). With `wait`, first waits until there is something new
    // or decoding has ended. `progress.ended` stays true once set.
    void take(Progress& progress, bool wait);

    // Ends the input and waits for the thread to end.
    void finish();

private:
    void run();
    // The header and each row are queued for take(); each gives TOVIX_OK to decode on,
    // TOVIX_DONE when stopDecoding() has been asked for, or TOVIX_ERROR_NO_MEMORY when
    // the row cannot be queued.
    int tellHeader(uint32_t width, uint32_t height);
    int tellRow(const uint8_t* rgb, std::size_t size);
    void tellEnd(int status);

    pthread_t thread_{};
    bool running_ = false;            // thread_ has been started and not yet joined
    int writeEnd_ = -1;               // the caller's end of the pipe, -1 once closed
    int readEnd_ = -1;                // the thread's end, which it closes when it ends
    int wideningDivisor_ = 0;

    // Shared with the decoding thread, under the mutex.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool header_ = false;
    uint32_t width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;        // rows decoded and not yet taken
    uint32_t rowsTaken_ = 0;          // rows handed to the caller before those in rgb_
    uint32_t rowsQueued_ = 0;         // rows in rgb_
    bool headerTaken_ = false;
    bool ended_ = false;
    int status_ = 0;
    bool stopRequested_ = false;
};
