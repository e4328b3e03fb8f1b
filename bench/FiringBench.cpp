// The cost of the game network's firings, each timed on its own: one
// simulation step in free play (the frame composed as the play loop composes
// it), window events, and the step in which a level change takes effect.
// Each benchmark reports the median of its firings as the counter median_us.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "bench/BenchGame.hpp"
#include "screens/Sprites.hpp"

namespace {

const Sprites& shippedSprites() {
    static const Sprites sprites = loadSprites(benchImageDirectory());
    return sprites;
}

const Key right = SpecialKey::Right;
const Key left = SpecialKey::Left;
const Key down = SpecialKey::Down;

// Collects the firing times of one benchmark run and reports them.
class Samples {
public:
    explicit Samples(benchmark::State& state) : state_(state) {}
    void add(double seconds) {
        seconds_.push_back(seconds);
        state_.SetIterationTime(seconds);
    }
    ~Samples() {
        if (seconds_.empty()) return;
        std::vector<double> sorted = seconds_;
        std::sort(sorted.begin(), sorted.end());
        state_.counters["median_us"] = sorted[sorted.size() / 2] * 1e6;
        state_.counters["p90_us"] = sorted[sorted.size() * 9 / 10] * 1e6;
    }

private:
    benchmark::State& state_;
    std::vector<double> seconds_;
};

// Free play with the title dismissed and the figure on V 5 7.
void putInFreePlay(BenchGame& g) {
    g.dismissTitle();
    g.walk(right);
}

// A step while the figure walks back and forth between V 5 7 and V 7 7: the
// player's blocker, the game state and the frame all change at every step.
void stepWhileWalking(benchmark::State& state) {
    BenchGame g(shippedSprites());
    putInFreePlay(g);
    Key direction = right;
    Samples samples(state);
    for (auto _ : state) {
        if (g.inputFree()) {
            const std::int64_t x = g.game().gPlayerTilePos.vx;
            if (x >= 7) direction = left;
            if (x <= 5) direction = right;
            g.fire(keyEvent(direction, KeyState::Down));
            g.fire(keyEvent(direction, KeyState::Up));
        }
        samples.add(g.timedStep());
    }
}
BENCHMARK(stepWhileWalking)->UseManualTime()->Iterations(20000);

// A step with nothing moving: the figure stands, no key is held.
void stepStandingStill(benchmark::State& state) {
    BenchGame g(shippedSprites());
    putInFreePlay(g);
    Samples samples(state);
    for (auto _ : state) samples.add(g.timedStep());
}
BENCHMARK(stepStandingStill)->UseManualTime()->Iterations(20000);

// A direction key, back and forth between V 5 7 and V 6 7: its press starts a
// move, its release makes a step candidate of V 0 0 and no move. `timed`
// picks which of the two firings is timed; the walk is not.
void directionKey(benchmark::State& state, KeyState timed) {
    BenchGame g(shippedSprites());
    putInFreePlay(g);
    Samples samples(state);
    bool toTheRight = true;
    for (auto _ : state) {
        const Key key = toTheRight ? right : left;
        const std::int64_t before = g.game().gPlayerTilePos.vx;
        const double press = g.timedFire(keyEvent(key, KeyState::Down));
        if (g.game().gPlayerTilePos.vx == before) throw std::logic_error("the press did not move the figure");
        const double release = g.timedFire(keyEvent(key, KeyState::Up));
        samples.add(timed == KeyState::Down ? press : release);
        g.settle();
        toTheRight = !toTheRight;
    }
}
BENCHMARK_CAPTURE(directionKey, press, KeyState::Down)->UseManualTime()->Iterations(5000);
BENCHMARK_CAPTURE(directionKey, release, KeyState::Up)->UseManualTime()->Iterations(5000);

// Mouse motion, which the game ignores.
void mouseMotion(benchmark::State& state) {
    BenchGame g(shippedSprites());
    putInFreePlay(g);
    Samples samples(state);
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 300.0f ? -300.0f : x + 1.0f;
        samples.add(g.timedFire(MotionEvent{Point{x, 10.0f}}));
    }
}
BENCHMARK(mouseMotion)->UseManualTime()->Iterations(20000);

// Steps until the undo stack changes size, timing each; returns the time of
// the step in which it changed: the one in which the level change took
// effect (the flicker and the placement start, the undo record is pushed or
// popped).
double stepUntilTheChangeTakesEffect(BenchGame& g) {
    const std::size_t before = g.game().gAccumulatedChanges.size();
    for (int i = 0; i < 1000; ++i) {
        const double seconds = g.timedStep();
        if (g.game().gAccumulatedChanges.size() != before) return seconds;
    }
    throw std::logic_error("the level change never took effect");
}

// Up from level 0 at the goal square and down again at the start square, over
// and over; `raises` picks which of the two changes is timed.
void levelChange(benchmark::State& state, bool raises) {
    BenchGame g(shippedSprites());
    g.dismissTitle();
    for (const Key& k : {right, right, right, down, down, down, down}) g.walk(k);  // to V 7 3
    Samples samples(state);
    for (auto _ : state) {
        g.fire(keyEvent(right, KeyState::Down));  // onto the goal square: level 1
        g.fire(keyEvent(right, KeyState::Up));
        const double raise = stepUntilTheChangeTakesEffect(g);
        g.settle();  // placed on the start square
        g.walk(right);
        g.fire(keyEvent(left, KeyState::Down));  // back onto the start square: level 0
        g.fire(keyEvent(left, KeyState::Up));
        const double lowering = stepUntilTheChangeTakesEffect(g);
        g.settle();  // placed on the goal square
        g.walk(left);
        samples.add(raises ? raise : lowering);
    }
}
BENCHMARK_CAPTURE(levelChange, raise, true)->UseManualTime()->Iterations(300);
BENCHMARK_CAPTURE(levelChange, lowering, false)->UseManualTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
