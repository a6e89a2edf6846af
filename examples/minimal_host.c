/* minimal_host.c - a host program that uses only the public header: it opens a view on the
 * sample grid, turns it, saves it as an image and waits for Enter before it closes. */
#include <kvlib/kvlib.h>
#include <stdio.h>

static void KVAPI on_window(int32_t reason) {
    /* 0: the window is being destroyed; 1: it is being hidden or minimised */
    printf("view window event %d\n", (int)reason);
}

int main(int argc, char** argv) {
    const char* grid = argc > 1 ? argv[1] : "examples/sample.grd";
    const char* image = argc > 2 ? argv[2] : "view.png";
    if (KvCreateObject() < 0) return 1;
    KvSetCallbackfunction(on_window);
    KvMoveWindow(100, 100, 800, 600);
    if (KvShowWindow() != 0) return 1;   /* starts the view's window thread */
    if (KvLoadGrid(grid) != 0) return 1; /* or KvSetGrid(nx, ny, x, y, z, mask) */
    KvRotate(-60, 0, 30);
    KvRedraw();                          /* builds the surface and repaints */
    KvImageSetSize(800, 600);
    KvImageSave(image);                  /* ".png" writes PNG, anything else BMP */
    getchar();                           /* the user turns the scene meanwhile */
    return KvClose();                    /* the save was requested first, so it is done */
}
