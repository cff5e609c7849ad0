// Pictures opened for the tests: a file's stream and the record read over it, as the
// program holds them, or the row source over them; closing one closes both.
#pragma once

#include "lineproc/row_source.h"
#include "pic/pic_image.h"
#include "pic/pic_open.h"
#include "platform/dos_file.h"

struct OpenedPicture {
    DosFilePtr file;
    PicPtr picture;

    PicImage* operator->() const { return picture.get(); }
    PicImage& operator*() const { return *picture; }
    explicit operator bool() const { return static_cast<bool>(picture); }
};

// Opens the file at path and the picture in it (openPic); a file that cannot be
// opened gives cannotOpen after the event.
OpenedPicture openPicFile(const char* path, const PicOpenOptions& options, PicResult& result);
void closePic(OpenedPicture picture);

struct OpenedRows {
    DosFilePtr file;
    RowSource rows;

    OpenedRows() = default;
    OpenedRows(OpenedRows&&) = default;
    OpenedRows& operator=(OpenedRows&&) = default;
    ~OpenedRows() { closeRowSource(rows); }
    PicImage* operator->() const { return rows.picture.get(); }
    explicit operator bool() const { return static_cast<bool>(rows.picture); }
};

// The row source over the file at path (openRowSource).
OpenedRows openRowFile(const char* path, const RowSourceOptions& options, PicResult& result);
