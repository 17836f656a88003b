#include "scripted_https_server.h"

#include <httplib.h>

ScriptedHttpsServer::ScriptedHttpsServer(const QString& certificate, const QString& key)
    : server_(std::make_unique<httplib::SSLServer>(certificate.toLocal8Bit().constData(),
                                                   key.toLocal8Bit().constData())) {
    // Enough threads that every keep-alive connection of a client gets one
    // while a handler holds another back.
    server_->new_task_queue = [] { return new httplib::ThreadPool(24); };
    // Stopping waits for idle keep-alive connections: keep that short.
    server_->set_keep_alive_timeout(1);
}

ScriptedHttpsServer::~ScriptedHttpsServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool ScriptedHttpsServer::start() {
    if (!server_->is_valid()) return false;
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}
