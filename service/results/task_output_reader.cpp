#include "service/results/task_output_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QSocketNotifier>
#include <QTimer>

namespace plandrel {

namespace {

// memchr leaps over a line in a few steps, where a loop over every byte would not.
std::uint64_t CountLineBreaks(std::string_view text) {
    std::uint64_t count = 0;
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at < end; ++at, ++count) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (!at) break;
    }
    return count;
}

}  // namespace

TaskOutputReader::TaskOutputReader(std::string task, int fd, OutputForwarder* forwarder, QObject* parent)
    : QObject(parent), task_(std::move(task)), fd_(fd), forwarder_(forwarder) {
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TaskOutputReader::readNow);
}

void TaskOutputReader::growPipeIfBulk() {
    if (grown_ || lastDrained_ < kBulk || fd_ < 0) return;
    grown_ = true;
    int capacity = ::fcntl(fd_, F_SETPIPE_SZ, kPipeRoom);
    if (capacity < 0) capacity = ::fcntl(fd_, F_GETPIPE_SZ);
    pipeCapacity_ = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
}

void TaskOutputReader::readNow() {
    if (!drain()) {
        emit closed();
        return;
    }
    // A program that writes without pause would wake the service for every few kilobytes
    // it writes, and the service's share of the processor slows the program. A roomy pipe
    // takes what comes in a short pause, so the next read takes more at once. Not when the
    // last read found the pipe half full: the program might have to wait for room.
    if (lastDrained_ > 0 && lastDrained_ < pipeCapacity_ / 2 && pipeCapacity_ >= kRoomyPipe) {
        if (!pause_) {
            pause_ = new QTimer(this);
            pause_->setSingleShot(true);
            pause_->setTimerType(Qt::PreciseTimer);
            pause_->setInterval(kPause);
            connect(pause_, &QTimer::timeout, this, [this] {
                if (fd_ < 0) return;
                notifier_->setEnabled(true);
                readNow();
            });
        }
        notifier_->setEnabled(false);
        pause_->start();
    }
}

TaskOutputReader::~TaskOutputReader() { close(); }

void TaskOutputReader::ended() {
    close();
    if (forwarder_) forwarder_->reportDropped(task_, dropped_);
}

void TaskOutputReader::close() {
    if (fd_ < 0) return;
    notifier_->setEnabled(false);
    ::close(fd_);
    fd_ = -1;
}

bool TaskOutputReader::drain() {
    if (fd_ < 0) return false;
    // One clock reading for all lines of this call: the rate cap needs no finer grain.
    const auto now = OutputForwarder::Clock::now();
    char buffer[65536];
    lastDrained_ = 0;
    // Bounded per call so that one chatty program cannot hold the loop: what is left
    // wakes the notifier again at once.
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t count = ::read(fd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            ended();
            return false;
        }
        if (count == 0) {
            if (!partial_.empty()) takeLine(partial_, now);
            partial_.clear();
            ended();
            return false;
        }
        lastDrained_ += static_cast<std::size_t>(count);
        take(std::string_view(buffer, static_cast<std::size_t>(count)), now);
    }
    growPipeIfBulk();
    return true;
}

void TaskOutputReader::take(std::string_view data, OutputForwarder::Clock::time_point now) {
    // The rate cap lets a chatty program's lines through only now and then; once the cap is
    // reached, lines the tail will not keep either are counted and never looked at.
    bool room = true;
    bool skipped = false;
    while (!data.empty()) {
        if (partial_.empty() && !skipped) {
            room = room && forwarder_ && forwarder_->hasRoom(now);
            if (!room) {
                data.remove_prefix(dropLinesBeforeTail(data));
                skipped = true;
                if (data.empty()) break;
            }
        }
        const auto end = data.find('\n');
        if (end == std::string_view::npos) {
            partial_.append(data);
            while (partial_.size() >= kLongestLine) {
                takeLine(std::string_view(partial_).substr(0, kLongestLine), now);
                partial_.erase(0, kLongestLine);
            }
            break;
        }
        if (partial_.empty()) {
            takeLine(data.substr(0, end), now);
        } else {
            partial_.append(data.substr(0, end));
            takeLine(partial_, now);
            partial_.clear();
        }
        data.remove_prefix(end + 1);
    }
}

std::size_t TaskOutputReader::dropLinesBeforeTail(std::string_view data) {
    // The line break that ends the line before the last kLines whole lines.
    std::size_t cut = data.size();
    for (std::size_t breaks = 0; breaks <= OutputTail::kLines; ++breaks) {
        if (cut == 0) return 0;
        cut = data.rfind('\n', cut - 1);
        if (cut == std::string_view::npos) return 0;
    }
    const std::size_t skipped = cut + 1;
    const std::uint64_t lines = CountLineBreaks(data.substr(0, skipped));
    dropped_ += lines;
    if (forwarder_) forwarder_->drop(lines);
    return skipped;
}

void TaskOutputReader::takeLine(std::string_view line, OutputForwarder::Clock::time_point now) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    tail_.add(line);
    if (forwarder_ && !forwarder_->forward(task_, line, now)) ++dropped_;
}

std::string TaskOutputReader::tailText() const {
    if (partial_.empty()) return tail_.text();
    OutputTail withPartial = tail_;
    withPartial.add(partial_);
    return withPartial.text();
}

}  // namespace plandrel
