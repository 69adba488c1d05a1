#pragma once
// A small HTTP server on 127.0.0.1 for the lookup tests, started and
// stopped by the test: each path answers as the test set it (a status and a
// body, a body cut off before its Content-Length, or no answer at all), and
// every request is recorded.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class CLoopbackHttpServer {
public:
    enum class Kind { Answer, CutOff, Silent };
    struct Route {
        int Status = 200;
        QByteArray Body;
        Kind How = Kind::Answer;
    };
    struct Request {
        QByteArray Path;       // with the query
        QByteArray UserAgent;
    };

    CLoopbackHttpServer();
    ~CLoopbackHttpServer();

    // "http://127.0.0.1:<port>"
    QString Url() const;
    // A path without a route answers 404.
    void Set(const QByteArray& path, Route route);
    std::vector<Request> Requests() const;
    int Connections() const { return m_Connections; }

private:
    void Serve();
    void Answer(int fd);

    int m_Listen = -1;
    int m_Port = 0;
    int m_Wake[2] = {-1, -1};
    std::atomic<int> m_Connections{0};
    mutable std::mutex m_Mutex;
    std::map<QByteArray, Route> m_Routes;
    std::vector<Request> m_Requests;
    std::vector<int> m_Held;    // connections left without an answer
    std::thread m_Thread;
};
