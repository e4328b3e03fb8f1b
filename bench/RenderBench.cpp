// The cost of drawing one frame of the play screen with the shipped sprites
// through the OpenGL renderer, its copy to the window included, in a real
// GLUT window (scripts/bench runs it under Xvfb with Mesa's software
// renderer). The frames are those of the figure walking, so every drawing
// meets a new picture, as in play: redrawn where they changed, as the game
// draws them, and whole, as a redraw of everything would. Each benchmark reports the median as median_us, and
// as cpu_us the processor time per frame of the whole process (Mesa's
// rasterizer threads included) averaged over the run.

#include <benchmark/benchmark.h>

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include <sys/resource.h>

#include "bench/BenchGame.hpp"
#include "platform/picture/Renderer.hpp"
#include "screens/Sprites.hpp"

namespace {

constexpr std::int64_t windowWidth = 640;
constexpr std::int64_t windowHeight = 480;

// The frames of the figure walking from V 5 7 to V 6 7 and back, one per step.
std::vector<Picture> walkingFrames() {
    BenchGame g(loadSprites(benchImageDirectory()));
    g.dismissTitle();
    g.walk(SpecialKey::Right);
    std::vector<Picture> frames;
    for (const Key key : {Key{SpecialKey::Right}, Key{SpecialKey::Left}}) {
        g.fire(keyEvent(key, KeyState::Down));
        g.fire(keyEvent(key, KeyState::Up));
        while (!g.inputFree()) {
            g.step();
            frames.push_back(g.frame());
        }
    }
    return frames;
}

// Processor seconds used so far by all threads of the process.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Draws each picture, shows it and waits until the drawing is done, timing
// each.
void drawEach(benchmark::State& state, Renderer& renderer, const std::vector<Picture>& pictures) {
    for (const Picture& p : pictures) renderer.draw(p, white, windowWidth, windowHeight);  // textures, glyphs
    glFinish();
    std::vector<double> seconds;
    std::size_t next = 0;
    const double processorAtStart = processorSeconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        renderer.draw(pictures[next], white, windowWidth, windowHeight);
        glFinish();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        seconds.push_back(s);
        next = (next + 1) % pictures.size();
    }
    state.counters["cpu_us"] = (processorSeconds() - processorAtStart) / static_cast<double>(seconds.size()) * 1e6;
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_us"] = seconds[seconds.size() / 2] * 1e6;
    state.counters["p90_us"] = seconds[seconds.size() * 9 / 10] * 1e6;
}

const std::vector<Picture>& frames() {
    static const std::vector<Picture> walking = walkingFrames();
    return walking;
}

// One renderer of each kind for the whole run, as the game has one.
Renderer& renderer(Redraw redraw) {
    static Renderer changed(Redraw::Changed);
    static Renderer everything(Redraw::Everything);
    return redraw == Redraw::Changed ? changed : everything;
}

void drawPlayScreenFrame(benchmark::State& state) { drawEach(state, renderer(Redraw::Changed), frames()); }
BENCHMARK(drawPlayScreenFrame)->UseManualTime()->Iterations(2000);

void drawPlayScreenFrameWhole(benchmark::State& state) { drawEach(state, renderer(Redraw::Everything), frames()); }
BENCHMARK(drawPlayScreenFrameWhole)->UseManualTime()->Iterations(2000);

// The floor under a frame that changes everywhere: the clear to white and
// the copy of the whole window.
void clearAndSwap(benchmark::State& state) { drawEach(state, renderer(Redraw::Everything), {blank()}); }
BENCHMARK(clearAndSwap)->UseManualTime()->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    limitSoftwareRasterizerThreads();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(static_cast<int>(windowWidth), static_cast<int>(windowHeight));
    glutCreateWindow("Harrowmere frame benchmark");
    glutDisplayFunc([] {});                            // the benchmarks draw outside the main loop
    for (int i = 0; i < 10; ++i) glutMainLoopEvent();  // let the window be mapped
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
