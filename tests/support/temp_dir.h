// A fresh temporary directory per test, removed with everything in it afterwards,
// with small helpers to put files in and read them back.
#pragma once

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const;
    void write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The names in the directory, sorted.
    std::vector<std::string> list() const;
    // The hidden names among them (a leading "."), where outputs keep their
    // temporary files until the commit.
    std::vector<std::string> hiddenNames() const;

private:
    std::string path_;
};

std::string readFileBytes(const std::string& path);

// Gives the file the local date and time as its access and modification time and
// returns that time.
long setFileLocalTime(const std::string& path, int year, int month, int day, int hour, int minute, int second);
// Writes the whole file; false when it could not be created or written.
bool writeFileBytes(const std::string& path, const std::string& bytes);
bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
