// The updater's two heavy steps on a 200 MB package, each beside its peer:
// SHA-256 of the file against `openssl dgst -sha256`, and the download from
// the loopback update server against `curl` fetching the same file.
// Figures only; nothing here fails on them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "posix_platform.h"
#include "updater/download.h"
#include "updater/sha256.h"

namespace fs = std::filesystem;
using namespace kez::updater;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kSize = 200ull * 1000 * 1000;
constexpr int kRounds = 5;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs a shell command and returns its wall time; -1 when it failed.
double timeCommand(const std::string& command) {
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    return status == 0 ? seconds(start) : -1;
}

// Best times of the two, measured in turns so that a busy moment of the
// machine does not fall on one side only.
template <typename A, typename B>
std::pair<double, double> bestOfTurns(A ours, B peer) {
    double a = 1e30, b = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        a = std::min(a, ours());
        b = std::min(b, peer());
    }
    return {a, b};
}

void row(const char* what, double ours, double peer, const char* peerName) {
    const double mb = static_cast<double>(kSize) / 1e6;
    std::printf("%-28s updater %8.1f MB/s   %-22s %8.1f MB/s   ratio %.2f\n", what, mb / ours, peerName,
                mb / peer, peer / ours);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_updater PATH_TO_kez_update_server\n";
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("kez_bench_updater_" + std::to_string(::getpid()));
    fs::create_directories(dir / "releases" / "9.9.9.9");
    const fs::path package = dir / "releases" / "9.9.9.9" / "kez.zip";
    {
        std::ofstream out(package, std::ios::binary);
        std::mt19937_64 random(7);
        std::vector<std::uint64_t> block(1 << 17);
        for (std::uint64_t written = 0; written < kSize; written += block.size() * 8) {
            for (auto& v : block) v = random();
            out.write(
                reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(std::min<std::uint64_t>(block.size() * 8, kSize - written)));
        }
    }
    PosixPlatform platform(dir);
    std::cout << "updater: 200 MB package, best of " << kRounds << " rounds\n";

    // --- SHA-256
    std::string hex;
    const auto [ourHash, peerHash] = bestOfTurns(
        [&] {
            const auto start = Clock::now();
            const auto digest = sha256File(platform, package);
            const double t = seconds(start);
            hex = toHex(*digest);
            return t;
        },
        [&] { return timeCommand("openssl dgst -sha256 " + package.string() + " >/dev/null"); });
    row("SHA-256", ourHash, peerHash, "openssl dgst -sha256");

    // --- download
    std::ofstream(dir / "releases" / "9.9.9.9" / "release.json")
        << R"({"version": "9.9.9.9", "sha256": ")" << hex << R"(", "notes": "", "mandatory": false})";
    // The server only lists complete releases; it never reads the manifest it serves.
    std::ofstream(dir / "releases" / "9.9.9.9" / "manifest") << "unsigned";
    std::ofstream(dir / "releases" / "9.9.9.9" / "manifest.sig") << "unsigned";
    const fs::path serverOut = dir / "server.out";
    const std::string tlsKey = (dir / "tls-key.pem").string();
    if (std::system((std::string(argv[1]) + " --create-tls-key " + tlsKey).c_str()) != 0) return 1;
    const std::string serverCommand = std::string(argv[1]) + " --releases " + (dir / "releases").string() +
                                      " --data " + (dir / "data").string() + " --tls-key " + tlsKey +
                                      " --listen 127.0.0.1:0 >" + serverOut.string() +
                                      " 2>/dev/null & echo $!";
    FILE* spawn = ::popen(serverCommand.c_str(), "r");
    int serverPid = 0;
    if (!spawn || std::fscanf(spawn, "%d", &serverPid) != 1) return 1;
    ::pclose(spawn);
    std::string pin;
    int port = 0;
    for (int i = 0; i < 100 && port == 0; ++i) {
        ::usleep(50'000);
        std::ifstream in(serverOut);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("pin: ", 0) == 0) pin = line.substr(5);
            if (line.rfind("listening: ", 0) == 0) port = std::stoi(line.substr(line.rfind(':') + 1));
        }
    }
    if (port == 0) {
        std::cerr << "the update server did not start\n";
        return 1;
    }
    const UpdateSettings settings{"127.0.0.1", static_cast<std::uint16_t>(port), {pin}, {}};
    const std::string path = "/api/sysboot/package/KEZ_ACC/9.9.9.9/kez.zip";
    const fs::path target = dir / "kez.zip";
    // The transfer into the file with its progress reports and the size and
    // digest checked as the bytes pass, against the download alone.
    const std::string pinBase64 = curlPinnedKey(pin);
    const auto [ourDownload, peerDownload] = bestOfTurns(
        [&] {
            const auto start = Clock::now();
            const auto r = downloadPackage(platform, settings, {path, kSize, hex}, target,
                                           [](int, const std::string&) {});
            const double t = seconds(start);
            return r.outcome == DownloadOutcome::Downloaded ? t : 1e30;
        },
        [&] {
            return timeCommand("curl -sk --pinnedpubkey '" + pinBase64 + "' -o " +
                               (dir / "curl.zip").string() + " https://127.0.0.1:" + std::to_string(port) +
                               path);
        });
    row("download + verify (loopback HTTPS)", ourDownload, peerDownload, "curl download alone");

    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    fs::remove_all(dir);
    return 0;
}
