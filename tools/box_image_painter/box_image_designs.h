#pragma once
// The crash reporter's images: the exception box's button images (16 pixels), its icon and the
// send progress window's icon (32 pixels), each drawn from shapes.

#include <string>
#include <vector>

#include "vector_canvas.h"

namespace brevant::image_painter {

struct BoxImage {
    std::string name;  // the image's name; its resource is named the prefix and this
    int side = 16;
    void (*draw)(VectorCanvas& canvas) = nullptr;
};

// In button order (send, save, print, show, continue, restart, close), then cantContinue, big,
// and the progress window's send icon.
const std::vector<BoxImage>& BoxImages();

}  // namespace brevant::image_painter
