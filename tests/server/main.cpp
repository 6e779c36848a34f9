// orvel_test_server: serves a script file on the loopback, so the game can be played by hand
// against scripted server messages. Built with the tests; never installed.
//
//   orvel_test_server [--port N] [--udp-port N] [--quiet] SCRIPT.json
//
// The first line on standard output names the ports; then every message received and sent is
// traced (tokens, passwords and session keys masked) unless --quiet. Stops on Ctrl-C.
#include "tests/server/script.h"
#include "tests/server/test_server.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void on_signal(int) {
    g_stop = 1;
}

int usage() {
    std::fprintf(stderr, "usage: orvel_test_server [--port N] [--udp-port N] [--quiet] SCRIPT.json\n"
                         "Serves SCRIPT.json on 127.0.0.1; start the game with ORVEL_SERVER=127.0.0.1:N.\n");
    return 2;
}

bool read_port(const char* text, uint16_t& port) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < 0 || v > 65535) return false;
    port = uint16_t(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    test_server::ServerOptions options;
    bool quiet = false;
    std::string script_path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--port" || arg == "--udp-port") && i + 1 < argc) {
            uint16_t& port = arg == "--port" ? options.ws_port : options.udp_port;
            if (!read_port(argv[++i], port)) return usage();
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (!arg.empty() && arg[0] != '-' && script_path.empty()) {
            script_path = arg;
        } else {
            return usage();
        }
    }
    if (script_path.empty()) return usage();

    std::string error;
    const std::optional<test_server::Script> script = test_server::load_script(script_path, error);
    if (!script) {
        std::fprintf(stderr, "orvel_test_server: %s: %s\n", script_path.c_str(), error.c_str());
        return 1;
    }
    if (!quiet) options.trace = [](std::string_view line) { std::cout << line << std::endl; };

    try {
        test_server::TestServer server(options);
        test_server::play_script(server, *script);
        std::cout << "listening on " << server.url() << " (datagrams on 127.0.0.1:" << server.udp_port()
                  << ")\n"
                  << "start the game with ORVEL_SERVER=" << server.address() << std::endl;
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        while (!g_stop) {
            server.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvel_test_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
