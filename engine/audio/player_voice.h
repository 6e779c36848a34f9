// PlayerVoice: the voice handling that AudioPlayer and AudioPlayer3D share (internal).
//
// Holds at most one voice of the current AudioServer; starting again stops the old one. Mix
// changes go to the mixer only when they differ from what was sent last.
#pragma once

#include "engine/audio/audio_server.h"

#include <functional>
#include <memory>
#include <string_view>

namespace engine::audio_detail {

class PlayerVoice {
public:
    PlayerVoice() = default;
    PlayerVoice(const PlayerVoice&) = delete;
    PlayerVoice& operator=(const PlayerVoice&) = delete;
    ~PlayerVoice() { stop(); }

    // Starts clip on the named bus (Master when no bus has that name); false when nothing plays.
    bool start(std::shared_ptr<const AudioClip> clip, std::string_view bus, const VoiceMix& mix, bool paused,
               std::function<void()> on_finished);
    void stop();
    bool is_playing() const;
    void set_mix(const VoiceMix& mix);
    void set_paused(bool paused);
    bool is_paused() const { return _paused; }

private:
    VoiceId _id;
    VoiceMix _sent;
    bool _paused = false;
};

} // namespace engine::audio_detail
