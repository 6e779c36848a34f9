#include "engine/audio/sdl_audio_output.h"

#include "engine/audio/mixer.h"
#include "engine/core/log.h"

#include <SDL.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace engine::audio_detail {

namespace {

void SDLCALL audio_callback(void* user, Uint8* stream, int len) {
    static_cast<Mixer*>(user)->render(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

// ALSA's own error lines go to the debug log instead of the terminal.
void alsa_to_debug_log(const char* file, int line, const char* function, int, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    log_debug("audio: ALSA {}:{} ({}): {}", file ? file : "?", line, function ? function : "?", text);
}

// Without a sound card ALSA prints eight lines of its own before SDL reports the one failure we
// log. SDL has loaded the library by now; reach its error handler without loading it ourselves.
void quiet_alsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "alsa") != 0) return;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
        set(&alsa_to_debug_log);
    dlclose(lib);
}

} // namespace

bool SdlAudioOutput::open(Mixer& mixer, int buffer_frames) {
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        _subsystem = true;
        quiet_alsa();
        if (_open_device(mixer, buffer_frames)) return true;
        log_warn("audio: no output device ({}); using the silent dummy driver", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _subsystem = false;
    } else {
        log_warn("audio: SDL audio did not start ({}); trying the silent dummy driver", SDL_GetError());
    }
    // The hint is read only while the subsystem starts; put it back so nothing else inherits it.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!started) {
        log_warn("audio: the dummy driver did not start either ({})", SDL_GetError());
        return false;
    }
    _subsystem = true;
    if (_open_device(mixer, buffer_frames)) return true;
    log_warn("audio: the dummy driver opened no device ({})", SDL_GetError());
    close();
    return false;
}

bool SdlAudioOutput::_open_device(Mixer& mixer, int buffer_frames) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Uint16(buffer_frames);
    want.callback = audio_callback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) return false;
    _device = dev;
    const char* name = SDL_GetCurrentAudioDriver();
    _driver = name ? name : "";
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void SdlAudioOutput::close() {
    if (_device) {
        SDL_CloseAudioDevice(_device);
        _device = 0;
    }
    if (_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _subsystem = false;
    }
    _driver.clear();
}

} // namespace engine::audio_detail
