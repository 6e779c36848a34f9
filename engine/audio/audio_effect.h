// Bus effects as the mixer runs them (internal to the audio module).
//
// An effect is created and destroyed on the main thread; between add and the server's shutdown the
// audio callback calls process() on it. Its parameters change only through the command ring, so
// set() also runs on the callback's side. Effects never allocate after construction.
#pragma once

namespace engine::audio_detail {

class AudioEffect {
public:
    virtual ~AudioEffect() = default;
    // Processes one block of stereo samples in place.
    virtual void process(float* left, float* right, int frames) = 0;
    // Sets parameter `param` (the effect's own enum) to `value`, already range-checked.
    virtual void set(int param, float value) = 0;
};

} // namespace engine::audio_detail
