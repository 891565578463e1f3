// Tolvex::Dispatcher: the Qt object that carries a thread hop. Its signal is
// connected to its own slot through a queued connection, so the slot runs in
// the thread that created the dispatcher (the GUI thread).
//
// At most one hop is on its way at a time: a Post while one is still queued
// adds none, because the delivery run the queued hop brings begins after the
// Post and so delivers what was queued before it. A burst of events costs one
// queued call, and each turn of the GUI thread's event loop runs an event
// queue at most once, however fast its events come. A queue whose turn
// spent its time budget posts again for the rest.
#pragma once

#include <QObject>

#include <atomic>

namespace Tolvex {

class Thunker;

class Dispatcher : public QObject {
    Q_OBJECT

public:
    explicit Dispatcher(Thunker* owner);
    ~Dispatcher() override;

    // Emits send with the own id unless a hop is on its way already;
    // callable from any thread.
    void Post();
    int Id() const { return id_; }

signals:
    void send(int id);

public slots:
    // Fires the owner when the id is the dispatcher's own; the next Post
    // then sends again.
    void receive(int id);

private:
    Thunker* const owner_;
    // Every dispatcher has its own number, so that a receive meant for
    // another one is ignored.
    const int id_;
    std::atomic<bool> posted_{false};
};

} // namespace Tolvex
