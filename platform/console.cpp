// The libraries' console, one sink for the whole process.
#include <mutex>

#include "platform.h"

namespace host {
namespace {

// Guards both the sink and every write, so lines from different threads never interleave and a
// sink is never swapped mid-line.
std::mutex console_mutex;
ConsoleSink console_sink;

}  // namespace

void SetConsoleSink(ConsoleSink sink) {
    std::lock_guard<std::mutex> lock(console_mutex);
    console_sink = std::move(sink);
}

void ConsoleLine(ConsoleKind kind, const std::string& line) {
    std::lock_guard<std::mutex> lock(console_mutex);
    if (console_sink) {
        // The sink runs under the lock, so it must not call ConsoleLine itself.
        console_sink(kind, line);
        return;
    }
    // Without a sink, diagnostics go to stdout and every other kind goes to stderr.
    FILE* stream = kind == ConsoleKind::kDiagnostic ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace host
