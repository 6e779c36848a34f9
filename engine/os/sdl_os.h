// The SDL2 OS backend, for the app module.
//
// The app creates the window (and its GL context), then installs this backend:
//   set_os_backend(create_sdl_os(sdl_window)); // SDL_Window*, passed as an opaque pointer
// and installs a headless one again (set_os_backend(nullptr)) before it destroys the window.
// The backend never owns the window. With a null window it still answers display and clipboard
// queries, provided SDL's video subsystem is up. Adapter name and v-sync need a current GL context;
// a v-sync wish made before there is one is kept and reported, and applied by the next set_vsync.
#pragma once

#include "engine/os/os_backend.h"

#include <memory>

namespace engine {

std::unique_ptr<OsBackend> create_sdl_os(void* sdl_window);

} // namespace engine
