#pragma once

// kez_server in the benchmark's own process over real HTTPS on loopback, with
// production settings, and a keep-alive client of it.

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "database.h"
#include "http_server.h"
#include "tls_setup.h"

namespace kez::bench {

struct InProcessServer {
    std::filesystem::path dir;
    server::Settings settings;
    std::unique_ptr<server::Database> database;
    std::unique_ptr<server::HttpServer> http;
    std::thread thread;
    int port = 0;
    server::TlsFiles tls;

    InProcessServer(const server::DatabaseTarget& target, const std::filesystem::path& folder) : dir(folder) {
        settings.threads = 8;
        // One user times request after request here: the per-minute cap on
        // heavy requests would time the refusals instead.
        settings.heavyRequestsPerMinute = 1'000'000;
        tls = server::ensureTls(dir);
        database = std::make_unique<server::Database>(target, settings);
        http = std::make_unique<server::HttpServer>(*database, settings, tls.certificate.string(),
                                                    tls.privateKey.string(), server::standardAreas(),
                                                    [](const std::string&) {});
        port = http->bind("127.0.0.1", 0);
        thread = std::thread([this] { http->run(); });
    }
    ~InProcessServer() {
        http->stop();
        thread.join();
    }
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    std::unique_ptr<httplib::SSLClient> client() const {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
        c->set_ca_cert_path(tls.caCertificate.c_str());
        c->enable_server_certificate_verification(true);
        c->set_keep_alive(true);
        c->set_tcp_nodelay(true);
        c->set_read_timeout(60);
        return c;
    }
};

}  // namespace kez::bench
