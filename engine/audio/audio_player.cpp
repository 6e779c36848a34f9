/*
 * Ties a tree node to one mixer voice. play() hands clip, bus and mix to _voice, and later volume
 * or pitch changes are pushed to it at once. Between entering and leaving the tree, a
 * process_frame connection copies the node's pause state to the voice.
 */
#include "engine/audio/audio_player.h"

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

#include <cmath>

namespace engine {

AudioPlayer::AudioPlayer() : Node("AudioPlayer") {}
AudioPlayer::AudioPlayer(std::string name) : Node(std::move(name)) {}
AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::set_volume_db(float db) {
    if (std::isnan(db)) return;
    _volume_db = db;
    _voice.set_mix(_mix());
}

void AudioPlayer::set_pitch_scale(float scale) {
    // The negated comparison also refuses NaN, which is never above 0.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        log_warn("audio: pitch scale must be above 0 (got {}); kept {}", scale, _pitch);
        return;
    }
    _pitch = scale;
    _voice.set_mix(_mix());
}

VoiceMix AudioPlayer::_mix() const {
    const float gain = db_to_linear(_volume_db);
    return VoiceMix{.gain_left = gain, .gain_right = gain, .pitch = _pitch};
}

void AudioPlayer::play() {
    if (!is_inside_tree()) {
        log_warn("audio: \"{}\" cannot play outside the scene tree", name());
        return;
    }
    // The callback runs later, when the node may be gone; the weak reference then gives null and
    // nothing is emitted.
    WeakRef<AudioPlayer> self(this);
    _voice.start(_clip, _bus, _mix(), !can_process(), [self] {
        if (AudioPlayer* p = self.get()) p->finished.emit();
    });
}

void AudioPlayer::stop() {
    _voice.stop();
}

void AudioPlayer::_on_frame() {
    _voice.set_paused(!can_process());
}

void AudioPlayer::engine_enter_tree() {
    Node::engine_enter_tree();
    // process_frame fires every display update, paused or not, so the pause state is followed
    // even while this node's own callbacks do not run.
    tree()->process_frame.connect(this, [this] { _on_frame(); });
}

void AudioPlayer::engine_exit_tree() {
    _voice.stop();
    // The connected lambda holds a bare this, so it must not outlive the node's stay in the tree.
    tree()->process_frame.disconnect_all(this);
    Node::engine_exit_tree();
}

} // namespace engine
