// box_image_painter OUTPUT-FOLDER: draws the crash reporter's images and writes each as a BMP
// file <name>.bmp (32-bit, alpha in the fourth byte, rows bottom-up), which the resource
// compiler embeds as bitmap resources.

#include <cstdio>
#include <fstream>
#include <string>

#include "box_image_designs.h"
#include "crashreport/delivery/bmp_bytes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: box_image_painter OUTPUT-FOLDER\n");
        return 2;
    }
    for (const auto& image : brevant::image_painter::BoxImages()) {
        brevant::image_painter::VectorCanvas canvas(image.side);
        image.draw(canvas);
        std::vector<std::uint8_t> pixels = canvas.BottomUpBgra();
        const std::string bytes = brevant::crashreport::AsBmpBytes({image.side, image.side, pixels.data()});
        const std::string path = std::string(argv[1]) + "/" + image.name + ".bmp";
        std::ofstream file(path, std::ios::binary);
        if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            std::fprintf(stderr, "box_image_painter: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
