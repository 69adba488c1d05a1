// The loopback HTTP server of the lookup tests.
#include "common/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QList>

CLoopbackHttpServer::CLoopbackHttpServer()
{
    m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_Listen, 16) == 0 &&
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        m_Port = ntohs(a.sin_port);
    if (::pipe(m_Wake) != 0)
        m_Wake[0] = m_Wake[1] = -1;
    m_Thread = std::thread([this] { Serve(); });
}

CLoopbackHttpServer::~CLoopbackHttpServer()
{
    if (m_Wake[1] >= 0)
        (void)!::write(m_Wake[1], "x", 1);
    m_Thread.join();
    for (int fd : m_Held)
        ::close(fd);
    for (int fd : {m_Listen, m_Wake[0], m_Wake[1]})
        if (fd >= 0)
            ::close(fd);
}

QString CLoopbackHttpServer::Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_Port); }

void CLoopbackHttpServer::Set(const QByteArray& path, Route route)
{
    std::lock_guard lock(m_Mutex);
    m_Routes[path] = std::move(route);
}

std::vector<CLoopbackHttpServer::Request> CLoopbackHttpServer::Requests() const
{
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

void CLoopbackHttpServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{m_Listen, POLLIN, 0}, {m_Wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_Connections;
        Answer(fd);
    }
}

void CLoopbackHttpServer::Answer(int fd)
{
    QByteArray head;
    char buffer[4096];
    while (!head.contains("\r\n\r\n")) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        head.append(buffer, n);
    }
    Request r;
    const QList<QByteArray> lines = head.split('\n');
    if (!lines.isEmpty())
        r.Path = lines[0].split(' ').value(1);
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("user-agent:"))
            r.UserAgent = line.mid(11).trimmed();
    Route route{404, "not found", Kind::Answer};
    {
        std::lock_guard lock(m_Mutex);
        m_Requests.push_back(r);
        if (auto it = m_Routes.find(r.Path); it != m_Routes.end())
            route = it->second;
    }
    if (route.How == Kind::Silent) {
        m_Held.push_back(fd);
        return;
    }
    const qsizetype length = route.How == Kind::CutOff ? route.Body.size() * 2 + 100 : route.Body.size();
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.Status) + " Status\r\nContent-Length: " +
                        QByteArray::number(length) + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    answer += route.Body;
    for (qsizetype at = 0; at < answer.size();) {
        const ssize_t n = ::write(fd, answer.constData() + at, static_cast<size_t>(answer.size() - at));
        if (n <= 0)
            break;
        at += n;
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}
