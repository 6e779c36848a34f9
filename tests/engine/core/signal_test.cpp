#include "engine/core/message_queue.h"
#include "engine/core/signal.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace engine;

namespace {
struct Receiver : Object {
    std::vector<int> got;
};
} // namespace

TEST(Signal, ReceiverLifetimeEndsTheConnection) {
    Signal<int> s;
    auto r = std::make_unique<Receiver>();
    Receiver* raw = r.get();
    s.connect(r.get(), [raw](int v) { raw->got.push_back(v); });
    s.emit(1);
    EXPECT_EQ(raw->got, std::vector<int>{1});
    r.reset();
    s.emit(2); // must not touch the freed receiver (ASan would catch it)
    EXPECT_EQ(s.connection_count(), 0u);
}

TEST(Signal, ChangesDuringEmission) {
    Signal<> s;
    std::vector<std::string> log;
    Connection b;
    s.connect([&] {
        log.push_back("a");
        s.disconnect(b);                           // b is skipped in this emission
        s.connect([&] { log.push_back("late"); }); // runs from the next emission on
    });
    b = s.connect([&] { log.push_back("b"); });
    s.emit();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    log.clear();
    s.emit();
    // "a" runs again (adding another "late"); the first "late" runs, the new one waits.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "late"}));
}

TEST(Signal, ReceiverFreedByAnEarlierListener) {
    Signal<> s;
    auto r = std::make_unique<Receiver>();
    Receiver* raw = r.get();
    s.connect([&] { r.reset(); });
    s.connect(raw, [raw] { raw->got.push_back(1); });
    s.emit();
    EXPECT_EQ(r, nullptr);
}

TEST(Signal, DestroyedByItsOwnListener) {
    auto s = std::make_unique<Signal<>>();
    int calls = 0;
    s->connect([&] {
        ++calls;
        s.reset();
    });
    s->connect([&] { ++calls; });
    s->emit();
    EXPECT_EQ(calls, 1);
}

TEST(Signal, OneShotAndDeferred) {
    Signal<int> s;
    int once = 0, deferred = 0;
    s.connect([&](int v) { once += v; }, CONNECT_ONE_SHOT);
    auto r = std::make_unique<Receiver>();
    s.connect(
        r.get(), [&](int v) { deferred += v; }, CONNECT_DEFERRED);
    s.emit(5);
    s.emit(7);
    EXPECT_EQ(once, 5);
    EXPECT_EQ(deferred, 0); // nothing until the flush
    MessageQueue::get().flush();
    EXPECT_EQ(deferred, 12);

    s.emit(1);
    r.reset(); // freed before the flush: the queued call is dropped
    MessageQueue::get().flush();
    EXPECT_EQ(deferred, 12);
}

TEST(Signal, NestedEmission) {
    Signal<int> s;
    std::vector<int> seen;
    s.connect([&](int v) {
        seen.push_back(v);
        if (v < 3) s.emit(v + 1);
    });
    s.emit(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(MessageQueue, CallsQueuedDuringFlushRunBounded) {
    MessageQueue& q = MessageQueue::get();
    q.clear();
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        q.push(again);
    };
    q.push(again);
    q.flush(4);
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(q.size(), 1u); // the rest waits for the next frame
    q.clear();
}

TEST(WeakRef, StaleAfterDestructionEvenWhenTheSlotIsReused) {
    auto a = std::make_unique<Receiver>();
    WeakRef<Receiver> w(a.get());
    EXPECT_TRUE(w);
    a.reset();
    auto b = std::make_unique<Receiver>(); // likely takes the same slot
    EXPECT_FALSE(w);
    EXPECT_EQ(w.get(), nullptr);
}
