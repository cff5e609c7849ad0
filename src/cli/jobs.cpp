// The run's side (the pictures started, their output printed in order, their turns
// to commit given) and the child's side (its output and its turn through the
// channel) of --jobs.
//
// The channel carries frames: a type byte, the payload's length (4 bytes, little
// end first) and the payload. From the child: O (a stream's byte, 1 or 2, and the
// bytes written there), G (at the commit gate: the end-of-file counts), D (done:
// the result, the counts, the directory changes it made), E (the program ended:
// its status and the counts). To the child: V (the verdict at the gate: 1 and the
// directory changes made since it began, or 0: give the outputs up).
#include "cli/jobs.h"

#include <signal.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "base/file_services.h"
#include "cli/program_events.h"
#include "platform/console.h"
#include "platform/directory_tables.h"
#include "platform/interrupt.h"
#include "platform/processes.h"
#include "platform/scratch_files.h"

namespace {

// --- Frames -------------------------------------------------------------------

constexpr char kOutput = 'O';
constexpr char kGate = 'G';
constexpr char kDone = 'D';
constexpr char kEnded = 'E';
constexpr char kVerdict = 'V';
constexpr std::size_t kFrameHead = 5;

void putNumber(std::string& out, int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

int64_t takeNumber(const std::string& in, std::size_t& at) {
    uint64_t bits = 0;
    for (int i = 0; i < 8 && at < in.size(); ++i, ++at) bits |= static_cast<uint64_t>(static_cast<unsigned char>(in[at])) << (8 * i);
    return static_cast<int64_t>(bits);
}

void putText(std::string& out, const std::string& text) {
    putNumber(out, static_cast<int64_t>(text.size()));
    out += text;
}

std::string takeText(const std::string& in, std::size_t& at) {
    std::size_t length = static_cast<std::size_t>(takeNumber(in, at));
    if (at > in.size() || length > in.size() - at) length = in.size() - std::min(at, in.size());
    std::string text = in.substr(std::min(at, in.size()), length);
    at += length;
    return text;
}

std::string frameOf(char type, const std::string& payload) {
    std::string frame(1, type);
    uint32_t length = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) frame += static_cast<char>((length >> (8 * i)) & 0xFF);
    return frame + payload;
}

// Takes one whole frame off the front of the bytes; false when none has come whole.
bool takeFrame(std::string& bytes, char& type, std::string& payload) {
    if (bytes.size() < kFrameHead) return false;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[1 + i])) << (8 * i);
    if (bytes.size() < kFrameHead + length) return false;
    type = bytes[0];
    payload = bytes.substr(kFrameHead, length);
    bytes.erase(0, kFrameHead + length);
    return true;
}

std::string changesOf(const std::vector<DirectoryChange>& changes, std::size_t from = 0) {
    std::string out;
    putNumber(out, static_cast<int64_t>(changes.size() - std::min(from, changes.size())));
    for (std::size_t i = from; i < changes.size(); ++i) {
        putNumber(out, changes[i].made ? 1 : 0);
        putNumber(out, static_cast<int64_t>(changes[i].kind));
        putText(out, changes[i].hostPath);
    }
    return out;
}

std::vector<DirectoryChange> takeChanges(const std::string& in, std::size_t& at) {
    std::vector<DirectoryChange> changes;
    int64_t count = takeNumber(in, at);
    for (int64_t i = 0; i < count && at < in.size(); ++i) {
        DirectoryChange change;
        change.made = takeNumber(in, at) != 0;
        change.kind = static_cast<EntryKind>(takeNumber(in, at));
        change.hostPath = takeText(in, at);
        changes.push_back(std::move(change));
    }
    return changes;
}

// --- The child ----------------------------------------------------------------

int childChannel = -1;
long toldAtStart = 0;
long resetsAtStart = 0;

// The end-of-file counts of this picture: reads past the end told, resets.
std::string countsOfPicture() {
    std::string out;
    putNumber(out, readsPastEndTold() - toldAtStart);
    putNumber(out, readsPastEndResets() - resetsAtStart);
    return out;
}

// A run that has gone leaves nobody to finish for: the scratch files go.
[[noreturn]] void abandon(int status) {
    removeScratchFiles();
    _exit(status);
}

void send(char type, const std::string& payload) {
    if (!sendAll(childChannel, frameOf(type, payload))) abandon(1);
}

void tapOutput(int stream, const char* bytes, std::size_t count) {
    std::string payload(1, static_cast<char>(stream));
    payload.append(bytes, count);
    send(kOutput, payload);
}

// Waits for the run's verdict: the outputs go in place (with the directories as
// the pictures before have left them), or they are given up and the child ends.
void childGate() {
    send(kGate, countsOfPicture());
    std::string head, payload;
    if (!receiveExactly(childChannel, head, kFrameHead) || head[0] != kVerdict) abandon(1);
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(head[1 + i])) << (8 * i);
    if (!receiveExactly(childChannel, payload, length) || payload.empty()) abandon(1);
    if (payload[0] != 1) abandon(0);
    std::size_t at = 1;
    applyDirectoryChanges(takeChanges(payload, at));
}

// exitProgram's last step in a child: the run hears the status and the counts.
void childEnded(int status) {
    std::string payload;
    putNumber(payload, status);
    payload += countsOfPicture();
    send(kEnded, payload);
    _exit(status);
}

int runChild(int channel, const PictureFile& picture, int readsPastEnd, const RunOptions& options,
             const PictureHandlers& handlers) {
    childChannel = channel;
    // The run tells of an interrupt, once; the child only cleans up after itself.
    static const char kSilent[] = "";
    installInterruptHandler(kSilent, 2);
    setExitCleanup(nullptr);
    setConsoleTap(tapOutput);
    setExitHook(childEnded);
    setCommitGate(childGate);
    setReadsPastEnd(readsPastEnd);
    toldAtStart = readsPastEndTold();
    resetsAtStart = readsPastEndResets();
    startDirectoryChangeLog();
    int result = handlePicture(picture, options, handlers);
    std::string payload;
    putNumber(payload, result);
    payload += countsOfPicture();
    payload += changesOf(takeDirectoryChangeLog());
    send(kDone, payload);
    return 0;
}

// --- The run ------------------------------------------------------------------

// The children alive, for the run's end, which may come in a signal handler: each
// is stopped and waited for, so that every scratch file is gone when the run ends.
constexpr int kMostChildren = 4096;
volatile int livePids[kMostChildren];

void remember(int pid) {
    for (int i = 0; i < kMostChildren; ++i)
        if (livePids[i] == 0) {
            livePids[i] = pid;
            return;
        }
}

void forget(int pid) {
    for (int i = 0; i < kMostChildren; ++i)
        if (livePids[i] == pid) livePids[i] = 0;
}

void stopEveryChild() {
    for (int i = 0; i < kMostChildren; ++i)
        if (livePids[i] > 0) stopChild(livePids[i]);
    for (int i = 0; i < kMostChildren; ++i) {
        int pid = livePids[i];
        if (pid <= 0) continue;
        livePids[i] = 0;
        reapChild(pid);
    }
}

struct Item {
    const char* argument = nullptr;  // an argument that named no picture, or none
    NoMatch why = NoMatch::none;
    PictureFile picture;
};

struct Job {
    enum class State { running, atGate, committing, done, ended, died };
    ChildProcess process;
    State state = State::running;
    int readsPastEnd = 0;        // the count it was started with
    std::size_t changesAt = 0;   // the run's change log when it was started
    std::string inbox;           // bytes of frames not yet whole
    std::deque<std::pair<int, std::string>> output;  // not yet printed
    long told = 0;
    long resets = 0;
    int result = 1;
    int status = 1;              // the status it ended the program with
    std::vector<DirectoryChange> changes;
};

class JobRun {
public:
    JobRun(const std::vector<const char*>& arguments, const RunOptions& options, const PictureHandlers& handlers)
        : arguments_(arguments), options_(options), handlers_(handlers), progress_(options) {}

    int run();

private:
    bool expandNext();
    void start(std::size_t item);
    bool finishHead();
    void print(Job& job);
    void readChildren();
    void take(Job& job);
    void restart(std::size_t item, Job& job);
    [[noreturn]] void endRun(int status);
    int running() const;

    const std::vector<const char*>& arguments_;
    const RunOptions& options_;
    const PictureHandlers& handlers_;
    Progress progress_;
    std::vector<Item> items_;
    std::size_t nextArgument_ = 0;
    std::size_t started_ = 0;   // items given to a child (or needing none)
    std::size_t finished_ = 0;  // items printed and counted, in order
    std::map<std::size_t, Job> jobs_;
    int readsPastEnd_ = 0;      // the run's count, after the pictures finished
    std::vector<DirectoryChange> changes_;  // every change of the finished pictures
    BatchTally tally_;
    std::size_t shownHead_ = SIZE_MAX;
    int picturesShown_ = 0;
};

int JobRun::running() const {
    int count = 0;
    for (const auto& [item, job] : jobs_) count += job.state == Job::State::running ? 1 : 0;
    return count;
}

// Expands the next argument into items; false when it must wait for the pictures
// before it (or there is none left).
bool JobRun::expandNext() {
    if (nextArgument_ >= arguments_.size()) return false;
    const char* arg = arguments_[nextArgument_];
    const bool pending = finished_ < items_.size();
    if (pending && mayNameRunOutputs(arg, options_)) return false;
    ArgumentMatches matches = expandArgument(arg, options_);
    if (matches.pictures.empty() && pending) return false;
    ++nextArgument_;
    if (matches.pictures.empty()) {
        items_.push_back(Item{arg, matches.why, PictureFile{}});
        return true;
    }
    if (progress_.wanted()) progress_.addToTotal(static_cast<int>(matches.pictures.size()));
    for (PictureFile& picture : matches.pictures) items_.push_back(Item{nullptr, NoMatch::none, std::move(picture)});
    return true;
}

void JobRun::start(std::size_t item) {
    std::vector<int> others;
    for (const auto& [index, job] : jobs_) others.push_back(job.process.channel);
    Job& job = jobs_[item];
    job.readsPastEnd = readsPastEnd_;
    job.changesAt = changes_.size();
    const PictureFile& picture = items_[item].picture;
    const int readsPastEnd = readsPastEnd_;
    bool started = startChild(job.process, others, [&](int channel) {
        return runChild(channel, picture, readsPastEnd, options_, handlers_);
    });
    if (!started) {
        // No process to be had: the picture is converted here, as one at a time.
        job.state = Job::State::died;
        job.status = -1;
        return;
    }
    remember(job.process.pid);
}

void JobRun::print(Job& job) {
    for (const auto& [stream, bytes] : job.output) {
        if (stream == 1) sayBytes(bytes.data(), bytes.size());
        else sayErrorBytes(bytes.data(), bytes.size());
    }
    job.output.clear();
}

void JobRun::take(Job& job) {
    char type = 0;
    std::string payload;
    while (takeFrame(job.inbox, type, payload)) {
        std::size_t at = 0;
        switch (type) {
            case kOutput:
                if (!payload.empty()) job.output.emplace_back(payload[0], payload.substr(1));
                break;
            case kGate:
                job.told = takeNumber(payload, at);
                job.resets = takeNumber(payload, at);
                job.state = Job::State::atGate;
                break;
            case kDone:
                job.result = static_cast<int>(takeNumber(payload, at));
                job.told = takeNumber(payload, at);
                job.resets = takeNumber(payload, at);
                job.changes = takeChanges(payload, at);
                job.state = Job::State::done;
                break;
            case kEnded:
                job.status = static_cast<int>(takeNumber(payload, at));
                job.told = takeNumber(payload, at);
                job.resets = takeNumber(payload, at);
                job.state = Job::State::ended;
                break;
            default: break;
        }
    }
}

void JobRun::readChildren() {
    std::vector<int> fds;
    std::vector<Job*> reading;
    for (auto& [item, job] : jobs_) {
        if (job.state == Job::State::done || job.state == Job::State::ended || job.state == Job::State::died) continue;
        fds.push_back(job.process.channel);
        reading.push_back(&job);
    }
    if (fds.empty()) return;
    std::vector<bool> ready;
    waitForInput(fds, ready);
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!ready[i]) continue;
        Job& job = *reading[i];
        long got = receiveSome(job.process.channel, job.inbox);
        take(job);
        if (got <= 0 && job.state != Job::State::done && job.state != Job::State::ended) job.state = Job::State::died;
    }
}

// Gives up the child's picture and starts it again with the run's count of reads
// past the end.
void JobRun::restart(std::size_t item, Job& job) {
    if (job.state == Job::State::atGate) sendAll(job.process.channel, frameOf(kVerdict, std::string(1, '\0')));
    stopChild(job.process.pid);
    closeChannel(job.process.channel);
    reapChild(job.process.pid);
    forget(job.process.pid);
    jobs_.erase(item);
    start(item);
}

[[noreturn]] void JobRun::endRun(int status) {
    stopEveryChild();
    for (auto& [item, job] : jobs_) closeChannel(job.process.channel);
    progress_.clear();
    exitProgram(status);
}

// Prints and counts the first picture not yet finished, as far as its child has
// come; true when it is finished.
bool JobRun::finishHead() {
    const std::size_t index = finished_;
    Item& item = items_[index];
    if (item.argument != nullptr) {
        tellNoMatch(item.argument, item.why);
        ++tally_.failed;
        ++tally_.items;
        ++finished_;
        return true;
    }
    Job& job = jobs_[index];
    if (shownHead_ != index) {
        shownHead_ = index;
        progress_.show(++picturesShown_, item.picture.name);
    }
    // A child started on a count of reads past the end that the pictures before it
    // have changed since: right if it read past no end, else run again.
    const bool countDiffers = (job.readsPastEnd == 0) != (readsPastEnd_ == 0);
    if (job.state == Job::State::died && job.status == -1) {
        // No child could be made: this process converts the picture.
        jobs_.erase(index);
        setReadsPastEnd(readsPastEnd_);
        setStatusForPicture(index + 1 == items_.size() && nextArgument_ == arguments_.size(), tally_);
        int result = handlePicture(item.picture, options_, handlers_);
        readsPastEnd_ = readsPastEndSoFar();
        ++(result == 0 ? tally_.converted : tally_.failed);
        ++tally_.items;
        ++finished_;
        return true;
    }
    if (job.state == Job::State::running || job.state == Job::State::committing) {
        if (!countDiffers) print(job);
        return false;
    }
    if (countDiffers && job.told > 0) {
        restart(index, job);
        return false;
    }
    print(job);
    switch (job.state) {
        case Job::State::atGate:
        {
            std::string verdict(1, '\1');
            verdict += changesOf(changes_, job.changesAt);
            sendAll(job.process.channel, frameOf(kVerdict, verdict));
        }
            job.state = Job::State::committing;
            return false;
        case Job::State::done: {
            applyDirectoryChanges(job.changes);
            changes_.insert(changes_.end(), job.changes.begin(), job.changes.end());
            readsPastEnd_ = job.resets > 0 ? 0 : readsPastEnd_ + static_cast<int>(job.told);
            ++(job.result == 0 ? tally_.converted : tally_.failed);
            ++tally_.items;
            closeChannel(job.process.channel);
            reapChild(job.process.pid);
            forget(job.process.pid);
            jobs_.erase(index);
            ++finished_;
            return true;
        }
        case Job::State::ended: endRun(job.status);
        case Job::State::died:
        default:
            // A child that ended without a word (a crash): the run ends there, as it
            // would have with the picture in the run's own process.
            endRun(1);
    }
}

int JobRun::run() {
    setExitCleanup(stopEveryChild);
    const int limit = std::min(kMostChildren, options_.jobs * 4);
    for (;;) {
        while (running() < options_.jobs && static_cast<int>(jobs_.size()) < limit) {
            if (started_ == items_.size() && !expandNext()) break;
            if (items_[started_].argument == nullptr) start(started_);
            ++started_;
        }
        bool finishedAny = false;
        while (finished_ < started_ && finishHead()) finishedAny = true;
        if (finished_ == items_.size() && nextArgument_ == arguments_.size()) break;
        if (finishedAny) continue;
        readChildren();
    }
    setExitCleanup(nullptr);
    progress_.clear();
    if (tally_.failed == 0) setInterruptStatus(0);
    return finishRun(tally_, options_);
}

}  // namespace

int runJobs(const std::vector<const char*>& arguments, const RunOptions& options, const PictureHandlers& handlers) {
    JobRun run(arguments, options, handlers);
    return run.run();
}
