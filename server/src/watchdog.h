#pragma once

// What keeps slow or stalled clients from holding a server's workers, shared
// by kez_server and kez_update_server.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <httplib.h>
#include <map>
#include <mutex>
#include <openssl/ssl.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kez::server {

// Cuts connections that take longer than the request limit to deliver a
// request (a TLS handshake or headers trickled in a byte at a time), which a
// per-read time-out alone cannot stop. Each worker registers the socket of the
// connection it serves; the watchdog shuts a late one down, which ends the
// library's wait on it and frees the worker.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::milliseconds limit) : limit_(limit), thread_([this] { loop(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    for (auto& [id, entry] : entries_) close(entry.fd);
  }

  // On this worker thread a connection starts (its TLS handshake).
  void connectionStarted(int fd) {
    const int copy = dup(fd);  // ours to close, so no later socket can take its number
    if (copy < 0) return;
    std::lock_guard lock(mutex_);
    auto& entry = entries_[std::this_thread::get_id()];
    if (entry.fd >= 0) close(entry.fd);
    entry = {copy, Clock::now() + limit_, false};
  }
  // The request's handler runs: its own time is not the peer's.
  void handlerStarted() {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::this_thread::get_id());
    if (it != entries_.end()) it->second.inHandler = true;
  }
  // A reply went out; the next request on the connection starts now, unless
  // the connection is to end with it.
  void replied() {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::this_thread::get_id());
    if (it == entries_.end()) return;
    if (it->second.closeAfterReply) {
      shutdown(it->second.fd, SHUT_RDWR);
      it->second.deadline = Clock::time_point::max();
    } else {
      it->second.deadline = Clock::now() + limit_;
    }
    it->second.inHandler = false;
  }
  // The connection ends after the reply now being made: its reads see the end,
  // so what the peer sent beyond the request is never read.
  void closeAfterReply() {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::this_thread::get_id());
    if (it != entries_.end()) it->second.closeAfterReply = true;
  }
  // The worker is done with its connection.
  void connectionEnded() {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::this_thread::get_id());
    if (it == entries_.end()) return;
    close(it->second.fd);
    entries_.erase(it);
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    int fd = -1;
    Clock::time_point deadline;
    bool inHandler = false;
    bool closeAfterReply = false;
  };

  void loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      wake_.wait_for(lock, std::chrono::milliseconds(100));
      const auto now = Clock::now();
      for (auto& [id, entry] : entries_) {
        if (!entry.inHandler && entry.deadline <= now) {
          shutdown(entry.fd, SHUT_RDWR);
          entry.deadline = Clock::time_point::max();
        }
      }
    }
  }

  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::map<std::thread::id, Entry> entries_;
  std::thread thread_;
};

// The library's pool, telling the watchdog when a worker is done with a connection.
class WatchedPool : public httplib::TaskQueue {
 public:
  WatchedPool(std::size_t threads, Watchdog& watchdog) : pool_(threads), watchdog_(watchdog) {}
  void enqueue(std::function<void()> fn) override {
    pool_.enqueue([fn = std::move(fn), this] {
      fn();
      watchdog_.connectionEnded();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  Watchdog& watchdog_;
};

// Has the watchdog told of each TLS handshake the context starts (the start
// of a connection, on the worker that serves it).
void watchTlsHandshakes(SSL_CTX& ctx, Watchdog& watchdog);

// Control characters (and the escape itself) written as \xNN, so that a path
// cannot forge or split a log line.
std::string escapeForLog(const std::string& text);

}  // namespace kez::server
