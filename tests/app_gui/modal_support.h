// Drives modal dialogs from inside their own event loop, so a test can run
// exec() without blocking.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace gui_test {

// Calls act with the active modal widget as soon as one shows, at most
// boundMs from now. act must close the widget, or exec() never returns.
// A modal widget already open (besides) is passed over: the one wanted
// is the next one, opened from it.
inline void WhenModalShows(std::function<void(QWidget*)> act, int boundMs = 10000, const QWidget* besides = nullptr)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, act, boundMs, besides] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == besides)
            modal = nullptr;
        if (modal == nullptr && clock->elapsed() < boundMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal != nullptr)
            act(modal);
    });
    timer->start();
}

} // namespace gui_test
