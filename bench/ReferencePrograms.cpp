// Tiny GLUT programs that scripts/bench measures beside the running game,
// each in a 640 x 480 window at (800, 50). Two yardsticks for its processor share, which
// redraw 60 times a second, on the wall clock, as long as they run (measured
// with scripts/cpu-share beside the walking game):
//   bench_reference naive       clears to white, then draws 49 textured quads
//                               (a 7 x 7 grid of 60-pixel cells showing
//                               10 x 10 bitmaps, as the room does) and 100
//                               plain quads in immediate mode (the quads
//                               translucent and blended, the bitmaps opaque
//                               and not), and swaps: what a program that
//                               redraws everything every frame, without care,
//                               costs
//   bench_reference clear       clears to white and swaps: the floor under any
//                               program that shows a new frame 60 times a
//                               second
// And two references for the time from a key press to the changed frame
// (measured with bench/KeyToFrame.cpp), in a window titled "Latency
// reference" that turns from white to black, or back, at every key press:
//   bench_reference immediate   redraws right after the press
//   bench_reference timer       redraws at the next turn of a 16 ms timer, as
//                               a loop that only draws on its clock does
// Mesa's software rasterizer gets two threads, as the game gives it.

#include <GL/freeglut.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/picture/Renderer.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int windowWidth = 640;
constexpr int windowHeight = 480;
constexpr int framesPerSecond = 60;

bool naive = false;
Clock::time_point start;
std::int64_t frames = 0;
std::array<GLuint, 4> textures{};

// Four 10 x 10 bitmaps, each of two colours in a pattern of its own.
void makeTextures() {
    glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
    for (std::size_t t = 0; t < textures.size(); ++t) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool on = (x * static_cast<int>(t + 1) + y) % 3 == 0;
                rgba.insert(rgba.end(),
                            {static_cast<std::uint8_t>(on ? 200 : 60 * t), static_cast<std::uint8_t>(on ? 80 : 150),
                             static_cast<std::uint8_t>(on ? 40 : 220), 255});
            }
        }
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 10, 10, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
}

void quad(float x, float y, float w, float h) {
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x, y);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x + w, y);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x + w, y + h);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x, y + h);
}

// The bitmaps are opaque, so they are drawn without blending; the plain
// quads are translucent.
void drawScene() {
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    for (int cell = 0; cell < 49; ++cell) {
        glBindTexture(GL_TEXTURE_2D, textures[static_cast<std::size_t>(cell) % textures.size()]);
        glBegin(GL_QUADS);
        quad(110.0f + 60.0f * static_cast<float>(cell % 7), 30.0f + 60.0f * static_cast<float>(cell / 7), 60.0f, 60.0f);
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int k = 0; k < 100; ++k) {
        glColor4f(static_cast<float>(k % 10) / 10.0f, static_cast<float>(k / 10) / 10.0f, 0.5f, 0.75f);
        glBegin(GL_QUADS);
        quad(20.0f + 60.0f * static_cast<float>(k % 10), 20.0f + 44.0f * static_cast<float>(k / 10), 12.0f, 12.0f);
        glEnd();
    }
}

void onDisplay() {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (naive) drawScene();
    glutSwapBuffers();
}

// The latency references: dark after an odd number of key presses.
bool dark = false;
bool redrawOnTimer = false;
bool pressedSinceDrawn = false;

void onLatencyDisplay() {
    const float level = dark ? 0.0f : 1.0f;
    glClearColor(level, level, level, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

void onPress() {
    dark = !dark;
    if (redrawOnTimer) {
        pressedSinceDrawn = true;
    } else {
        glutPostRedisplay();
    }
}

void onKey(unsigned char, int, int) { onPress(); }
void onSpecialKey(int, int, int) { onPress(); }

void onLatencyTimer(int) {
    if (pressedSinceDrawn) glutPostRedisplay();
    pressedSinceDrawn = false;
    glutTimerFunc(16, onLatencyTimer, 0);
}

void onTimer(int) {
    ++frames;
    glutPostRedisplay();
    const auto due = start + std::chrono::microseconds(frames * 1000000 / framesPerSecond);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    glutTimerFunc(static_cast<unsigned int>(wait > 1 ? wait : 1), onTimer, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode != "naive" && mode != "clear" && mode != "immediate" && mode != "timer") {
        std::fprintf(stderr, "usage: bench_reference naive|clear|immediate|timer\n");
        return EXIT_FAILURE;
    }
    naive = mode == "naive";
    const bool latency = mode == "immediate" || mode == "timer";
    limitSoftwareRasterizerThreads();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(windowWidth, windowHeight);
    // Where the game's window stands: wholly on the screen, so that its
    // pixels can be read back.
    glutInitWindowPosition(800, 50);
    glutCreateWindow(latency ? "Latency reference" : naive ? "Naive reference" : "Clear and swap reference");
    if (latency) {
        redrawOnTimer = mode == "timer";
        glutIgnoreKeyRepeat(1);
        glutDisplayFunc(onLatencyDisplay);
        glutKeyboardFunc(onKey);
        glutSpecialFunc(onSpecialKey);
        if (redrawOnTimer) glutTimerFunc(16, onLatencyTimer, 0);
        glutMainLoop();
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, windowWidth, 0.0, windowHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    if (naive) makeTextures();
    glutDisplayFunc(onDisplay);
    start = Clock::now();
    glutTimerFunc(1, onTimer, 0);
    glutMainLoop();
}
