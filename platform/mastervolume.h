#pragma once
// The system's master (speaker) volume: the playback volume of the default
// sound device's "Master" control. One per process; tests put a stand-in
// in its place.
#include <functional>
#include <memory>

namespace orv {

class MasterVolume {
public:
    virtual ~MasterVolume() = default;
    // Opens the mixer and finds the control; false when there is none.
    virtual bool open() = 0;
    // The control's maximum M (its minimum taken as 0); valid after open().
    virtual long maximum() const = 0;
    // The current value 0 ... M, or -1 when it cannot be read.
    virtual long value() = 0;
    // False when the mixer went away (a pulled headset).
    virtual bool setValue(long v) = 0;
};

// Keeps a value in memory: for tests and for machines without a mixer.
class StandInMasterVolume : public MasterVolume {
public:
    explicit StandInMasterVolume(long maximum = 65535, long value = 0, bool present = true)
        : max_(maximum), value_(value), present_(present) {}
    bool open() override { return present_; }
    long maximum() const override { return max_; }
    long value() override { return present_ ? value_ : -1; }
    bool setValue(long v) override
    {
        if (!present_)
            return false;
        value_ = v;
        ++writes;
        return true;
    }
    void setPresent(bool on) { present_ = on; }
    int writes = 0;

private:
    long max_, value_;
    bool present_;
};

// The ALSA mixer of the "default" device (PulseAudio and PipeWire answer
// there with the desktop's master volume); a control that is never present
// when the program was built without ALSA.
std::unique_ptr<MasterVolume> makeSystemMasterVolume();

// The process's master volume: the system one unless replaced.
MasterVolume &masterVolume();
void setMasterVolume(std::unique_ptr<MasterVolume> volume);

// "Could not open the mixer." is told once per process; the reporter shows it.
void setMixerFailureReporter(std::function<void()> reporter);
bool hasMixerFailureReporter();
void reportMixerFailure(); // calls the reporter the first time only
void resetMixerFailureReport(); // for tests

} // namespace orv
