// SdlAudioOutput: the SDL2 backend of the audio server (internal to the audio module).
//
// Opens a stereo float device at 44,100 Hz whose callback thread calls Mixer::render. When the
// default driver has no device (no sound card, no sound server), it re-opens the audio subsystem
// with SDL's "dummy" driver, whose callback runs at real-time pace and discards the output.
// No SDL type appears here; the device is SDL's 32-bit id.
#pragma once

#include <cstdint>
#include <string>

namespace engine::audio_detail {

class Mixer;

class SdlAudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() { close(); }
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    // Starts the callback on mixer; false when neither the default driver nor "dummy" opens.
    bool open(Mixer& mixer, int buffer_frames);
    // Stops the callback (waits for a running one to return) and releases the subsystem.
    void close();
    // The SDL driver in use ("pulseaudio", "alsa", "dummy", ...); empty when closed.
    const std::string& driver() const { return _driver; }

private:
    bool _open_device(Mixer& mixer, int buffer_frames);

    uint32_t _device = 0;
    bool _subsystem = false;
    std::string _driver;
};

} // namespace engine::audio_detail
