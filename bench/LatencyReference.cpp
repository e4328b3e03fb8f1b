// The reference for the key-to-frame figure of scripts/bench: the least a
// GLUT program can do to answer a key. A 640 x 480 window titled
// "Latency reference" that turns from white to black, or back, at every key
// press.
//   LatencyReference immediate   redraws right after the press
//   LatencyReference timer       redraws at the next turn of a 16 ms timer,
//                                as a loop that only draws on its clock does
// Both use freeglut's own loop, double buffering and Mesa as the game does.

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/picture/Renderer.hpp"

namespace {

bool dark = false;
bool timerMode = false;
bool pending = false;

void display() {
    const float level = dark ? 0.0f : 1.0f;
    glClearColor(level, level, level, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

void pressed() {
    dark = !dark;
    if (timerMode) {
        pending = true;
    } else {
        glutPostRedisplay();
    }
}

void onKey(unsigned char, int, int) { pressed(); }
void onSpecial(int, int, int) { pressed(); }

void onTimer(int) {
    if (pending) glutPostRedisplay();
    pending = false;
    glutTimerFunc(16, onTimer, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "immediate") != 0 && std::strcmp(argv[1], "timer") != 0)) {
        std::fprintf(stderr, "usage: LatencyReference immediate|timer\n");
        return EXIT_FAILURE;
    }
    timerMode = std::strcmp(argv[1], "timer") == 0;
    limitSoftwareRasterizerThreads();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(800, 50);
    glutCreateWindow("Latency reference");
    glutIgnoreKeyRepeat(1);
    glutDisplayFunc(display);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecial);
    if (timerMode) glutTimerFunc(16, onTimer, 0);
    glutMainLoop();
    return EXIT_SUCCESS;
}
