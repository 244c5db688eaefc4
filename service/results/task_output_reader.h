#pragma once
// Reads a hidden program's captured output as it comes, on the event loop: the pipe is
// drained whenever it has data, so the program never blocks on a full pipe, and memory
// stays bounded (one read buffer, one unfinished line of at most kLongestLine, the tail).

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "service/results/output_forwarder.h"
#include "service/results/output_tail.h"

class QSocketNotifier;
class QTimer;

namespace plandrel {

class TaskOutputReader final : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kLongestLine = 4096;  // longer lines are passed on in pieces
    // Pauses between reads of a busy program's output, when its pipe holds at least
    // kRoomyPipe: a program writing a gigabyte a second fills half a megabyte meanwhile.
    static constexpr std::chrono::milliseconds kPause{1};
    static constexpr std::size_t kRoomyPipe = 512 * 1024;
    // A pipe starts at the system's size, which costs a start nothing more. Once one read
    // finds at least kBulk waiting, the program writes in bulk and its pipe is made
    // kPipeRoom large (best effort: the system may cap it), so that it writes on while
    // the service is busy elsewhere.
    static constexpr std::size_t kBulk = 16 * 1024;
    static constexpr int kPipeRoom = 1 << 20;

    // Takes ownership of `fd` (non-blocking). `forwarder` may be null and must outlive this.
    TaskOutputReader(std::string task, int fd, OutputForwarder* forwarder, QObject* parent = nullptr);
    ~TaskOutputReader() override;

    // Reads what the pipe holds now. Returns false once the pipe is closed (end of file).
    bool drain();
    // The tail so far, an unfinished last line included.
    std::string tailText() const;
    bool finished() const { return fd_ < 0; }
    // Lines of this output that did not reach the journal (over the forwarder's cap); their
    // count goes out under the task's name once the output has ended.
    std::uint64_t dropped() const { return dropped_; }

signals:
    void closed();

private:
    void readNow();
    // Makes the pipe roomy, once, when the last drain found it filling.
    void growPipeIfBulk();
    // The lines of one read, and the start of an unfinished one.
    void take(std::string_view data, OutputForwarder::Clock::time_point now);
    // Counts as dropped the whole lines of `data` that are neither forwarded nor kept by the
    // tail, when all its lines are to be dropped; returns how many bytes they took.
    std::size_t dropLinesBeforeTail(std::string_view data);
    void takeLine(std::string_view line, OutputForwarder::Clock::time_point now);
    void close();
    // The output has ended: its dropped lines are told.
    void ended();

    std::string task_;
    int fd_;
    OutputForwarder* forwarder_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* pause_ = nullptr;  // made when first needed: most programs never need it
    bool grown_ = false;
    std::size_t pipeCapacity_ = 0;  // known once grown; until then no pauses
    std::size_t lastDrained_ = 0;  // bytes the last drain() read
    std::string partial_;
    OutputTail tail_;
    std::uint64_t dropped_ = 0;
};

}  // namespace plandrel
