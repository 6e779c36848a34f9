/*
 * Keeps one voice handle together with the mix and pause state last sent for it, and forwards
 * changes to whichever server is current at the time of the call. start() replaces the voice and
 * resets that record; the setters compare against it and do nothing without a handle.
 */
#include "engine/audio/player_voice.h"

#include "engine/core/log.h"

namespace engine::audio_detail {

namespace {
bool same_mix(const VoiceMix& a, const VoiceMix& b) {
    return a.gain_left == b.gain_left && a.gain_right == b.gain_right && a.pitch == b.pitch &&
           a.lowpass_hz == b.lowpass_hz && a.highs_db == b.highs_db;
}
} // namespace

bool PlayerVoice::start(std::shared_ptr<const AudioClip> clip, std::string_view bus, const VoiceMix& mix,
                        bool paused, std::function<void()> on_finished) {
    // Runs before the checks, so the old voice stops even when the new one cannot start.
    stop();
    AudioServer* server = AudioServer::current();
    if (!server || !clip) return false;
    int index = server->bus_index(bus);
    if (index < 0) {
        log_warn("audio: no bus \"{}\"; playing on Master", bus);
        index = AudioServer::MASTER_BUS;
    }
    _id = server->play_voice(VoiceDesc{std::move(clip), index, mix, paused, std::move(on_finished)});
    _sent = mix;
    _paused = paused;
    return bool(_id);
}

void PlayerVoice::stop() {
    if (AudioServer* server = AudioServer::current()) server->stop_voice(_id);
    // An empty handle makes later set_mix and set_paused calls return early.
    _id = {};
}

bool PlayerVoice::is_playing() const {
    AudioServer* server = AudioServer::current();
    return server && server->is_voice_playing(_id);
}

void PlayerVoice::set_mix(const VoiceMix& mix) {
    if (!_id || same_mix(mix, _sent)) return;
    if (AudioServer* server = AudioServer::current()) server->set_voice_mix(_id, mix);
    _sent = mix;
}

void PlayerVoice::set_paused(bool paused) {
    if (!_id || paused == _paused) return;
    if (AudioServer* server = AudioServer::current()) server->set_voice_paused(_id, paused);
    _paused = paused;
}

} // namespace engine::audio_detail
