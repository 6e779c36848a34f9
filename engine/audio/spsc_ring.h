// SpscRing: a fixed-capacity, lock-free ring for one producer thread and one consumer thread.
//
// The main thread and the audio callback talk through two of these (commands one way, events the
// other). Neither side ever blocks or allocates: push fails when the ring is full, pop fails when
// it is empty. The storage is allocated once, by the constructor, on the thread that owns the mixer.
// T must be trivially copyable (plain command and event records).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine::audio_detail {

template <class T> class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>, "ring entries are copied as plain bytes");

public:
    // capacity is rounded up to a power of two.
    explicit SpscRing(size_t capacity) {
        size_t n = 1;
        while (n < capacity) n <<= 1;
        _mask = n - 1;
        _items = std::make_unique<T[]>(n);
    }
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    size_t capacity() const { return _mask + 1; }

    // Producer side. False when full (the item is not stored).
    bool push(const T& item) {
        const size_t head = _head.load(std::memory_order_relaxed);
        if (head - _tail_cache > _mask) {
            _tail_cache = _tail.load(std::memory_order_acquire);
            if (head - _tail_cache > _mask) return false;
        }
        _items[head & _mask] = item;
        _head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. False when empty.
    bool pop(T& out) {
        const size_t tail = _tail.load(std::memory_order_relaxed);
        if (tail == _head_cache) {
            _head_cache = _head.load(std::memory_order_acquire);
            if (tail == _head_cache) return false;
        }
        out = _items[tail & _mask];
        _tail.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    static constexpr size_t LINE = 64;

    std::unique_ptr<T[]> _items;
    size_t _mask = 0;
    alignas(LINE) std::atomic<size_t> _head{0}; // written by the producer
    size_t _tail_cache = 0;                     // producer's last view of _tail
    alignas(LINE) std::atomic<size_t> _tail{0}; // written by the consumer
    size_t _head_cache = 0;                     // consumer's last view of _head
};

} // namespace engine::audio_detail
