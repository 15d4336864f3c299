#pragma once
#include <QElapsedTimer>
#include <QString>

namespace orv::mBase {

// Measures how long an operation takes. Measurements may nest: only the
// outermost start and stop count, so a helper that times itself inside a
// timed caller changes nothing.
class Timing {
public:
    void start()
    {
        if (depth_++ == 0)
            timer_.start();
    }
    // Ends one level; true with the elapsed milliseconds when it was the outermost.
    bool stop(double *milliseconds)
    {
        if (depth_ == 0 || --depth_ > 0)
            return false;
        if (milliseconds)
            *milliseconds = double(timer_.nsecsElapsed()) / 1e6;
        return true;
    }
    bool running() const { return depth_ > 0; }

private:
    QElapsedTimer timer_; // monotonic, nanosecond resolution where the system has it
    int depth_ = 0;
};

// "处理时间：" + the time with at most four decimals + "ms".
QString elapsedText(double milliseconds);

} // namespace orv::mBase
