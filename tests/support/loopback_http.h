// A small HTTP server for tests: it listens on 127.0.0.1 on a port the
// system chooses, answers every GET from a table of paths (anything else is
// 404) and logs the path of every request. One connection at a time, one
// request each, closed after the answer. A path can also be given to a
// responder of the test's own, which writes whatever it likes.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackHttpServer {
public:
    LoopbackHttpServer() = default;
    ~LoopbackHttpServer() { Stop(); }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Serves `body` with 200 OK at `path` ("/configure/x.ini").
    void Serve(const std::string& path, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_files[path] = body;
    }
    void Forget(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_files.erase(path);
        m_responders.erase(path);
    }
    // Hands the connection of every request for `path` to `responder`, which
    // answers as it likes; it must return soon once `stopping` is set.
    typedef std::function<void(SOCKET client, const std::atomic<bool>& stopping)> Responder;
    void ServeWith(const std::string& path, Responder responder)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_responders[path] = std::move(responder);
    }

    // For responders: waits up to `ms` while the client stays connected and
    // the server runs; false once either ends.
    static bool Linger(SOCKET client, int ms, const std::atomic<bool>& stopping)
    {
        for (int waited = 0; waited < ms && !stopping; waited += 50) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(client, &readable);
            timeval step = {0, 50000};
            char byte;
            if (select(0, &readable, nullptr, nullptr, &step) > 0 && recv(client, &byte, 1, 0) <= 0)
                return false;  // the client went
        }
        return !stopping;
    }
    // For responders: sends all of `data` unless the client or the server
    // ends first; a client that stops reading does not hold the server.
    static bool SendAll(SOCKET client, const std::string& data, const std::atomic<bool>& stopping)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            if (stopping)
                return false;
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(client, &writable);
            timeval step = {0, 50000};
            const int ready = select(0, nullptr, &writable, nullptr, &step);
            if (ready < 0)
                return false;
            if (ready == 0)
                continue;
            const size_t chunk = data.size() - sent < 4096 ? data.size() - sent : 4096;
            const int put = send(client, data.data() + sent, static_cast<int>(chunk), 0);
            if (put <= 0)
                return false;
            sent += static_cast<size_t>(put);
        }
        return true;
    }

    // Starts listening; false when no socket could be bound.
    bool Start()
    {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            return false;
        m_started = true;
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (m_listener == INVALID_SOCKET)
            return false;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listener, 8) != 0)
            return false;
        int length = sizeof(address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop()
    {
        m_stopping = true;
        if (m_listener != INVALID_SOCKET) {
            closesocket(m_listener);
            m_listener = INVALID_SOCKET;
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_started) {
            WSACleanup();
            m_started = false;
        }
    }

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    std::wstring Url(const std::wstring& path) const { return L"http://127.0.0.1:" + std::to_wstring(m_port) + path; }

    // The paths requested so far, in order.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }

private:
    void Run()
    {
        for (;;) {
            SOCKET client = accept(m_listener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;  // the listener was closed
            // A client that sends nothing does not hold the server for good.
            DWORD timeout = 5000;
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
            std::string request;
            char buffer[2048];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const int got = recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            std::string path;
            const size_t space = request.find(' ');
            if (space != std::string::npos) {
                const size_t end = request.find(' ', space + 1);
                if (end != std::string::npos)
                    path = request.substr(space + 1, end - space - 1);
            }
            std::string answer;
            Responder responder;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_requests.push_back(path);
                auto own = m_responders.find(path);
                if (own != m_responders.end())
                    responder = own->second;
                auto found = m_files.find(path);
                if (found != m_files.end()) {
                    answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(found->second.size()) + "\r\nConnection: close\r\n\r\n" + found->second;
                } else {
                    const std::string page = "<html><body>Not here</body></html>";
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
                }
            }
            if (responder)
                responder(client, m_stopping);
            size_t sent = 0;
            while (!responder && sent < answer.size()) {
                const int put = send(client, answer.data() + sent, static_cast<int>(answer.size() - sent), 0);
                if (put <= 0)
                    break;
                sent += static_cast<size_t>(put);
            }
            shutdown(client, SD_SEND);
            // Let the client read to the end before the socket goes (a
            // responder's client may never end: it is not waited for).
            while (!responder && recv(client, buffer, sizeof(buffer), 0) > 0) {}
            closesocket(client);
        }
    }

    SOCKET m_listener = INVALID_SOCKET;
    bool m_started = false;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::atomic<bool> m_stopping{false};
    std::map<std::string, std::string> m_files;
    std::map<std::string, Responder> m_responders;
    std::vector<std::string> m_requests;
};

}  // namespace testsupport
