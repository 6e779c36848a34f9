// AudioPlayer: a node that plays a clip without position (interface and feedback sounds).
//
// It plays through the current AudioServer on the bus named by bus() ("Master" by default; a name
// that no bus has falls back to Master when play() runs). play() always starts the clip from the
// beginning, cutting what was playing. finished fires once the clip has played out (not after
// stop()), delivered from AudioServer::update().
//
// Pause: a player whose node cannot process while the tree is paused (see Node::can_process)
// pauses its sound and resumes it with the tree; one under an always-running node plays on.
// Leaving the tree stops the sound. Threading: main thread only.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/player_voice.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"

#include <memory>
#include <string>

namespace engine {

class AudioPlayer : public Node {
public:
    AudioPlayer();
    explicit AudioPlayer(std::string name);
    ~AudioPlayer() override;
    const char* type_name() const override { return "AudioPlayer"; }

    void set_clip(std::shared_ptr<const AudioClip> clip) { _clip = std::move(clip); } // from the next play()
    const std::shared_ptr<const AudioClip>& clip() const { return _clip; }
    void set_bus(std::string bus) { _bus = std::move(bus); } // from the next play(); default "Master"
    const std::string& bus() const { return _bus; }
    void set_volume_db(float db); // dB; default 0; applies to the playing sound too
    float volume_db() const { return _volume_db; }
    void set_pitch_scale(float scale); // > 0, playback speed (2 = an octave up); default 1
    float pitch_scale() const { return _pitch; }

    // Plays the clip from its start (restarting it when it plays); needs the node in the tree.
    void play();
    void stop();
    bool is_playing() const { return _voice.is_playing(); }

    Signal<> finished;

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;

private:
    VoiceMix _mix() const;
    void _on_frame();

    std::shared_ptr<const AudioClip> _clip;
    std::string _bus = "Master";
    float _volume_db = 0.0f;
    float _pitch = 1.0f;
    audio_detail::PlayerVoice _voice;
};

} // namespace engine
