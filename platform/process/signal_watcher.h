#pragma once
// Brings the signals the service cares about into the Qt event loop: SIGTERM and SIGINT
// are the stop request, SIGHUP the reload request, SIGCHLD tells that a started program has ended. The signal
// handler only writes one byte into a socket pair; everything else happens on the
// loop's thread, one event at a time like every other event of the service.

#include <QObject>

class QSocketNotifier;

namespace plandrel {

class SignalWatcher final : public QObject {
    Q_OBJECT
public:
    // Only one watcher may exist at a time (the handlers share one socket pair).
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

    bool isValid() const { return notifier_ != nullptr; }

    // True from the moment a stop signal arrives, before the loop has seen it: for work
    // that blocks the loop's thread and can give up early.
    static bool StopSignalled();

signals:
    void stopRequested(int signalNumber);
    void reloadRequested();
    void childExited();

private:
    void drain();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace plandrel
