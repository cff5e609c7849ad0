// The decoding thread of PipedDecoder and the hand-over of what it decodes.
#include "pixbuf/piped_decoder.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "tovix.h"

PipedDecoder::~PipedDecoder() { finish(); }

bool PipedDecoder::start(int wideningDivisor) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    // pthread_create rather than std::thread: a failure is a result, not an
    // exception thrown through the loader's C callers. The thread reads its end and
    // the divisor from the record; the creation orders those writes before it.
    readEnd_ = ends[0];
    wideningDivisor_ = wideningDivisor;
    auto body = [](void* self) -> void* {
        static_cast<PipedDecoder*>(self)->run();
        return nullptr;
    };
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, body, this) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    thread_ = thread;
    running_ = true;
    writeEnd_ = ends[1];
    return true;
}

bool PipedDecoder::feed(const uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        if (writeEnd_ < 0) return false;
        ssize_t written = ::send(writeEnd_, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void PipedDecoder::endInput() {
    if (writeEnd_ < 0) return;
    ::close(writeEnd_);
    writeEnd_ = -1;
}

void PipedDecoder::stopDecoding() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
}

void PipedDecoder::take(Progress& progress, bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) {
        changed_.wait(lock, [this] { return ended_ || rowsQueued_ > 0 || (header_ && !headerTaken_); });
    }
    progress.header = header_;
    progress.width = width_;
    progress.height = height_;
    progress.firstRow = rowsTaken_;
    progress.rows = rowsQueued_;
    // The thread gets the caller's old buffer back, and with it its capacity.
    progress.rgb.swap(rgb_);
    rgb_.clear();
    rowsTaken_ += rowsQueued_;
    rowsQueued_ = 0;
    headerTaken_ = header_;
    progress.ended = ended_;
    progress.status = status_;
}

void PipedDecoder::finish() {
    endInput();
    if (!running_) return;
    ::pthread_join(thread_, nullptr);
    running_ = false;
}

int PipedDecoder::tellHeader(uint32_t width, uint32_t height) {
    std::lock_guard<std::mutex> lock(mutex_);
    header_ = true;
    width_ = width;
    height_ = height;
    changed_.notify_one();
    return stopRequested_ ? TOVIX_DONE : TOVIX_OK;
}

int PipedDecoder::tellRow(const uint8_t* rgb, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The queue grows only as far as the caller lags behind; a queue that cannot grow
    // ends the picture as the library's own shortage of memory does.
    try {
        rgb_.insert(rgb_.end(), rgb, rgb + size);
    } catch (const std::bad_alloc&) {
        return TOVIX_ERROR_NO_MEMORY;
    }
    ++rowsQueued_;
    changed_.notify_one();
    return stopRequested_ ? TOVIX_DONE : TOVIX_OK;
}

void PipedDecoder::tellEnd(int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    status_ = status;
    changed_.notify_one();
}

void PipedDecoder::run() {
    const int readEnd = readEnd_;
    std::FILE* stream = ::fdopen(readEnd, "rb");
    if (stream == nullptr) {
        tellEnd(TOVIX_ERROR_NO_MEMORY);
        ::close(readEnd);
        return;
    }
    int status = TOVIX_OK;
    tovix_decoder* decoder = tovix_open_stream(stream, &status);
    if (decoder != nullptr) {
        tovix_set_widening(decoder, wideningDivisor_);
        tovix_info info;
        tovix_get_info(decoder, &info);
        std::vector<uint8_t> row(static_cast<std::size_t>(info.width) * 3);
        // Each hand-over says under its one lock whether to go on: a stop asked for
        // since the last one ends the rows with TOVIX_DONE.
        status = tellHeader(info.width, info.height);
        while (status == TOVIX_OK) {
            status = tovix_decode_row(decoder, row.data(), row.size());
            if (status == TOVIX_OK) status = tellRow(row.data(), row.size());
        }
        tovix_close(decoder);
    }
    // The end is told before the pipe closes, so a caller whose feed() fails finds it.
    tellEnd(status);
    std::fclose(stream);
}
