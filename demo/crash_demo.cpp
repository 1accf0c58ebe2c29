// The crash reporter's part of the demo: a small program with windows that carries the crash
// reporter and fails twice. A worker thread reads through a null pointer (the program can go
// on without it), then the main thread throws what nothing catches (it cannot go on). Each
// failure shows the exception box and goes into bugreport.txt beside the program.

#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

struct Order {
    std::string customer;
    int quantity = 0;
};

// Kept out of line, so that the report names the functions the failures happened in.
__attribute__((noinline)) int CountItems(const Order* order) {
    return order->quantity;  // no order: an access violation
}

volatile int importedItems = 0;

__attribute__((noinline)) void ImportOrders() {
    const Order* volatile missing = nullptr;
    importedItems = CountItems(missing);
}

__attribute__((noinline)) void SaveSettings(const std::string& folder) {
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw std::runtime_error("The settings folder \"" + folder + "\" does not exist.");
}

}  // namespace

int main() {
    std::thread importer(ImportOrders);
    importer.join();
    SaveSettings("C:\\Brevant demo settings");
    return 0;
}
