#pragma once
// The application's idle event. Qt has none: a precise 1 ms timer stands in, so that the
// handler runs again within about a millisecond while it asks for it, without spinning.
// It also keeps firing inside the nested loops of modal windows and message boxes.
#include <QObject>
#include <QTimer>
#include <functional>

class IdleDriver : public QObject {
    Q_OBJECT
public:
    // handler(done): done starts true; leaving it true waits for the next window event.
    explicit IdleDriver(std::function<void(bool& done)> handler, QObject* parent = nullptr);
    void Start();
    void Stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Tick();
    std::function<void(bool&)> handler_;
    QTimer timer_;
    bool waitingForEvent_ = false;
};
