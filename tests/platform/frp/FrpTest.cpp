/*
 * Exercises a network of events and behaviours through its public operations and compares what
 * comes out with worked values. A test wires its graph inside Network::build, calls start, fires
 * EventSource objects and then looks at recorded occurrences or at currentValue. Sources,
 * recorders and counters live in the test body and are captured by reference, so they have to
 * exist while the network can still run its functions. Reads made inside a firing see old values,
 * while output actions and later reads see new ones, and many expectations rest on that
 * difference. Further tests cover misuse, which is reported as std::logic_error from build, start,
 * fire or the operation itself.
 */
#include "platform/frp/Frp.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Ints = std::vector<std::int64_t>;
using Change = std::function<std::int64_t(std::int64_t)>;

// Each firing of `batches` gives an event with exactly the batch's numbers as
// its occurrences, in order: the first of `width` slots is element 0, and so on.
Event<std::int64_t> spread(Event<Ints> batches, std::size_t width) {
    // The fold starts from an event without occurrences and appends one slot per step. With width
    // 3 and the batch {4, 7}, slots 0 and 1 give 4 and 7, and slot 2 gives nullopt, which
    // keepPresent drops. Numbers beyond `width` have no slot and are lost, so `width` must be at
    // least the longest batch a test fires.
    Event<std::int64_t> all = neverEvent<std::int64_t>();
    for (std::size_t i = 0; i < width; ++i) {
        // The accumulated event stays on the left so that lower slots come first in the merge. The
        // slot number is captured by value because the function is called during firings, long
        // after the loop has ended.
        all = mergeEvents(
            all, keepPresent(mapEvent(
                     [i](const Ints& b) { return i < b.size() ? std::optional<std::int64_t>(b[i]) : std::nullopt; },
                     batches)));
    }
    return all;
}

// Records each occurrence of an event, firing by firing.
template <class T>
struct Recorder {
    std::vector<T> seen;
    // The action keeps a pointer to this recorder, so the recorder must not move or be destroyed
    // while the network can still fire.
    void watch(Event<T> e) {
        outputAction(e, [this](const T& x) { seen.push_back(x); });
    }
    // Taking empties the list, so the next call returns just the occurrences since this one.
    std::vector<T> take() { return std::exchange(seen, {}); }
};

// f, counting its calls in `runs`.
template <class F>
auto counting(int& runs, F f) {
    // The counter is held by reference and must outlive the returned function, while f is copied
    // into it.
    return [&runs, f](const auto&... xs) {
        ++runs;
        return f(xs...);
    };
}

TEST(Frp, MergeKeepsTheFirstEventsOccurrencesFirst) {
    EventSource<Ints> a;
    EventSource<Ints> b;
    EventSource<Unit> both;
    Recorder<std::int64_t> merged;
    Network net;
    net.build([&] {
        // One firing of `both` makes a carry [1] and b carry [2, 3].
        Event<std::int64_t> fromA =
            mergeEvents(spread(a.event(), 2), mapEvent([](Unit) { return std::int64_t{1}; }, both.event()));
        Event<std::int64_t> fromB = mergeEvents(
            spread(b.event(), 2), mergeEvents(mapEvent([](Unit) { return std::int64_t{2}; }, both.event()),
                                              mapEvent([](Unit) { return std::int64_t{3}; }, both.event())));
        // Argument order alone decides the result here: swapping the two events would give 2, 3, 1
        // for the firing of `both`.
        merged.watch(mergeEvents(fromA, fromB));
    });
    net.start();
    both.fire(Unit{});
    EXPECT_EQ(merged.take(), (Ints{1, 2, 3}));
    b.fire({5, 6});
    EXPECT_EQ(merged.take(), (Ints{5, 6}));
    // The source does fire, but an empty batch fills no slot, so the merge has no occurrence and
    // nothing is recorded.
    a.fire({});
    EXPECT_EQ(merged.take(), Ints{});
}

TEST(Frp, HoldLatestTakesTheLastOccurrenceAtTheEndOfTheFiring) {
    EventSource<Ints> source;
    Recorder<std::int64_t> sampled;
    Network net;
    Behaviour<std::int64_t> held = net.build([&] {
        Event<std::int64_t> e = spread(source.event(), 3);
        Behaviour<std::int64_t> h = holdLatest(0, e);
        // The sampling event is the same one that feeds the hold. Its two occurrences 4 and 7 both
        // read the old 0, and the hold moves straight to 7 once the firing ends.
        sampled.watch(sampleBehaviour(h, e));
        return h;
    });
    net.start();
    source.fire({4, 7});
    EXPECT_EQ(sampled.take(), (Ints{0, 0}));
    EXPECT_EQ(currentValue(held), 7);
    // A firing without occurrences leaves the held value alone. The recorder is not emptied here,
    // so the single 7 expected after the next firing also shows that this one sampled nothing.
    source.fire({});
    EXPECT_EQ(currentValue(held), 7);
    source.fire({9});
    EXPECT_EQ(sampled.take(), (Ints{7}));
    EXPECT_EQ(currentValue(held), 9);
}

TEST(Frp, AccumulateAppliesTheFiringsFunctionsInOrder) {
    EventSource<Ints> source;  // 1: add one, 2: double
    Network net;
    Behaviour<std::int64_t> total = net.build([&] {
        // Starting from 1, the batch {1, 2} gives (1 + 1) * 2 = 4, and {2, 1} then gives 4 * 2 + 1
        // = 9. Applied in the opposite order, the batches would give 3 from 1 and 10 from 4, so
        // the results reveal the order.
        return accumulateValues(1, mapEvent(
                                       [](const std::int64_t& code) -> Change {
                                           if (code == 1) return [](std::int64_t x) { return x + 1; };
                                           return [](std::int64_t x) { return 2 * x; };
                                       },
                                       spread(source.event(), 2)));
    });
    net.start();
    source.fire({1, 2});
    EXPECT_EQ(currentValue(total), 4);
    source.fire({2, 1});
    EXPECT_EQ(currentValue(total), 9);
}

TEST(Frp, FiringsBeforeStartAreIgnored) {
    EventSource<std::int64_t> source;
    Recorder<std::int64_t> out;
    Network net;
    Behaviour<std::int64_t> held = net.build([&] {
        out.watch(source.event());
        return holdLatest(0, source.event());
    });
    // The source is already wired by build, but the network has not started. The 5 is dropped and
    // not queued: after start the recorder holds 6 alone.
    source.fire(5);
    EXPECT_EQ(currentValue(held), 0);
    EXPECT_TRUE(out.take().empty());
    net.start();
    source.fire(6);
    EXPECT_EQ(currentValue(held), 6);
    EXPECT_EQ(out.take(), (Ints{6}));
}

// Reads during a firing see the values from before it: gates, applied
// functions and combined behaviours alike.
TEST(Frp, ReadsDuringAFiringSeeTheValuesFromBeforeIt) {
    EventSource<std::int64_t> source;
    Recorder<std::int64_t> gated;
    Recorder<std::int64_t> applied;
    Recorder<std::int64_t> sampledSum;
    Network net;
    Behaviour<std::int64_t> sum = net.build([&] {
        Event<std::int64_t> e = source.event();
        Behaviour<std::int64_t> last = holdLatest(0, e);
        // A behaviour derived from the hold must follow the same rule as the hold itself. If it
        // saw the new value, the gate would judge 3 by its own parity and block it.
        Behaviour<bool> lastWasEven = combineBehaviours([](const std::int64_t& x) { return x % 2 == 0; }, last);
        gated.watch(gateEvent(lastWasEven, e));
        Behaviour<Change> addLast = combineBehaviours(
            [](const std::int64_t& x) -> Change { return [x](std::int64_t v) { return v + x; }; }, last);
        applied.watch(applyBehaviour(addLast, e));
        Behaviour<std::int64_t> s =
            combineBehaviours([](const std::int64_t& x, const std::int64_t& y) { return x + y; }, last,
                              constantBehaviour<std::int64_t>(100));
        sampledSum.watch(sampleBehaviour(s, e));
        return s;
    });
    // A built network can be read before it starts: the hold's start value 0 plus the constant
    // 100.
    EXPECT_EQ(currentValue(sum), 100);
    net.start();
    source.fire(3);  // last was 0: even
    source.fire(4);  // last was 3: odd
    source.fire(6);  // last was 4: even
    EXPECT_EQ(gated.take(), (Ints{3, 6}));
    // The function in force adds the previous value: 3 + 0, 4 + 3 and 6 + 4.
    EXPECT_EQ(applied.take(), (Ints{3, 7, 10}));
    // The sums use the previous value too, 100 + 0, 100 + 3 and 100 + 4. Once the last firing is
    // over, a read gives 100 + 6.
    EXPECT_EQ(sampledSum.take(), (Ints{100, 103, 104}));
    EXPECT_EQ(currentValue(sum), 106);
}

// A counter that counts only while below three: the gate reads the counter
// that it feeds, as it stood before the firing.
TEST(Frp, CycleThroughABehavioursOldValue) {
    EventSource<Ints> ticks;
    Network net;
    Behaviour<std::int64_t> count = net.build([&] {
        // The gate needs the counter and the counter needs the gated ticks, so the loop supplies a
        // behaviour that can be used before its definition exists.
        BehaviourLoop<std::int64_t> loop;
        Behaviour<bool> belowThree = combineBehaviours([](const std::int64_t& n) { return n < 3; }, loop.behaviour());
        Event<Change> increments =
            mapEvent([](const std::int64_t&) -> Change { return [](std::int64_t n) { return n + 1; }; },
                     gateEvent(belowThree, spread(ticks.event(), 2)));
        Behaviour<std::int64_t> c = accumulateValues(0, increments);
        // This closes the cycle and has to happen before build ends. The cycle is allowed because
        // gateEvent reads the counter's old value, which does not depend on the current firing.
        loop.define(c);
        return c;
    });
    net.start();
    ticks.fire({0});
    EXPECT_EQ(currentValue(count), 1);
    ticks.fire({0, 0});  // both pass: the gate was open before the firing
    EXPECT_EQ(currentValue(count), 3);
    // The counter stands at 3, which is not below three, so the tick is stopped and the value
    // stays.
    ticks.fire({0});
    EXPECT_EQ(currentValue(count), 3);
}

// An accepting/dismissal pair: key presses pass while accepting, and a passed
// press stops accepting; a separate event starts accepting again. When both
// occur in one firing, the later occurrence in the merge wins.
TEST(Frp, EventLoopThroughAHold) {
    EventSource<Unit> keys;
    EventSource<Unit> reopen;
    Recorder<Unit> dismissals;
    Network net;
    Behaviour<bool> accepting = net.build([&] {
        // The hold needs the dismissal event, which in turn is gated by the hold, so the event is
        // used here ahead of its definition.
        EventLoop<Unit> dismissed;
        // The reopening event is the second argument, so its `true` comes after a dismissal's
        // `false` and would be the value kept if both occurred in one firing.
        Behaviour<bool> a = holdLatest(true, mergeEvents(mapEvent([](Unit) { return false; }, dismissed.event()),
                                                         mapEvent([](Unit) { return true; }, reopen.event())));
        // The gate reads `a` from before the firing, so the press that closes the gate still
        // passes through it.
        dismissed.define(gateEvent(a, keys.event()));
        dismissals.watch(dismissed.event());
        return a;
    });
    net.start();
    keys.fire(Unit{});
    EXPECT_FALSE(currentValue(accepting));
    // This press finds the gate closed. The recorder is emptied only after both presses, so a size
    // of one means that the second press did not pass.
    keys.fire(Unit{});
    EXPECT_EQ(dismissals.take().size(), 1u);
    reopen.fire(Unit{});
    EXPECT_TRUE(currentValue(accepting));
    keys.fire(Unit{});
    EXPECT_EQ(dismissals.take().size(), 1u);
}

TEST(Frp, ChangesOfOccursWheneverAFeedingEventOccurs) {
    EventSource<std::int64_t> set;
    EventSource<std::int64_t> unrelated;
    EventSource<Unit> never;
    Recorder<std::int64_t> changes;
    std::vector<std::int64_t> valueSeenByOutput;
    Network net;
    net.build([&] {
        BehaviourLoop<std::int64_t> forward;
        Behaviour<std::int64_t> held = holdLatest(0, set.event());
        forward.define(held);
        // The second input is a hold that has no start value and whose source is never fired. The
        // function ignores it, and the combination can still be computed. The first input goes
        // through the forward reference, so the change event must find the source behind it.
        Behaviour<std::int64_t> doubled = combineBehaviours([](const std::int64_t& x, Unit) { return 2 * x; },
                                                            forward.behaviour(), holdLatest(never.event()));
        changes.watch(changesOf(doubled));
        outputAction(unrelated.event(), [&valueSeenByOutput, doubled](const std::int64_t&) {
            valueSeenByOutput.push_back(currentValue(doubled));
        });
        outputAction(set.event(), [&valueSeenByOutput, doubled](const std::int64_t&) {
            valueSeenByOutput.push_back(currentValue(doubled));
        });
    });
    net.start();
    set.fire(5);
    EXPECT_EQ(changes.take(), (Ints{10}));
    set.fire(5);  // unchanged, but fed
    EXPECT_EQ(changes.take(), (Ints{10}));
    unrelated.fire(1);
    EXPECT_TRUE(changes.take().empty());
    set.fire(7);
    EXPECT_EQ(changes.take(), (Ints{14}));
    // The entries come from set 5, set 5, unrelated 1 and set 7. The first is 10 and not 0, which
    // shows that an output action reads values from after the firing's update.
    EXPECT_EQ(valueSeenByOutput, (Ints{10, 10, 10, 14}));
}

// The play loop's pattern: a combination tied to two holds without start
// values, whose change event writes the frame in every firing.
TEST(Frp, ChangesOfACombinationWithUnreadHoldsWithoutStartValues) {
    EventSource<float> tick;
    EventSource<std::int64_t> input;
    std::vector<float> frames;
    Network net;
    // build hands back whatever its function returns, so a plain value read during the build can
    // leave it as well as a behaviour.
    float initial = net.build([&] {
        Behaviour<float> elapsed = accumulateValues(
            0.0f, mapEvent([](const float& d) { return std::function<float(float)>([d](float t) { return d + t; }); },
                           tick.event()));
        // Only the elapsed time is used. The two holds are there so that a firing of either source
        // feeds the combination and makes its change event occur.
        Behaviour<float> output = combineBehaviours([](const float& t, const float&, const std::int64_t&) { return t; },
                                                    elapsed, holdLatest(tick.event()), holdLatest(input.event()));
        outputAction(changesOf(output), [&](const float& t) { frames.push_back(t); });
        // Neither hold has a value at this point, yet the read succeeds because the function does
        // not look at them.
        return currentValue(output);
    });
    EXPECT_EQ(initial, 0.0f);
    net.start();
    tick.fire(0.5f);
    input.fire(1);
    tick.fire(0.25f);
    // The first tick gives 0.5, the input firing writes the unchanged 0.5 once more, and the
    // second tick gives 0.5 + 0.25 = 0.75.
    EXPECT_EQ(frames, (std::vector<float>{0.5f, 0.5f, 0.75f}));
}

TEST(Frp, CombinationRecomputesOnlyAfterAnInputChanged) {
    EventSource<std::int64_t> set;
    EventSource<std::int64_t> other;
    int computations = 0;
    Network net;
    Behaviour<std::int64_t> plusOne = net.build([&] {
        // This hold belongs to the network but feeds nothing that is read, so firing its source
        // must not cost a computation of plusOne.
        holdLatest(0, other.event());
        return combineBehaviours(counting(computations, [](std::int64_t x) { return x + 1; }),
                                 holdLatest(0, set.event()));
    });
    net.start();
    EXPECT_EQ(currentValue(plusOne), 1);
    EXPECT_EQ(currentValue(plusOne), 1);
    other.fire(3);
    EXPECT_EQ(currentValue(plusOne), 1);
    // Three reads and one unrelated firing have run the function once, so the value from the first
    // read is kept. Firing `set` makes it stale, and the next read brings the count to two.
    EXPECT_EQ(computations, 1);
    set.fire(4);
    EXPECT_EQ(currentValue(plusOne), 5);
    EXPECT_EQ(computations, 2);
}

TEST(Frp, OutputActionsRunAfterTheUpdateInDefinitionOrder) {
    EventSource<std::int64_t> source;
    std::vector<std::int64_t> log;
    Network net;
    net.build([&] {
        Behaviour<std::int64_t> held = holdLatest(0, source.event());
        outputAction(source.event(),
                     [&log, held](const std::int64_t& x) { log.push_back(x * 10 + currentValue(held)); });
        outputAction(mapEvent([](const std::int64_t& x) { return -x; }, source.event()),
                     [&](const std::int64_t& x) { log.push_back(x); });
    });
    net.start();
    source.fire(2);
    // The first action logs 2 * 10 + 2 = 22. It would log 20 if the hold had not been updated yet.
    // The mapped event's action was defined second and logs -2 after it.
    EXPECT_EQ(log, (Ints{22, -2}));
}

// A network stays usable when a firing throws, and its occurrences do not
// leak into the next firing.
TEST(Frp, AThrowingFiringLeavesTheNetworkUsable) {
    EventSource<std::int64_t> source;
    Recorder<std::int64_t> out;
    Network net;
    net.build([&] {
        out.watch(mapEvent(
            [](const std::int64_t& x) {
                // The exception leaves through the source's fire call, and the recorder receives
                // nothing for that firing.
                if (x < 0) throw std::runtime_error("negative");
                return x;
            },
            source.event()));
    });
    net.start();
    EXPECT_THROW(source.fire(-1), std::runtime_error);
    source.fire(2);
    EXPECT_EQ(out.take(), (Ints{2}));
}

// Several occurrences per firing through merges, an accumulation, a combined
// behaviour, its change event and an output: once the buffers have grown, the
// heap in use stays the same however long the run.
TEST(Frp, ALongRunDoesNotGrowMemory) {
    EventSource<std::int64_t> source;
    std::int64_t lastSeen = 0;
    Network net;
    Behaviour<std::int64_t> total = net.build([&] {
        Event<std::int64_t> e = source.event();
        // One firing of 1 gives the occurrences 1, 2 and 3, so the sum grows by 6 each time.
        Event<std::int64_t> three =
            mergeEvents(e, mergeEvents(mapEvent([](const std::int64_t& x) { return 2 * x; }, e),
                                       mapEvent([](const std::int64_t& x) { return 3 * x; }, e)));
        Behaviour<std::int64_t> sum = accumulateValues(
            0, mapEvent([](const std::int64_t& x) -> Change { return [x](std::int64_t t) { return t + x; }; }, three));
        Behaviour<std::int64_t> shown = combineBehaviours([](const std::int64_t& s) { return s; }, sum);
        outputAction(changesOf(shown), [&lastSeen](const std::int64_t& s) { lastSeen = s; });
        return sum;
    });
    net.start();
    // One firing before the measurement lets the buffers reach their working size, so that this
    // growth is not counted against the loop.
    source.fire(1);
    // mallinfo2 is a glibc call, and uordblks is the number of bytes in allocated blocks. The
    // later comparison is exact, so even one small block kept by the loop would fail it.
    const std::size_t before = mallinfo2().uordblks;
    for (std::int64_t i = 0; i < 100000; ++i) source.fire(1);
    EXPECT_EQ(mallinfo2().uordblks, before);
    // The first firing and the 100000 in the loop make 100001 firings of 6 each, which is 600006.
    EXPECT_EQ(currentValue(total), 600006);
    EXPECT_EQ(lastSeen, 600006);
}

TEST(Frp, FiringInsideAFiringThrows) {
    EventSource<std::int64_t> source;
    Network net;
    // The output action runs while its own source is still firing. The inner call throws, and the
    // exception passes through the action and out of the outer fire.
    net.build([&] { outputAction(source.event(), [&](const std::int64_t& x) { source.fire(x + 1); }); });
    net.start();
    EXPECT_THROW(source.fire(1), std::logic_error);
}

TEST(Frp, OperationsOutsideABuildThrow) {
    // A source can be created anywhere. Only asking it for its event needs a build in progress, as
    // do the other operations below, including the constructors of the two loop types.
    EventSource<std::int64_t> source;
    EXPECT_THROW(source.event(), std::logic_error);
    EXPECT_THROW(neverEvent<std::int64_t>(), std::logic_error);
    EXPECT_THROW(constantBehaviour<std::int64_t>(1), std::logic_error);
    EXPECT_THROW(EventLoop<std::int64_t>(), std::logic_error);
    EXPECT_THROW(BehaviourLoop<std::int64_t>(), std::logic_error);
}

TEST(Frp, MisusedForwardReferencesThrow) {
    {
        Network net;
        EXPECT_THROW(net.build([] {
            EventLoop<std::int64_t> loop;
            loop.define(neverEvent<std::int64_t>());
            // A forward reference takes exactly one definition, so the second call throws even
            // though it passes an equivalent event.
            loop.define(neverEvent<std::int64_t>());
        }),
                     std::logic_error);
    }
    {
        Network net;
        EXPECT_THROW(net.build([] {
            BehaviourLoop<std::int64_t> loop;
            loop.define(constantBehaviour<std::int64_t>(1));
            loop.define(constantBehaviour<std::int64_t>(2));
        }),
                     std::logic_error);
    }
    {
        Network net;
        // A loop left undefined makes build itself throw, so the mistake does not wait for start.
        EXPECT_THROW(net.build([] { EventLoop<std::int64_t> loop; }), std::logic_error);
    }
    {
        Network net;
        EXPECT_THROW(net.build([] { BehaviourLoop<std::int64_t> loop; }), std::logic_error);
    }
    {
        Network net;
        EXPECT_THROW(net.build([] {
            BehaviourLoop<std::int64_t> loop;
            Behaviour<std::int64_t> plusOne =
                combineBehaviours([](const std::int64_t& x) { return x + 1; }, loop.behaviour());
            // The read needs the value behind the forward reference, which has no definition at
            // this point.
            currentValue(plusOne);
        }),
                     std::logic_error);
    }
}

TEST(Frp, ReadingAHoldWithoutStartValueBeforeItsFirstOccurrenceThrows) {
    EventSource<std::int64_t> source;
    EventSource<Unit> probe;
    Network net;
    Behaviour<std::int64_t> held = net.build([&] {
        Behaviour<std::int64_t> h = holdLatest(source.event());
        // The action does nothing because the sampling is what matters: it reads the hold whenever
        // `probe` fires.
        outputAction(sampleBehaviour(h, probe.event()), [](const std::int64_t&) {});
        return h;
    });
    net.start();
    // The hold has no value to give and throws instead of inventing a default. Sampling it within
    // a firing fails in the same way, and the exception leaves through the probe's fire call.
    EXPECT_THROW(currentValue(held), std::logic_error);
    EXPECT_THROW(probe.fire(Unit{}), std::logic_error);
    source.fire(3);
    EXPECT_EQ(currentValue(held), 3);
    // The same firing now passes because the hold has the value 3. The network also survived the
    // earlier firing that threw.
    probe.fire(Unit{});
}

TEST(Frp, CyclesWithoutABehavioursOldValueAreRefusedAtStart) {
    {
        Network net;
        net.build([] {
            EventLoop<std::int64_t> loop;
            // The event would need its own occurrence from the same firing, and no old value
            // breaks the circle. build accepts the definition, and start refuses it.
            loop.define(mapEvent([](const std::int64_t& x) { return x + 1; }, loop.event()));
        });
        EXPECT_THROW(net.start(), std::logic_error);
    }
    {
        Network net;
        EXPECT_THROW(net.build([] {
            BehaviourLoop<std::int64_t> loop;
            Behaviour<std::int64_t> b =
                combineBehaviours([](const std::int64_t& x) { return x + 1; }, loop.behaviour());
            loop.define(b);
            // Reading inside the build runs into the circle at once, so here the error comes from
            // build.
            currentValue(b);
        }),
                     std::logic_error);
    }
    {
        Network net;
        net.build([] {
            BehaviourLoop<std::int64_t> loop;
            // This is the same circle without a read. It gets through build and is found when the
            // network starts.
            loop.define(combineBehaviours([](const std::int64_t& x) { return x + 1; }, loop.behaviour()));
        });
        EXPECT_THROW(net.start(), std::logic_error);
    }
}

TEST(Frp, AHoldFedByAChangeEventIsRefusedAtStart) {
    EventSource<std::int64_t> source;
    Network net;
    net.build([&] {
        Behaviour<std::int64_t> held = holdLatest(0, source.event());
        // changesOf delivers values from after the update, while this second hold would have to
        // take its input as part of that update. start refuses the arrangement.
        holdLatest(0, mapEvent([](const std::int64_t& x) { return x + 1; }, changesOf(held)));
    });
    EXPECT_THROW(net.start(), std::logic_error);
}

TEST(Frp, BuildingAndStartingOutOfOrderThrows) {
    Network net;
    EXPECT_THROW(net.build([&] { net.build([] {}); }), std::logic_error);
    EXPECT_THROW(net.build([&] { net.start(); }), std::logic_error);
    // Neither failed build counts as a start, so the network can still be started here. That works
    // once, and afterwards both start and build are refused.
    net.start();
    EXPECT_THROW(net.start(), std::logic_error);
    EXPECT_THROW(net.build([] {}), std::logic_error);
}

TEST(Frp, ASourceOutlivingItsNetworkIgnoresFirings) {
    EventSource<std::int64_t> source;
    std::int64_t seen = 0;
    {
        Network net;
        net.build([&] { outputAction(source.event(), [&seen](const std::int64_t& x) { seen = x; }); });
        net.start();
        source.fire(1);
    }
    // The network was destroyed at the end of the inner block, so this call must neither throw nor
    // reach the old action. `seen` keeps the 1 from the first firing.
    source.fire(2);
    EXPECT_EQ(seen, 1);
}

TEST(Frp, HandlesOfAnotherNetworkAreRefused) {
    EventSource<std::int64_t> source;
    Network first;
    Event<std::int64_t> e = first.build([&] { return source.event(); });
    Network second;
    EXPECT_THROW(second.build([&] { holdLatest(0, e); }), std::logic_error);
    // Asking for the event in the first build tied the source to that network, so the second one
    // cannot use it. A default-constructed Event, tried next, belongs to no network and is refused
    // as well.
    EXPECT_THROW(second.build([&] { source.event(); }), std::logic_error);
    EXPECT_THROW(second.build([&] { holdLatest(0, Event<std::int64_t>()); }), std::logic_error);
}

}  // namespace

// A value sharing its contents, equal by contents, as pictures are.
struct Shared {
    std::shared_ptr<const Ints> items;
    // Equal pointers settle the question without comparing contents. With different pointers both
    // are dereferenced, so neither may be null then.
    friend bool operator==(const Shared& a, const Shared& b) { return a.items == b.items || *a.items == *b.items; }
};

// Has no operator==, so a recomputed value cannot be compared with the one before it.
struct Opaque {
    std::int64_t x = 0;
};

// held ← set; parity = held % 2, read by counting dependents (one through a
// forward reference); opaque = held % 2 without equality, read by a counting
// dependent.
class FrpCutoff : public ::testing::Test {
protected:
    void SetUp() override {
        net.build([&] {
            BehaviourLoop<std::int64_t> parityLoop;
            // The start value 1 gives parity 1, label 10 and withHeld 101, the state from which
            // the tests count.
            held = holdLatest(std::int64_t{1}, set.event());
            parity = combineBehaviours(counting(parityRuns, [](std::int64_t x) { return x % 2; }), held);
            parityLoop.define(parity);
            label =
                combineBehaviours(counting(labelRuns, [](std::int64_t p) { return p * 10; }), parityLoop.behaviour());
            withHeld = combineBehaviours(
                counting(withHeldRuns, [](std::int64_t p, std::int64_t x) { return p * 100 + x; }), parity, held);
            shared = combineBehaviours(
                [](const std::int64_t& p) { return Shared{std::make_shared<const Ints>(Ints{p})}; }, parity);
            Behaviour<Opaque> opaque = combineBehaviours([](const std::int64_t& x) { return Opaque{x % 2}; }, held);
            opaqueReader = combineBehaviours(counting(opaqueReaderRuns, [](const Opaque& o) { return o.x; }), opaque);
            labels.watch(changesOf(label));
        });
        net.start();
    }
    // Brings the counted behaviours up to date, so that the run counters can be compared before
    // and after a firing.
    void readAll() {
        currentValue(label);
        currentValue(withHeld);
        currentValue(opaqueReader);
    }

    EventSource<std::int64_t> set;
    Network net;
    Behaviour<std::int64_t> held, parity, label, withHeld, opaqueReader;
    Behaviour<Shared> shared;
    Recorder<std::int64_t> labels;
    int parityRuns = 0, labelRuns = 0, withHeldRuns = 0, opaqueReaderRuns = 0;
};

TEST_F(FrpCutoff, AnEqualRecomputedValueLeavesItsDependentsAsTheyWere) {
    readAll();
    set.fire(3);  // held changes, parity stays 1
    readAll();
    EXPECT_EQ(parityRuns, 2);
    // Parity runs again for 3 and yields 1 as before, so label keeps its earlier result without
    // calling its function.
    EXPECT_EQ(labelRuns, 1);
    EXPECT_EQ(currentValue(label), 10);
    EXPECT_EQ(labels.take(), (Ints{10}));  // fed, so it occurs though unchanged
}

TEST_F(FrpCutoff, ARealChangeReachesEveryDependent) {
    readAll();
    set.fire(3);
    readAll();
    EXPECT_EQ(withHeldRuns, 2);  // its other input changed
    EXPECT_EQ(currentValue(withHeld), 103);
    set.fire(4);
    // Firing 3 feeds label without changing it, giving 10 again, and firing 4 turns parity to 0
    // and label to 0. The function of label ran for the first read and for the 4, hence two runs.
    EXPECT_EQ(labels.take(), (Ints{10, 0}));
    EXPECT_EQ(currentValue(label), 0);
    EXPECT_EQ(currentValue(withHeld), 4);
    EXPECT_EQ(labelRuns, 2);
}

TEST_F(FrpCutoff, AnEqualCommittedValueRecomputesNothing) {
    readAll();
    // The hold already contains 1, so its dependents stay valid and no function runs. The change
    // event still occurs, because it follows feeding and not difference.
    set.fire(1);
    readAll();
    EXPECT_EQ(parityRuns, 1);
    EXPECT_EQ(withHeldRuns, 1);
    EXPECT_EQ(labels.take(), (Ints{10}));
}

TEST_F(FrpCutoff, AnEqualRecomputedSharedValueKeepsTheOldObject) {
    const std::shared_ptr<const Ints> before = currentValue(shared).items;
    set.fire(3);
    // This compares pointers and not contents: parity is still 1, so the very same vector must
    // come back. Firing 4 turns parity to 0 and brings a new vector.
    EXPECT_EQ(currentValue(shared).items, before);
    set.fire(4);
    EXPECT_NE(currentValue(shared).items, before);
    EXPECT_EQ(*currentValue(shared).items, Ints{0});
}

TEST_F(FrpCutoff, ValuesWithoutEqualityAlwaysCountAsChanged) {
    readAll();
    set.fire(3);
    readAll();
    // Both 1 and 3 give an Opaque holding 1, but without an equality test the reader has to run
    // again.
    EXPECT_EQ(opaqueReaderRuns, 2);
    EXPECT_EQ(currentValue(opaqueReader), 1);
}

TEST(Frp, AnEqualAccumulationStillSignalsItsChange) {
    EventSource<std::int64_t> add;
    Recorder<std::int64_t> changes;
    int runs = 0;
    Network net;
    Behaviour<std::int64_t> doubled = net.build([&] {
        Behaviour<std::int64_t> sum = accumulateValues(
            std::int64_t{0},
            mapEvent([](const std::int64_t& d) { return Change([d](std::int64_t s) { return s + d; }); }, add.event()));
        changes.watch(changesOf(sum));
        return combineBehaviours(counting(runs, [](std::int64_t s) { return 2 * s; }), sum);
    });
    net.start();
    EXPECT_EQ(currentValue(doubled), 0);
    // Adding 0 leaves the sum equal. The change event records the 0, yet `doubled` is not
    // recomputed, so its function runs only for the first read and after the 2.
    add.fire(0);
    EXPECT_EQ(currentValue(doubled), 0);
    add.fire(2);
    EXPECT_EQ(currentValue(doubled), 4);
    EXPECT_EQ(changes.take(), (Ints{0, 2}));
    EXPECT_EQ(runs, 2);
}
