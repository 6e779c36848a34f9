/*
 * Plays a clip through one mixer voice whose gains, pitch and filter are derived from the node's
 * place relative to the current camera. Setters only store their values; _mix() turns them into a
 * VoiceMix, once in play() and again on each process_frame while the node can process. Entering
 * the tree makes that connection, and leaving it stops the voice and removes the connection.
 */
#include "engine/audio/audio_player_3d.h"

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/viewport.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioPlayer3D::AudioPlayer3D() : Node3D("AudioPlayer3D") {}
AudioPlayer3D::AudioPlayer3D(std::string name) : Node3D(std::move(name)) {}
AudioPlayer3D::~AudioPlayer3D() = default;

void AudioPlayer3D::set_volume_db(float db) {
    if (!std::isnan(db)) _volume_db = db;
}

void AudioPlayer3D::set_pitch_scale(float scale) {
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        log_warn("audio: pitch scale must be above 0 (got {}); kept {}", scale, _pitch);
        return;
    }
    _pitch = scale;
}

void AudioPlayer3D::set_unit_size(float metres) {
    if (metres > 0.0f && std::isfinite(metres)) _unit_size = metres;
}

void AudioPlayer3D::set_max_distance(float metres) {
    if (metres >= 0.0f) _max_distance = metres; // also keeps NaN out
}

void AudioPlayer3D::set_lowpass_cutoff_hz(float hz) {
    if (hz > 0.0f && std::isfinite(hz)) _cutoff_hz = hz;
}

void AudioPlayer3D::set_lowpass_db(float db) {
    // A positive value is pulled down to 0, which switches the filter off, so it can never boost
    // the highs.
    if (!std::isnan(db)) _lowpass_db = std::min(db, 0.0f);
}

VoiceMix AudioPlayer3D::_mix() const {
    const float gain = db_to_linear(_volume_db);
    VoiceMix m{.gain_left = gain, .gain_right = gain, .pitch = _pitch};
    const Viewport* vp = viewport();
    const Node3D* listener = vp ? vp->current_camera() : nullptr;
    if (!listener) return m;

    const Transform3D& ear = listener->global_transform();
    const glm::vec3 offset = global_position() - ear.origin;
    const float d = glm::length(offset);
    // Only the gains drop to zero: the voice is not stopped, so the clip moves on and is heard
    // again further along when the listener returns.
    if (_max_distance > 0.0f && d > _max_distance) {
        m.gain_left = m.gain_right = 0.0f;
        return m;
    }
    // The division runs only when d exceeds _unit_size, which is above 0, so d cannot be zero
    // here. With a unit size of 10, a distance of 20 gives 0.5.
    const float attenuation = _model == AttenuationModel::Inverse && d > _unit_size ? _unit_size / d : 1.0f;
    if (_lowpass_db < 0.0f && attenuation < 1.0f) {
        m.lowpass_hz = _cutoff_hz;
        // At an attenuation of 0.5 and the default -24 dB, the highs lose 12 dB.
        m.highs_db = _lowpass_db * (1.0f - attenuation);
    }
    // Side: the sine of the angle off the listener's forward axis, toward its right.
    const glm::vec3 right = safe_normalize(ear.basis[0]);
    // A source at the listener's own position has no side and is centred, which also avoids
    // dividing by zero.
    const float pan = d > 1e-4f ? std::clamp(glm::dot(offset, right) / d, -1.0f, 1.0f) : 0.0f;
    // Maps pan -1..1 to 0..PI/2. Centred, both factors are 1; at pan 0.5 the left is about 0.54
    // and the right, 1.31 before the cap, stays at 1.
    const float angle = (pan + 1.0f) * (PI / 4.0f);
    m.gain_left = gain * attenuation * std::min(1.0f, std::sqrt(2.0f) * std::cos(angle));
    m.gain_right = gain * attenuation * std::min(1.0f, std::sqrt(2.0f) * std::sin(angle));
    return m;
}

void AudioPlayer3D::play() {
    if (!is_inside_tree()) {
        log_warn("audio: \"{}\" cannot play outside the scene tree", name());
        return;
    }
    WeakRef<AudioPlayer3D> self(this);
    _voice.start(_clip, _bus, _mix(), !can_process(), [self] {
        if (AudioPlayer3D* p = self.get()) p->finished.emit();
    });
}

void AudioPlayer3D::stop() {
    _voice.stop();
}

void AudioPlayer3D::_on_frame() {
    const bool paused = !can_process();
    _voice.set_paused(paused);
    // A paused voice keeps its last mix; the update that resumes it also sends a fresh one.
    if (!paused) _voice.set_mix(_mix());
}

void AudioPlayer3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    // Every display update, paused or not: distance and panning follow the listener, and the
    // pause state is followed while this node's own callbacks do not run.
    tree()->process_frame.connect(this, [this] { _on_frame(); });
}

void AudioPlayer3D::engine_exit_tree() {
    _voice.stop();
    tree()->process_frame.disconnect_all(this);
    Node3D::engine_exit_tree();
}

} // namespace engine
