// GpuSlot: what a backend remembers inside a CPU resource (texture, mesh) it has uploaded.
//
// Resources are CPU objects first; a backend uploads them when it first draws them and stores its
// object ids here. The ids are plain numbers (no GL types). `context` is the generation of the
// backend context that made them, so a resource drawn by a later context (tests make several)
// uploads again instead of using ids that belong to a context that is gone.
//
// Destroying a resource queues its ids; the backend of that generation deletes them at the start
// of its next frame (main thread only).
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

enum class GpuObjectKind : uint8_t { Texture, Buffer, VertexArray, Framebuffer, Renderbuffer };

struct GpuSlot {
    uint32_t context = 0;           // backend generation that owns the ids; 0 = not uploaded
    uint32_t ids[4] = {0, 0, 0, 0}; // backend object ids (texture, or vbo/ibo/vao)
    uint64_t uploaded_version = 0;  // resource version that was uploaded
    uint64_t uploaded_image_version = 0;
    uint32_t flags = 0; // backend's own notes (e.g. mip levels present)
};

struct GpuRelease {
    uint32_t context;
    GpuObjectKind kind;
    uint32_t id;
};

// Queues the slot's ids for deletion (called from resource destructors).
void gpu_release(const GpuSlot& slot, GpuObjectKind kind0, GpuObjectKind kind_rest = GpuObjectKind::Buffer);
void gpu_release_id(uint32_t context, GpuObjectKind kind, uint32_t id);
// Hands the queued releases of one context to its backend and forgets them; entries of contexts
// that no longer exist are dropped by passing live_context = their generation never again.
std::vector<GpuRelease> gpu_take_releases(uint32_t context);
// A fresh generation number for a new backend context.
uint32_t gpu_new_context_generation();
// Forgets queued releases of a context that was destroyed (its objects died with it).
void gpu_forget_context(uint32_t context);

} // namespace engine
