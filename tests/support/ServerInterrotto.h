#pragma once
// The test server behind a port of its own that a test can stop and start
// again, as an administrator restarting the server would: stopped, every
// session through it is cut and nothing answers at the port (as after
// "pg_ctl stop"); started again, new sessions reach the server. A relay on a
// thread of its own, so that the window's thread may wait on the port.

#include "TestServer.h"

#include <QString>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

class ServerInterrotto {
public:
    // Relays to the test server (VELTRONA_TEST_PG).
    ServerInterrotto() : m_destinazione(ServerDiProva()) {
        avvia();
        m_thread = std::thread([this] { giri(); });
    }
    ~ServerInterrotto() {
        m_fine = true;
        m_thread.join();
        chiudiTutto();
    }
    ServerInterrotto(const ServerInterrotto &) = delete;
    ServerInterrotto &operator=(const ServerInterrotto &) = delete;

    bool inAscolto() const { return m_ascolto >= 0; }
    // The test server's address through the relay, for the database given.
    vlt::db::ServerAddress indirizzo(const QString &database) const {
        vlt::db::ServerAddress a = m_destinazione;
        a.host = QStringLiteral("127.0.0.1");
        a.port = m_porta;
        a.database = database;
        a.connectTimeoutS = 2;
        return a;
    }
    // Nothing answers at the port; every session through it is cut.
    void ferma() {
        std::lock_guard<std::mutex> l(m_mutex);
        chiudiTutto();
    }
    // The port answers again.
    bool riprendi() {
        std::lock_guard<std::mutex> l(m_mutex);
        return avvia();
    }

private:
    bool avvia() {
        if (m_ascolto >= 0)
            return true;
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        const int uno = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(m_porta));
        socklen_t n = sizeof a;
        if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(s, 16) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) != 0) {
            ::close(s);
            return false;
        }
        m_porta = ntohs(a.sin_port);
        m_ascolto = s;
        return true;
    }
    void chiudiTutto() {
        if (m_ascolto >= 0)
            ::close(std::exchange(m_ascolto, -1));
        for (const auto &[a, b] : m_coppie) {
            ::shutdown(a, SHUT_RDWR);
            ::shutdown(b, SHUT_RDWR);
            ::close(a);
            ::close(b);
        }
        m_coppie.clear();
    }
    int collegaDestinazione() const {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(m_destinazione.port));
        ::inet_pton(AF_INET, m_destinazione.host.toLatin1().constData(), &a.sin_addr);
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }
    // One pass: new sessions accepted, bytes moved both ways.
    void giri() {
        while (!m_fine) {
            std::vector<pollfd> p;
            {
                std::lock_guard<std::mutex> l(m_mutex);
                if (m_ascolto >= 0)
                    p.push_back({m_ascolto, POLLIN, 0});
                for (const auto &[a, b] : m_coppie) {
                    p.push_back({a, POLLIN, 0});
                    p.push_back({b, POLLIN, 0});
                }
            }
            if (::poll(p.data(), p.size(), 20) <= 0)
                continue;
            std::lock_guard<std::mutex> l(m_mutex);
            for (const pollfd &f : p) {
                if (!f.revents)
                    continue;
                if (f.fd == m_ascolto) {
                    const int c = ::accept(m_ascolto, nullptr, nullptr);
                    const int d = c >= 0 ? collegaDestinazione() : -1;
                    if (d >= 0)
                        m_coppie.emplace_back(c, d);
                    else if (c >= 0)
                        ::close(c);
                    continue;
                }
                for (auto it = m_coppie.begin(); it != m_coppie.end(); ++it) {
                    if (it->first != f.fd && it->second != f.fd)
                        continue;
                    const int verso = it->first == f.fd ? it->second : it->first;
                    char buf[65536];
                    const ssize_t n = ::recv(f.fd, buf, sizeof buf, MSG_DONTWAIT);
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                        break; // a number reused since the poll
                    if (n <= 0 || ::send(verso, buf, size_t(n), MSG_NOSIGNAL) != n) {
                        ::close(it->first);
                        ::close(it->second);
                        m_coppie.erase(it);
                    }
                    break;
                }
            }
        }
    }

    vlt::db::ServerAddress m_destinazione;
    int m_porta = 0;
    int m_ascolto = -1;
    std::vector<std::pair<int, int>> m_coppie;
    std::mutex m_mutex;
    std::atomic<bool> m_fine{false};
    std::thread m_thread;
};
