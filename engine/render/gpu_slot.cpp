/*
 * Queues GPU object ids by context generation until that context's backend takes them for
 * deletion, or forgets them once the context is gone.
 */
#include "engine/render/gpu_slot.h"

#include <algorithm>

namespace engine {

namespace {
// Never destroyed: resources held in statics release into it during program exit.
std::vector<GpuRelease>& queue() {
    static auto* q = new std::vector<GpuRelease>();
    return *q;
}
// Incremented before it is returned, so the first context gets 1 and 0 keeps meaning not uploaded.
uint32_t g_generation = 0;
} // namespace

void gpu_release(const GpuSlot& slot, GpuObjectKind kind0, GpuObjectKind kind_rest) {
    if (slot.context == 0) return;
    // Only ids[0] gets kind0: with ids {7, 8, 0, 0}, 7 is queued as kind0, 8 as kind_rest, and the
    // zeros are skipped.
    for (int i = 0; i < 4; ++i)
        if (slot.ids[i]) queue().push_back({slot.context, i == 0 ? kind0 : kind_rest, slot.ids[i]});
}

void gpu_release_id(uint32_t context, GpuObjectKind kind, uint32_t id) {
    if (context != 0 && id != 0) queue().push_back({context, kind, id});
}

std::vector<GpuRelease> gpu_take_releases(uint32_t context) {
    std::vector<GpuRelease> out;
    auto& q = queue();
    for (const auto& r : q)
        if (r.context == context) out.push_back(r);
    std::erase_if(q, [context](const GpuRelease& r) { return r.context == context; });
    return out;
}

uint32_t gpu_new_context_generation() {
    return ++g_generation;
}

void gpu_forget_context(uint32_t context) {
    std::erase_if(queue(), [context](const GpuRelease& r) { return r.context == context; });
}

} // namespace engine
