// The C library's character type of UTF-8 for this thread alone, for a library that
// converts names into the locale's charset (libarchive): the program itself never
// sets a locale, so the C library's is C.
#pragma once

// While entered, this thread's C library character type is UTF-8 (C.UTF-8); left,
// it is what it was. Nothing when C.UTF-8 is not there.
class ThreadUtf8Characters {
public:
    ThreadUtf8Characters();
    ~ThreadUtf8Characters() { leave(); }
    ThreadUtf8Characters(const ThreadUtf8Characters&) = delete;
    ThreadUtf8Characters& operator=(const ThreadUtf8Characters&) = delete;
    void enter();
    void leave();

private:
    void* utf8_ = nullptr;
    void* saved_ = nullptr;
};
