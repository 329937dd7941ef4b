/*
 * Calls the handler on timer ticks until it leaves done true, then stops the timer and filters the
 * application's events instead. The first event that is not a timer event removes the filter and
 * starts the ticks again.
 */
#include "idle.h"

#include <QCoreApplication>
#include <QEvent>

IdleDriver::IdleDriver(std::function<void(bool& done)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &IdleDriver::Tick);
}

void IdleDriver::Start()
{
    waitingForEvent_ = false;
    timer_.start();
}

void IdleDriver::Stop()
{
    timer_.stop();
    if (waitingForEvent_) {
        QCoreApplication::instance()->removeEventFilter(this);
        waitingForEvent_ = false;
    }
}

void IdleDriver::Tick()
{
    bool done = true;
    handler_(done);
    if (done && !waitingForEvent_) {
        timer_.stop();
        waitingForEvent_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool IdleDriver::eventFilter(QObject* watched, QEvent* event)
{
    // Timer events do not end the wait, or any other running timer would wake the handler again
    // and again.
    if (waitingForEvent_ && event->type() != QEvent::Timer) {
        QCoreApplication::instance()->removeEventFilter(this);
        waitingForEvent_ = false;
        timer_.start();
    }
    return QObject::eventFilter(watched, event);
}
