// Tolvex::Dispatcher: the Qt object that carries a thread hop. Its signal is
// connected to its own slot through a queued connection, so the slot runs in
// the thread that created the dispatcher (the GUI thread).
#pragma once

#include <QObject>

namespace Tolvex {

class Thunker;

class Dispatcher : public QObject {
    Q_OBJECT

public:
    explicit Dispatcher(Thunker* owner);
    ~Dispatcher() override;

    // Emits send with the own id; callable from any thread.
    void Post();
    int Id() const { return id_; }

signals:
    void send(int id);

public slots:
    // Fires the owner when the id is the dispatcher's own.
    void receive(int id);

private:
    Thunker* const owner_;
    // Every dispatcher has its own number, so that a receive meant for
    // another one is ignored.
    const int id_;
};

} // namespace Tolvex
