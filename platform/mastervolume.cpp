#include "platform/mastervolume.h"

#ifdef ORV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace orv {

namespace {

#ifdef ORV_HAVE_ALSA
// ALSA prints its own complaints on stderr; a missing card is ours to tell.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

class AlsaMasterVolume : public MasterVolume {
public:
    // ALSA's error handler is global to the library, so constructing any instance silences ALSA's
    // messages for the whole process.
    AlsaMasterVolume() { snd_lib_error_set_handler(quietAlsa); }
    ~AlsaMasterVolume() override { close(); }

    bool open() override
    {
        // Closing first lets a repeated open() release the previous handle before making a new
        // one.
        close();
        if (snd_mixer_open(&mixer_, 0) < 0) {
            mixer_ = nullptr;
            return false;
        }
        if (snd_mixer_attach(mixer_, "default") < 0 || snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0
            || snd_mixer_load(mixer_) < 0) {
            close();
            return false;
        }
        snd_mixer_selem_id_t *id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, "Master");
        // The search is for index 0 of the control named "Master"; no other control is tried.
        elem_ = snd_mixer_find_selem(mixer_, id);
        // Rejecting max_ <= min_ means that whenever elem_ is set, maximum() is at least 1.
        if (!elem_ || !snd_mixer_selem_has_playback_volume(elem_)
            || snd_mixer_selem_get_playback_volume_range(elem_, &min_, &max_) < 0 || max_ <= min_) {
            close();
            return false;
        }
        return true;
    }

    // Example: a raw range of -10..90 reports 100, and a raw reading of 40 is returned by value()
    // as 50.
    long maximum() const override { return elem_ ? max_ - min_ : 0; }

    long value() override
    {
        if (!elem_)
            return -1;
        // Another program may have changed it since.
        snd_mixer_handle_events(mixer_);
        long v = 0;
        // Only the front-left channel is read and taken as the value of the whole control.
        if (snd_mixer_selem_get_playback_volume(elem_, SND_MIXER_SCHN_FRONT_LEFT, &v) < 0)
            return -1;
        return v - min_;
    }

    bool setValue(long v) override
    {
        if (!elem_)
            return false;
        // v is shifted back into raw units by adding min_, and the result is written to every
        // channel.
        if (snd_mixer_handle_events(mixer_) < 0 || snd_mixer_selem_set_playback_volume_all(elem_, min_ + v) < 0) {
            close(); // the device went away; the next open() looks again
            return false;
        }
        return true;
    }

private:
    void close()
    {
        if (mixer_)
            snd_mixer_close(mixer_);
        mixer_ = nullptr;
        elem_ = nullptr;
    }
    snd_mixer_t *mixer_ = nullptr;
    snd_mixer_elem_t *elem_ = nullptr;
    long min_ = 0, max_ = 0;
};
#endif

std::unique_ptr<MasterVolume> &current()
{
    // A function-local static is created on first use; it stays empty until masterVolume() or
    // setMasterVolume() fills it.
    static std::unique_ptr<MasterVolume> v;
    return v;
}

std::function<void()> &reporter()
{
    static std::function<void()> r;
    return r;
}

// Set by the first reportMixerFailure() and cleared only by resetMixerFailureReport().
bool reported = false;

} // namespace

std::unique_ptr<MasterVolume> makeSystemMasterVolume()
{
#ifdef ORV_HAVE_ALSA
    return std::make_unique<AlsaMasterVolume>();
#else
    // Built with present set to false, so open() fails, value() is -1 and setValue() does nothing.
    return std::make_unique<StandInMasterVolume>(65535, 0, false);
#endif
}

MasterVolume &masterVolume()
{
    // Because the volume is created lazily, a test that calls setMasterVolume() before first use
    // never touches the real mixer.
    if (!current())
        current() = makeSystemMasterVolume();
    return *current();
}

void setMasterVolume(std::unique_ptr<MasterVolume> volume)
{
    current() = std::move(volume);
}

void setMixerFailureReporter(std::function<void()> r)
{
    reporter() = std::move(r);
}

bool hasMixerFailureReporter()
{
    return bool(reporter());
}

void reportMixerFailure()
{
    if (reported)
        return;
    // The flag is set even when no reporter is installed, so a reporter installed later is not
    // called for this earlier failure.
    reported = true;
    if (reporter())
        reporter()();
}

void resetMixerFailureReport()
{
    reported = false;
}

} // namespace orv
