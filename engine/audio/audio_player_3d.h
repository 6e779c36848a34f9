// AudioPlayer3D: a node that plays a clip at its place in the 3D world.
//
// The listener is the current camera of the viewport this node is drawn in
// (Viewport::current_camera()); with no camera the sound plays at its plain volume, centred.
// Distance d from the listener shapes the sound, recomputed every display update:
//   - attenuation: Inverse gives min(1, unit_size / d), so the volume halves each time the
//     distance doubles beyond unit_size; None keeps the volume;
//   - a hard cut: beyond max_distance (when > 0) nothing is heard;
//   - a distance low-pass: the part of the sound above lowpass_cutoff_hz is turned down by
//     lowpass_db times the share of the level the distance took away (1 - attenuation): nothing
//     within unit_size, nearly all of it far away. It is a high shelf, so the sound below the
//     cutoff keeps its level;
//   - panning: by the side the source lies on, seen from the listener (its local +x is right);
//     the near ear keeps the level and the far ear falls off along a constant-power curve.
//
// Playback, buses, restart, finished and the pause rules are AudioPlayer's (audio_player.h).
// Threading: main thread only.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/player_voice.h"
#include "engine/core/signal.h"
#include "engine/scene/node3d.h"

#include <memory>
#include <string>

namespace engine {

enum class AttenuationModel : uint8_t {
    Inverse, // min(1, unit_size / distance)
    None,    // no change with distance and no distance filter (max_distance still cuts)
};

class AudioPlayer3D : public Node3D {
public:
    AudioPlayer3D();
    explicit AudioPlayer3D(std::string name);
    ~AudioPlayer3D() override;
    const char* type_name() const override { return "AudioPlayer3D"; }

    void set_clip(std::shared_ptr<const AudioClip> clip) { _clip = std::move(clip); } // from the next play()
    const std::shared_ptr<const AudioClip>& clip() const { return _clip; }
    void set_bus(std::string bus) { _bus = std::move(bus); } // from the next play(); default "Master"
    const std::string& bus() const { return _bus; }
    void set_volume_db(float db); // dB at or within unit_size; default 0
    float volume_db() const { return _volume_db; }
    void set_pitch_scale(float scale); // > 0; default 1
    float pitch_scale() const { return _pitch; }

    void set_unit_size(float metres); // > 0; default 10: full volume up to this distance
    float unit_size() const { return _unit_size; }
    void set_max_distance(float metres); // metres; default 0 = no limit
    float max_distance() const { return _max_distance; }
    void set_attenuation_model(AttenuationModel m) { _model = m; }
    AttenuationModel attenuation_model() const { return _model; }
    void set_lowpass_cutoff_hz(float hz); // Hz, > 0; default 5000
    float lowpass_cutoff_hz() const { return _cutoff_hz; }
    void set_lowpass_db(float db); // dB, <= 0, at full distance; default -24; 0 = no filter
    float lowpass_db() const { return _lowpass_db; }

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
    float _unit_size = 10.0f;
    float _max_distance = 0.0f;
    AttenuationModel _model = AttenuationModel::Inverse;
    float _cutoff_hz = 5000.0f;
    float _lowpass_db = -24.0f;
    audio_detail::PlayerVoice _voice;
};

} // namespace engine
